/*
 * Finds where two curves meet, or one curve meets itself, and keeps the answer until something
 * changes. The setters link the object to its curves and pass through setDirection, which empties
 * the stored results; the next reader goes through results(), which runs compute() once. The links
 * bring back the curves' notices: a change or move of a curve empties the results again, and a
 * deletion drops both curves. Computing alters the curves' intervals itself, so m_computing holds
 * back the notices this causes.
 */
#include <vistrane/geometry/curves/curve_curve_intersection.h>

#include <vistrane/geometry/plane_impl.h>

#include <utility>

namespace {

// Lowers the flag on every way out, exceptions included. It writes false rather than the earlier
// value, so guards on one flag must not be nested.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    ~ScopedFlag() { m_flag = false; }

private:
    bool& m_flag;
};

/// Gives a curve another interval for the length of a query, and then its own back. A curve that has that interval
/// already is left alone.
class ScopedInterval {
public:
    ScopedInterval(const XoGeImpCurve3d& curve, const XoGeRange& interval)
        : m_curve(const_cast<XoGeImpCurve3d&>(curve)), m_own(curve.interval()), m_differs(m_own != interval) {
        if (m_differs)
            m_curve.setInterval(interval, true);
    }
    ScopedInterval(const ScopedInterval&) = delete;
    ScopedInterval& operator=(const ScopedInterval&) = delete;
    ~ScopedInterval() {
        if (m_differs)
            m_curve.setInterval(m_own, true);
    }

private:
    XoGeImpCurve3d& m_curve;
    // Must stay declared before m_differs, which is initialised from it.
    XoGeRange m_own;
    bool m_differs;
};

} // namespace

XoGeImpCurveCurveInt3d::XoGeImpCurveCurveInt3d() : XoGeImpEntity3d(XoGeEntityType::CurveCurveInt3d) {}

XoGeImpCurveCurveInt3d::XoGeImpCurveCurveInt3d(const XoGeImpCurveCurveInt3d& other) : XoGeImpCurveCurveInt3d() {
    *this = other;
}

XoGeImpCurveCurveInt3d& XoGeImpCurveCurveInt3d::operator=(const XoGeImpCurveCurveInt3d& other) {
    if (this == &other)
        return *this;
    copyTypeCode(other);
    linkTo(other.m_curve1, other.m_curve2);
    m_direction = other.m_direction;
    m_range1 = other.m_range1;
    m_range2 = other.m_range2;
    m_tol = other.m_tol;
    // Results and m_computed are taken over together, so a copy of a computed object need not
    // compute again.
    m_results = other.m_results;
    m_computed = other.m_computed;
    notifyModified();
    return *this;
}

XoGeImpCurveCurveInt3d::~XoGeImpCurveCurveInt3d() {
    linkTo(nullptr, nullptr);
}

// One curve in both places has a single link, made once and removed once. Going from (A, B) to (B,
// C) links B and C, then unlinks B and A, so B is never without a link.
void XoGeImpCurveCurveInt3d::linkTo(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2) {
    // The new links come first: the old ones may be all that keeps the same curves alive.
    if (curve1)
        link(curve1, XoGeAssoc::curveCurveInt);
    if (curve2 && curve2 != curve1)
        link(curve2, XoGeAssoc::curveCurveInt);
    const XoGeImpCurve3d* old1 = std::exchange(m_curve1, curve1);
    const XoGeImpCurve3d* old2 = std::exchange(m_curve2, curve2);
    if (old2 != old1)
        unlink(old2, XoGeAssoc::curveCurveInt);
    unlink(old1, XoGeAssoc::curveCurveInt);
}

void XoGeImpCurveCurveInt3d::set(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2,
                                 const XoGeVector3d& direction, const XoGeTolerance& tol) {
    set(curve1, curve2, curve1->interval(), curve2->interval(), direction, tol);
}

void XoGeImpCurveCurveInt3d::set(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeRange& range1,
                                 const XoGeRange& range2, const XoGeVector3d& direction, const XoGeTolerance& tol) {
    // The tolerance must be in place before setCurves, which may search for a common plane with
    // it.
    m_range1 = range1;
    m_range2 = range2;
    m_tol = tol;
    setCurves(curve1, curve2, direction);
}

void XoGeImpCurveCurveInt3d::setCurves(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2,
                                       const XoGeVector3d& direction) {
    linkTo(curve1, curve2);
    setDirection(direction);
    notifyModified();
}

void XoGeImpCurveCurveInt3d::setDirection(const XoGeVector3d& direction) {
    if (direction.isNearZero()) {
        // The old direction is set aside because commonDirection returns a stored one unchanged.
        // It then settles the sign: with (0, 0, 1) before and a new normal of (0, 0, -1) the dot
        // product is -1, so the normal is turned round and crossings are still seen from the same
        // side.
        const XoGeVector3d previous = std::exchange(m_direction, XoGeVector3d::zeroVector);
        commonDirection(m_direction);
        if (m_direction.dotProduct(previous) < 0.0)
            m_direction.negate();
    } else {
        m_direction = direction;
    }
    m_results.clear();
    m_computed = false;
}

void XoGeImpCurveCurveInt3d::commonDirection(XoGeVector3d& direction) {
    if (m_direction.isNearZero()) {
        XoGeImpPlanarEnt plane;
        // Without two curves the normal of a default plane is taken, and getCommonPlane is not
        // called with null. If the curves share no plane, the direction stays zero and the next
        // call searches again.
        if (!hasCurves() || XoGeImpCurve3d::getCommonPlane(m_curve1, m_curve2, plane, m_tol))
            m_direction = plane.normal();
    }
    direction = m_direction;
}

const XoGeIntersectionResults& XoGeImpCurveCurveInt3d::results() const {
    if (hasCurves() && !m_computed) {
        compute();
        // Raised only after compute() returns, so a computation that throws is not taken for a
        // finished one.
        m_computed = true;
    }
    return m_results;
}

void XoGeImpCurveCurveInt3d::compute() const {
    // Declared first, hence destroyed last: the flag is still up while the ScopedIntervals give
    // the curves their own intervals back.
    const ScopedFlag computing(m_computing);
    if (m_curve1 != m_curve2) {
        const ScopedInterval within1(*m_curve1, m_range1);
        const ScopedInterval within2(*m_curve2, m_range2);
        m_curve1->intersectWith(m_curve2, m_direction, m_results, m_tol);
    } else if (m_range1 != m_range2) {
        // One curve cannot have two intervals at once, so ranges such as [0, 1] and [2, 3] are
        // handed over as arguments.
        m_curve1->selfIntersections(m_range1, m_range2, m_direction, m_results, m_tol);
    } else {
        const ScopedInterval within(*m_curve1, m_range1);
        m_curve1->offsetSelfIntersections(m_results, m_direction, 0.0, m_tol);
    }
}

void XoGeImpCurveCurveInt3d::getIntersections(XoGePoint3dArray& points, XoGeDoubleArray& params1,
                                              XoGeDoubleArray& params2, XoGeIntArray& kinds1, XoGeIntArray& kinds2,
                                              XoGeDoubleArray& thirds) const {
    // Counting computes the results if need be, so the loop can read m_results directly.
    const int count = numIntersections();
    const auto resize = [count](auto&... arrays) { (arrays.setCount(count), ...); };
    resize(points, params1, params2, kinds1, kinds2, thirds);
    for (int index = 0; index < count; ++index) {
        points[index] = m_results.pointAt(index);
        m_results.getParams(index, params1[index], params2[index]);
        m_results.getKinds(index, kinds1[index], kinds2[index]);
        thirds[index] = m_results.thirdValueAt(index);
    }
}

void XoGeImpCurveCurveInt3d::setIntersections(const XoGePoint3dArray& points, const XoGeDoubleArray& params1,
                                              const XoGeDoubleArray& params2, const XoGeIntArray& kinds1,
                                              const XoGeIntArray& kinds2, const XoGeDoubleArray& thirds) {
    m_results.clear();
    for (int index = 0; index < points.length(); ++index)
        m_results.addIntersection(points[index], params1[index], params2[index], kinds1[index], kinds2[index],
                                  thirds[index]);
    m_computed = true;
}

bool XoGeImpCurveCurveInt3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::CurveCurveInt3d || XoGeImpEntity3d::belongsToKind(kind, useStoredCode);
}

XoGeImpCurveCurveInt3d* XoGeImpCurveCurveInt3d::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpCurveCurveInt3d(*this);
}

XoGeImpCurveCurveInt3d* XoGeImpCurveCurveInt3d::copy() const {
    return new XoGeImpCurveCurveInt3d(*this);
}

bool XoGeImpCurveCurveInt3d::isCurrentCurve(const XoGeAssocLink& link) const {
    return link.objectB() == m_curve1 || link.objectB() == m_curve2;
}

void XoGeImpCurveCurveInt3d::onModified(const XoGeAssocLink& link) {
    if (!m_computing && isCurrentCurve(link))
        setDirection(XoGeVector3d::zeroVector);
}

void XoGeImpCurveCurveInt3d::onDeleted(const XoGeAssocLink& link) {
    if (!isCurrentCurve(link))
        return;
    // The dying curve removes its own link.
    for (const XoGeImpCurve3d** curve : {&m_curve1, &m_curve2})
        if (*curve == link.objectB())
            *curve = nullptr;
    // The deleted curve's pointers are null by now, so this unlinks just the survivor, if there is
    // one.
    linkTo(nullptr, nullptr);
    setDirection(XoGeVector3d::zeroVector);
}

void XoGeImpCurveCurveInt3d::onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) {
    // A nonzero direction is carried along by the matrix; a zero one makes setDirection look for
    // the common plane again. Either way the results are dropped.
    if (isCurrentCurve(link))
        setDirection(matrix * m_direction);
}

bool XoGeImpCurveCurveInt3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance&) const {
    if (other->storedType() != storedType())
        return false;
    // The type check above makes this cast valid. Curves are compared in order, and the ranges and
    // directions play no part.
    const auto& intersection = static_cast<const XoGeImpCurveCurveInt3d&>(*other);
    return hasCurves() && intersection.hasCurves() &&
           intersection.m_curve1->isEqualTo(m_curve1, XoGeTolerance::standard) &&
           intersection.m_curve2->isEqualTo(m_curve2, XoGeTolerance::standard);
}

XoGeImpEntity3d& XoGeImpCurveCurveInt3d::transformBy(const XoGeMatrix3d& matrix) {
    // Computes first, because a later computation would start from the curves, which stay where
    // they are, and yield unmoved points.
    results();
    m_results.transformBy(matrix);
    m_direction.transformBy(matrix);
    notifyTransformed(matrix);
    return *this;
}

bool XoGeImpCurveCurveInt3d::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    for (int index = 0; index < numIntersections(); ++index)
        if (pointAt(index).isEqualTo(point, tol))
            return true;
    // A point on both curves counts only if they overlap somewhere. Without curves there are no
    // overlaps, so null pointers are not reached.
    return numOverlaps() > 0 && m_curve1->isOn(point, tol) && m_curve2->isOn(point, tol);
}
