/*
 * Finds the stretches and touching points that two curves on one carrier share. intersectCurves
 * asks whether the curves coincide, then endParamsOn locates the ends of each on the other, with
 * fixSeamParam choosing the bound where a closed curve offers two, and OverlapFinder sorts the
 * cases by how many ends of B lie on A. The end parameters must be filled in before the finder is
 * made, since its constructor reads and orders them. Unbounded sides travel through as plus or
 * minus 1e50.
 */
#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/curves/offset_curve.h>

#include <cmath>
#include <utility>

namespace {

/// The parameter that stands for an unbounded side.
constexpr double endless = 1e50;

/// One of two curves on a common carrier.
struct Extent {
    explicit Extent(const XoGeImpCurve3d* source) : curve(source) {
        XoGeRange range;
        curve->getInterval(range, start, end);
        range.closedAt(endless).bounds(lower, upper);
        if (!range.hasLowerBound())
            start = XoGePoint3d::origin;
        if (!range.hasUpperBound())
            end = XoGePoint3d::origin;
    }

    bool holds(double param) const { return lower <= param && param <= upper; }

    const XoGeImpCurve3d* curve;
    double lower = 0.0;
    double upper = 0.0;
    XoGePoint3d start;
    XoGePoint3d end;
    /// This curve's ends as parameters of the other.
    double startOnOther = 0.0;
    double endOnOther = 0.0;
};

// The value for an unbounded side is handed on without arithmetic, so an exact comparison finds
// it.
XoGeRange rangeBetween(double lower, double upper) {
    XoGeRange range;
    if (std::abs(lower) != endless)
        range.setLower(lower);
    if (std::abs(upper) != endless)
        range.setUpper(upper);
    return range;
}

/// Reads what two curves on one carrier share from where the ends of each lie on the other. Either may be closed, so
/// that B can leave A through its end and come back through its start. Parameters are compared exactly: those at an end
/// have been snapped to it.
class OverlapFinder {
public:
    OverlapFinder(const Extent& a, const Extent& b, bool sameDirection, XoGeIntersectionResults& results,
                  const XoGeTolerance& tol)
        : m_a(a), m_b(b), m_same(sameDirection), m_results(results), m_tol(tol), m_first(b.startOnOther),
          m_second(b.endOnOther) {
        // After this, the first is off A only if both are. With A over 0 to 10 and B's ends at 12
        // and 4, the first becomes 4 and the second 12.
        if (a.holds(m_second) && (!a.holds(m_first) || m_second < m_first))
            std::swap(m_first, m_second);
    }

    void run() {
        if (!m_a.holds(m_first))
            withNoEndOfBOnA();
        else if (!m_a.holds(m_second))
            withOneEndOfBOnA();
        else
            withBothEndsOfBOnA();
    }

private:
    void withNoEndOfBOnA() {
        // With no end of B in between, A lies on B wholly or not at all, so its start answers for
        // the rest.
        if (!m_b.holds(m_a.startOnOther))
            return;
        // The range on B must ascend, so the ends of A change places when B runs the other way.
        const double from = m_same ? m_a.startOnOther : m_a.endOnOther;
        const double to = m_same ? m_a.endOnOther : m_a.startOnOther;
        add(m_a.lower, m_a.upper, rangeBetween(from, to), m_a.start, m_a.end);
    }

    void withOneEndOfBOnA() {
        if (m_first == m_a.lower) {
            if (m_b.holds(m_a.endOnOther))
                addToEndOfA(m_a.lower, m_a.start);
            else
                touchAtStartOfA();
        } else if (m_first == m_a.upper) {
            if (m_b.holds(m_a.startOnOther))
                addFromStartOfA(m_a.upper, m_a.end);
            else
                touchAtEndOfA();
        } else if (m_b.holds(m_a.startOnOther)) {
            addFromStartOfA(m_first, exitOfB());
        } else {
            // For A over 0 to 10 and B from 4 to 15 on the same scale, B does not hold A's start,
            // and the overlap is 4 to 10.
            addToEndOfA(m_first, entryOfB());
        }
    }

    void withBothEndsOfBOnA() {
        const bool atStart = m_first == m_a.lower;
        const bool atEnd = m_second == m_a.upper;
        if (atStart && atEnd) {
            // Curves with both ends in common are either the same stretch or two parts that
            // complete a closed carrier, like two half circles. The middle of A tells which.
            if (coversMiddleOfA()) {
                add(m_a.lower, m_a.upper, rangeBetween(m_b.lower, m_b.upper), m_a.start, m_a.end);
            } else {
                touchAtStartOfA();
                touchAtEndOfA();
            }
        } else if (atStart && isInsideB(m_a.endOnOther)) {
            addToEndOfA(m_second, entryOfB());
            // A full circle B that starts where a quarter circle A starts has both ends at A's
            // start. The overlap then covers that point already, and a touch would repeat it.
            if (!m_b.curve->isClosed(m_tol))
                touchAtStartOfA();
        } else if (atEnd && isInsideB(m_a.startOnOther)) {
            addFromStartOfA(m_first, exitOfB());
            if (!m_b.curve->isClosed(m_tol))
                touchAtEndOfA();
        } else if (!atStart && !atEnd && m_b.holds(m_a.endOnOther)) {
            // B leaves through A's end and returns through its start. On a circle with A from 0 to
            // 6 and B from 5 to 7.28, B's ends lie at 5 and 1 on A, which gives the overlaps 0 to
            // 1 and 5 to 6.
            addFromStartOfA(m_first, exitOfB());
            addToEndOfA(m_second, entryOfB());
        } else {
            add(m_first, m_second, rangeBetween(m_b.lower, m_b.upper), entryOfB(), exitOfB());
        }
    }

    // An unbounded A has no middle to test and counts as covered.
    bool coversMiddleOfA() const {
        return !rangeBetween(m_a.lower, m_a.upper).hasBothBounds() ||
               m_b.curve->isOn(m_a.curve->pointAt((m_a.lower + m_a.upper) / 2.0), m_tol);
    }
    // Strict, because the end of a closed A falls on a bound of B when B sets off from A's seam,
    // and B then lies within A rather than around it.
    bool isInsideB(double param) const { return m_b.lower < param && param < m_b.upper; }
    /// The ends of B in the order in which A runs through them.
    const XoGePoint3d& entryOfB() const { return m_same ? m_b.start : m_b.end; }
    const XoGePoint3d& exitOfB() const { return m_same ? m_b.end : m_b.start; }

    /// An overlap from the start of A to where B stops.
    void addFromStartOfA(double to, const XoGePoint3d& end) {
        add(m_a.lower, to,
            m_same ? rangeBetween(m_a.startOnOther, m_b.upper) : rangeBetween(m_b.lower, m_a.startOnOther), m_a.start,
            end);
    }
    /// An overlap from where B sets in to the end of A.
    void addToEndOfA(double from, const XoGePoint3d& start) {
        add(from, m_a.upper, m_same ? rangeBetween(m_b.lower, m_a.endOnOther) : rangeBetween(m_a.endOnOther, m_b.upper),
            start, m_a.end);
    }
    void add(double from, double to, const XoGeRange& onB, const XoGePoint3d& start, const XoGePoint3d& end) {
        m_results.addOverlap(rangeBetween(from, to), onB, start, end, m_same);
    }

    void touchAtStartOfA() { touch(m_a.lower, m_a.startOnOther); }
    void touchAtEndOfA() { touch(m_a.upper, m_a.endOnOther); }
    void touch(double onA, double onB) {
        m_results.addIntersection(m_a.curve->pointAt(onA), onA, onB, XoGeCrossing::Coincident, XoGeCrossing::Coincident,
                                  m_tol.equalPoint);
    }

    const Extent& m_a;
    const Extent& m_b;
    bool m_same;
    XoGeIntersectionResults& m_results;
    const XoGeTolerance& m_tol;
    /// The ends of B as parameters of A: first those that A holds, ascending.
    double m_first;
    double m_second;
};

// Parts of one offset with disjoint parameter ranges are taken to share nothing, whatever the
// coincidence test says.
bool areSeparatePartsOfOneOffset(const XoGeImpCurve3d* a, const XoGeImpCurve3d* b) {
    const auto baseOf = [](const XoGeImpCurve3d* curve) {
        const XoGeImpOffsetCurve3d* offset = asOffsetCurve(curve);
        return offset ? offset->baseCurve() : nullptr;
    };
    return baseOf(a) && baseOf(a) == baseOf(b) && !a->interval().overlaps(b->interval());
}

} // namespace

bool XoGeImpCurve3d::intersectCurves(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB,
                                     XoGeIntersectionResults& results, const XoGeTolerance& tol) {
    results.clear();
    bool sameDirection = true;
    if (!curveA->isCoincidentWith(curveB, sameDirection, tol) || areSeparatePartsOfOneOffset(curveA, curveB))
        return false;

    Extent a(curveA);
    Extent b(curveB);
    endParamsOn(curveA, curveB, sameDirection, b.startOnOther, b.endOnOther, tol);
    endParamsOn(curveB, curveA, sameDirection, a.startOnOther, a.endOnOther, tol);
    OverlapFinder(a, b, sameDirection, results, tol).run();
    return !results.isEmpty();
}

void XoGeImpCurve3d::endParamsOn(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, bool sameDirection,
                                 double& startOnA, double& endOnA, const XoGeTolerance& tol) {
    XoGeRange range;
    XoGePoint3d start, end;
    curveB->getInterval(range, start, end);
    // Where B runs against A, its unbounded start lies on A's upper side and its unbounded end on
    // the lower one.
    startOnA = sameDirection ? -endless : endless;
    endOnA = -startOnA;
    if (range.hasLowerBound()) {
        startOnA = curveA->parameterOf(start, tol);
        fixSeamParam(curveA, curveB, startOnA, range.lower(), true, tol);
    }
    if (range.hasUpperBound()) {
        endOnA = curveA->parameterOf(end, tol);
        fixSeamParam(curveA, curveB, endOnA, range.upper(), false, tol);
    }
}

void XoGeImpCurve3d::fixSeamParam(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, double& paramOnA,
                                  double paramOnB, bool atStart, const XoGeTolerance& tol) {
    XoGeRange range;
    XoGePoint3d start, end;
    curveA->getInterval(range, start, end);
    const XoGeImpPointOnCurve3d onA(curveA, paramOnA);
    const bool atStartOfA = range.hasLowerBound() && onA.isOn(start, tol);
    const bool atEndOfA = range.hasUpperBound() && onA.isOn(end, tol);

    if (atStartOfA && curveA->isClosed(XoGeTolerance::standard)) {
        // The seam of a closed A has two parameters, and the direction from there into B picks
        // one. For an arc that ends at the seam of a circle and runs the same way, that direction
        // opposes the circle's tangent, so the arc's end gets the upper bound.
        const XoGeVector3d intoB = XoGeImpPointOnCurve3d(curveB, paramOnB).deriv(1) * (atStart ? 1.0 : -1.0);
        paramOnA = onA.deriv(1).dotProduct(intoB) > 0.0 ? range.lower() : range.upper();
    } else if (atStartOfA || atEndOfA) {
        // If both ends of A match, the upper bound wins. A parameter away from the ends stays as
        // it was found.
        paramOnA = atEndOfA ? range.upper() : range.lower();
    }
}
