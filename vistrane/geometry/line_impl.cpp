/*
 * Holds the state of a line, ray or segment as a point, a vector and a parameter interval, and
 * derives its evaluation, splitting, projection and offsetting from them. `set` is the common path
 * of the constructors that take geometry, and it keeps the stored type code in step with the
 * bounds asked for. The 2-D forms use the same members and differ in the type code, so code that
 * depends on the form first maps it with `spatialFormOf`. Changes to the geometry end with a
 * notification, after the members have their new values.
 */
#include <vistrane/geometry/line_impl.h>

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>

namespace {

// Keeps a copy of the line in the evaluation cache, so that a transform is applied to the copy
// once and the curve itself stays unchanged.
struct XoGeLineEvalData : XoGeEvaluatorDataCurve {
    explicit XoGeLineEvalData(const XoGeImpLinearEnt3d& source) : line(source) {}

    XoGeImpLinearEnt3d line;
};

// One bound on either side makes a ray; which side it is can be read only from the interval.
XoGeEntityType formWithBounds(bool boundedBelow, bool boundedAbove) {
    if (boundedBelow != boundedAbove)
        return XoGeEntityType::Ray3d;
    return boundedBelow ? XoGeEntityType::LineSeg3d : XoGeEntityType::Line3d;
}

// Undoes `flatFormOf` for the three linear forms. A code that is already 3-D matches none of the
// flat ones and comes back unchanged.
XoGeEntityType spatialFormOf(XoGeEntityType type) {
    for (const auto form : {XoGeEntityType::Line3d, XoGeEntityType::Ray3d, XoGeEntityType::LineSeg3d})
        if (flatFormOf(form) == type)
            return form;
    return type;
}

/// A new linear entity, 2-D if its source is.
template <typename Second>
XoGeOwned<XoGeImpLinearEnt3d> makePiece(const XoGeImpLinearEnt3d& source, const XoGePoint3d& start,
                                        const Second& second, bool boundedAbove) {
    // Each piece has a lower bound and so starts at parameter 0. The type of `second` picks the
    // constructor: a point gives the far end, a vector the direction.
    auto piece = XoGeMake<XoGeImpLinearEnt3d>(&source, start, second, true, boundedAbove);
    source.setTypeCodeOf(*piece, piece->storedType());
    return piece;
}

} // namespace

XoGeImpLinearEnt3d::XoGeImpLinearEnt3d() : XoGeImpCurve3d(XoGeEntityType::Line3d) {}

XoGeImpLinearEnt3d::XoGeImpLinearEnt3d(bool boundedBelow, bool boundedAbove)
    : XoGeImpLinearEnt3d(XoGePoint3d::origin, XoGeVector3d::xAxis, boundedBelow, boundedAbove) {
    // The delegated constructor puts an upper bound at 1. For a ray bounded only above, this moves
    // the end from 1 to 0; a segment keeps 0 to 1.
    resetInterval();
}

XoGeImpLinearEnt3d::XoGeImpLinearEnt3d(const XoGePoint3d& point, const XoGeVector3d& vector, bool boundedBelow,
                                       bool boundedAbove) {
    set(point, vector, boundedBelow, boundedAbove);
}

XoGeImpLinearEnt3d::XoGeImpLinearEnt3d(const XoGePoint3d& point1, const XoGePoint3d& point2, bool boundedBelow,
                                       bool boundedAbove) {
    set(point1, point2, boundedBelow, boundedAbove);
}

// Unlike copy construction, this replaces the geometry of an existing object, so it has to notify
// once all members are copied.
XoGeImpLinearEnt3d& XoGeImpLinearEnt3d::operator=(const XoGeImpLinearEnt3d& other) {
    XoGeImpCurve3d::operator=(other);
    m_point = other.m_point;
    m_vector = other.m_vector;
    m_interval = other.m_interval;
    notifyModified();
    return *this;
}

XoGeImpLinearEnt3d& XoGeImpLinearEnt3d::set(const XoGePoint3d& point, const XoGeVector3d& vector, bool boundedBelow,
                                            bool boundedAbove) {
    m_point = point;
    m_vector = vector;
    // Starting from a fresh interval drops any bounds left by `setInterval` or an earlier form.
    m_interval = XoGeRange();
    if (boundedBelow)
        m_interval.setLower(0.0);
    if (boundedAbove)
        m_interval.setUpper(1.0);
    const XoGeEntityType form = formWithBounds(boundedBelow, boundedAbove);
    // The comparison disregards whether the stored code is 2-D, so a 2-D segment that is set as a
    // segment again keeps its 2-D code.
    if (form != spatialFormOf(storedType()))
        setType(form);
    notifyModified();
    return *this;
}

XoGeImpLinearEnt3d& XoGeImpLinearEnt3d::set(const XoGePoint3d& point1, const XoGePoint3d& point2, bool boundedBelow,
                                            bool boundedAbove) {
    return set(point1, point2 - point1, boundedBelow, boundedAbove);
}

bool XoGeImpLinearEnt3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::LinearEnt3d) ||
           XoGeImpCurve3d::belongsToKind(kind, useStoredCode);
}

XoGeImpLinearEnt3d* XoGeImpLinearEnt3d::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpLinearEnt3d(*this);
}

XoGeImpLinearEnt3d* XoGeImpLinearEnt3d::copy() const {
    return new XoGeImpLinearEnt3d(*this);
}

bool XoGeImpLinearEnt3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    // Equal codes must be established before the cast below. They also tell a 2-D entity from a
    // 3-D one with the same geometry. As the vectors are compared with length and sense, a
    // reversed segment is not equal to its source.
    if (other->storedType() != storedType())
        return false;
    const auto& line = static_cast<const XoGeImpLinearEnt3d&>(*other);
    return m_point.isEqualTo(line.m_point, tol) && m_vector.isEqualTo(line.m_vector, tol);
}

// The interval needs no change: an affine map takes point + t vector to the mapped point + t times
// the mapped vector, so each parameter keeps its point.
XoGeImpEntity3d& XoGeImpLinearEnt3d::transformBy(const XoGeMatrix3d& matrix) {
    m_point.transformBy(matrix);
    m_vector.transformBy(matrix);
    notifyTransformed(matrix);
    return *this;
}

void* XoGeImpLinearEnt3d::createExternalEntity() const {
    return createExternalCurve(*this);
}

// Drops the z parts, which is a projection along z onto the XY plane; the parameters stay valid. A
// line along z is left with a zero vector.
void XoGeImpLinearEnt3d::flattenTo2d(XoGeHandle* newOwner) {
    m_point.z = 0.0;
    m_vector.z = 0.0;
    setOwner2d(newOwner, flatFormOf(storedType()));
    notifyModified();
}

void XoGeImpLinearEnt3d::liftTo3d(XoGeHandle* newOwner) {
    setOwner(newOwner, spatialFormOf(storedType()));
}

void XoGeImpLinearEnt3d::getInterval(XoGeRange& interval, XoGePoint3d& start, XoGePoint3d& end) const {
    interval = m_interval;
    if (m_interval.hasLowerBound())
        start = pointAtLower();
    if (m_interval.hasUpperBound())
        end = pointAtUpper();
}

void XoGeImpLinearEnt3d::getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const {
    if (!extendBackward && !extendForward) {
        interval = m_interval;
        return;
    }
    // Extending a side removes its bound. A segment on 0 to 1 extended forward gives an interval
    // with lower bound 0 and no upper bound.
    interval.setUnbounded();
    if (!extendBackward && m_interval.hasLowerBound())
        interval.setLower(m_interval.lower());
    if (!extendForward && m_interval.hasUpperBound())
        interval.setUpper(m_interval.upper());
}

// The form comes from the stored type, not from the current interval; only a ray consults the
// interval, for its side. A ray that starts at 5 starts at 0 afterwards.
void XoGeImpLinearEnt3d::resetInterval() {
    const XoGeEntityType form = spatialFormOf(storedType());
    if (form == XoGeEntityType::LineSeg3d)
        m_interval.set(0.0, 1.0);
    else if (form == XoGeEntityType::Ray3d)
        m_interval.setHalfBounded(m_interval.hasLowerBound(), 0.0);
    else
        m_interval.setUnbounded();
    notifyBoundsChanged();
}

// The stored type code does not follow the new interval, and a later `resetInterval` goes by that
// code. Without `notify`, telling dependents is left to the caller.
void XoGeImpLinearEnt3d::setInterval(const XoGeRange& interval, bool notify) {
    m_interval = interval;
    if (notify)
        notifyBoundsChanged();
}

void XoGeImpLinearEnt3d::reverseDirection() {
    // With two bounds the interval stays and the anchor point moves, so t becomes lower + upper -
    // t: on 2 to 5 the anchor moves to parameter 7, and the old start at 2 is found at 5. With one
    // bound the anchor stays and t changes sign: a ray from 3 upwards becomes one that ends at -3.
    if (m_interval.hasBothBounds())
        m_point = pointAt(m_interval.lower() + m_interval.upper());
    else if (!m_interval.hasNoBounds())
        m_interval.setHalfBounded(!m_interval.hasLowerBound(), -m_interval.bound());
    // Must follow the move of the anchor point, which is computed with the old vector.
    m_vector.negate();
    notifyModified();
}

XoGeImpEntity3d* XoGeImpLinearEnt3d::project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                                             const XoGeTolerance& tol) const {
    const XoGePoint3d point = plane->projectAlong(m_point, direction);
    // Seen along its own direction the line shrinks to a point, so the result is a position
    // instead of a linear entity. Either result is released to the caller.
    if (direction.isAlignedWith(m_vector, tol))
        return XoGeMake<XoGeImpPosition3d>(this, point).release();

    // Along the plane nothing can be projected: like the point, the vector stays as it is.
    const bool alongPlane = direction.isAtRightAngleTo(plane->normal());
    const XoGeVector3d vector = alongPlane ? m_vector : m_vector.projectAlong(plane->normal(), direction);
    // The two flags serve to choose the form; the bounds they set at 0 and 1 are then replaced by
    // the real interval, which may be 2 to 5, for example.
    auto image =
        XoGeMake<XoGeImpLinearEnt3d>(this, point, vector, m_interval.hasLowerBound(), m_interval.hasUpperBound());
    image->m_interval = m_interval;
    return image.release();
}

XoGeImpEntity3d* XoGeImpLinearEnt3d::offsetCurve(double distance, const XoGeVector3d& planeNormal,
                                                 XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds, int,
                                                 const XoGeTolerance& tol) const {
    auto offset = XoGeMake<XoGeImpLinearEnt3d>(this, *this);
    // A positive distance goes to the left as seen from the tip of the normal: with normal z,
    // vector (2,0,0) and distance 3 the shift is (0,3,0). Taking the unit vector keeps the lengths
    // of both inputs out of the result. A distance within tolerance still yields a new curve,
    // unshifted.
    if (std::abs(distance) > tol.equalPoint)
        offset->translateBy(planeNormal.crossProduct(m_vector).normal() * distance);
    offset->link(this, XoGeAssoc::exactOffsetCurve);
    if (rangeStarts && rangeEnds) {
        rangeStarts->clear();
        rangeEnds->clear();
    }
    return offset.release();
}

// The tolerance is a distance in space, not a difference of parameters. With a vector of length
// 1000, parameter 1.0001 on a segment lies 0.1 beyond the end.
bool XoGeImpLinearEnt3d::isInRange(double param, const XoGeTolerance& tol) const {
    const double clamped = m_interval.clamp(param);
    return clamped == param || pointAt(param).isEqualTo(pointAt(clamped), tol);
}

// Expects a point already known to lie on the carrier. A point far to the side whose parameter is
// inside the interval also gives true; `isOn` is the test that checks the distance as well.
bool XoGeImpLinearEnt3d::isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    if (m_interval.hasNoBounds())
        return true;
    const double param = parameterOf(point, tol);
    const double clamped = m_interval.clamp(param);
    return clamped == param || point.isEqualTo(pointAt(clamped), tol);
}

// A vector that is zero within `tol` maps all points to 0, which avoids dividing by its length.
double XoGeImpLinearEnt3d::parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return m_vector.isNearZero(tol) ? 0.0 : m_vector.dotProduct(point - m_point) / m_vector.squaredLength();
}

// Many planes hold a line, so the answer is merely one of them, through the anchor point.
bool XoGeImpLinearEnt3d::isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance&) const {
    plane.set(m_point, m_vector.orthogonalUnit());
    return true;
}

bool XoGeImpLinearEnt3d::isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance&) const {
    line.set(m_point, m_vector, false, false);
    return true;
}

double XoGeImpLinearEnt3d::length(double fromParam, double toParam, double) const {
    return pointAt(fromParam).distanceTo(pointAt(toParam));
}

// Divides by the vector's length to turn distance into parameter: from 0.5 forward by 2 on a
// vector of length 4 gives 1. The result is not clamped to the interval.
double XoGeImpLinearEnt3d::parameterAtLength(double fromParam, double length, bool forward, double) const {
    return fromParam + (forward ? length : -length) / m_vector.length();
}

bool XoGeImpLinearEnt3d::isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const {
    degenerate = m_vector.isNearZero(tol) ? makePositionFor(*this, m_point) : nullptr;
    return degenerate != nullptr;
}

// When false, `degenerateType` keeps its old value, whereas the other overload sets its pointer to
// null.
bool XoGeImpLinearEnt3d::isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const {
    if (!m_vector.isNearZero(tol))
        return false;
    degenerateType = formOf(XoGeEntityType::Position3d);
    return true;
}

void XoGeImpLinearEnt3d::splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const {
    piece1 = piece2 = nullptr;
    const XoGePoint3d cut = pointAt(param);
    const bool hasStart = m_interval.hasLowerBound();
    const bool hasEnd = m_interval.hasUpperBound();
    // Comparing points as well as parameters prevents a piece whose two ends coincide.
    if (m_interval.clamp(param) != param || (hasStart && cut == pointAtLower()) || (hasEnd && cut == pointAtUpper()))
        return;

    // A piece always starts at a bound, so without a start it is built backwards from the cut and
    // then reversed, which restores the direction and leaves the cut as its upper end. Pieces get
    // parameters of their own: (0,0,0) to (4,0,0) split at 0.25 gives segments of length 1 and 3,
    // each on 0 to 1. The caller receives ownership of both.
    auto before = hasStart ? makePiece(*this, pointAtLower(), cut, true) : makePiece(*this, cut, -m_vector, false);
    if (!hasStart)
        before->reverseDirection();
    auto after = hasEnd ? makePiece(*this, cut, pointAtUpper(), true) : makePiece(*this, cut, m_vector, false);
    piece1 = before.release();
    piece2 = after.release();
}

XoGePoint3d XoGeImpLinearEnt3d::pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    derivatives.setCount(numDeriv);
    // The first derivative is the constant vector and all higher ones are zero, so only the first
    // entry is written after the fill.
    std::ranges::fill(derivatives, XoGeVector3d::zeroVector);
    if (numDeriv > 0)
        derivatives[0] = m_vector;
    return pointAt(param);
}

bool XoGeImpLinearEnt3d::area(double, double, double& area, const XoGeTolerance&) const {
    area = 0.0;
    return true;
}

bool XoGeImpLinearEnt3d::unprojectPoint(const XoGeImpPointEnt3d* projected, const XoGeImpPlanarEnt* plane,
                                        const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                                        const XoGeTolerance& tol) const {
    // `project` keeps parameters, so a point on the projected curve has its counterpart here at
    // the same parameter, with no geometry to solve. This holds only if that curve is the image of
    // this one.
    if (!projected->belongsToKind(XoGeEntityType::PointOnCurve3d, false))
        return XoGeImpCurve3d::unprojectPoint(projected, plane, direction, onCurve, tol);
    const double param = static_cast<const XoGeImpPointOnCurve3d*>(projected)->parameter();
    onCurve.setCurve(this).setParameter(param);
    return true;
}

XoGeImpBoundBlock3d& XoGeImpLinearEnt3d::boundingBlock(XoGeImpBoundBlock3d& block, int, const XoGeRange* range,
                                                       bool keepOriented) const {
    constexpr double farParameter = 1e12;
    // A given range replaces the interval and is not clamped to it.
    const XoGeRange& covered = range ? *range : m_interval;
    const XoGePoint3d start = pointAt(covered.lowerOr(-farParameter));
    const XoGePoint3d end = pointAt(covered.upperOr(farParameter));
    // The oriented block has one side along the line and two zero sides; only the final swelling
    // gives it thickness.
    if (keepOriented)
        block.set(start, end - start, XoGeVector3d::zeroVector, XoGeVector3d::zeroVector);
    else
        block.set(start, end);
    return block.swell(blockMargin);
}

void XoGeImpLinearEnt3d::evaluate(int, XoGePointEvalCache& cache, bool) const {
    // The copy is made and transformed on the first call, and later calls find it in the cache.
    // While it stays there, changes to this line do not reach it.
    auto* data = cache.scratch<XoGeLineEvalData>();
    if (!data) {
        data = &cache.makeScratch<XoGeLineEvalData>(this, *this);
        if (cache.transform())
            data->line.transformBy(*cache.transform());
    }
    cache.setPosition(data->line.pointAt(cache.parameter()));
    cache.setDerivative(1, data->line.m_vector);
    cache.setDerivative(2, XoGeVector3d::zeroVector);
    cache.setDerivative(3, XoGeVector3d::zeroVector);
}
