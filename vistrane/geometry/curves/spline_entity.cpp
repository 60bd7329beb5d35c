/*
 * Implements what a piecewise curve can answer from its knots, control points and interval:
 * comparison, transformation, reversal, closure, bounds and the tests for straightness and
 * flatness. Code that moves control points must also drop the remembered failures of those shape
 * tests, and then tell the dependants. Periodicity is tied to the interval: it lasts while the
 * interval equals the knot range, and it also changes how that range is read from the knots.
 */
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/spline_entity.h>
#include <vistrane/geometry/numeric/point_fit.h>

#include <algorithm>

bool XoGeImpSplineEnt3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::SplineEnt3d) ||
           XoGeImpCurve3d::belongsToKind(kind, useStoredCode);
}

bool XoGeImpSplineEnt3d::hasSameControlPointsAs(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    // The type is compared first, since the cast is valid only for an object of the same stored
    // form. `other` must not be null.
    return other->type(true) == type(true) &&
           std::ranges::equal(m_controlPoints, static_cast<const XoGeImpSplineEnt3d*>(other)->m_controlPoints,
                              [&tol](const XoGePoint3d& a, const XoGePoint3d& b) { return a.isEqualTo(b, tol); });
}

bool XoGeImpSplineEnt3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    return hasSameControlPointsAs(other, tol) &&
           m_knots.isEqualTo(static_cast<const XoGeImpSplineEnt3d*>(other)->m_knots);
}

void XoGeImpSplineEnt3d::transformControlPoints(const XoGeMatrix3d& matrix) {
    for (XoGePoint3d& point : m_controlPoints)
        point.transformBy(matrix);
    // A scaling can bring points within a tolerance at which they failed before, so old failures
    // no longer count. Telling the dependants is left to the caller.
    invalidateShapeCache();
}

XoGeImpEntity3d& XoGeImpSplineEnt3d::transformBy(const XoGeMatrix3d& matrix) {
    transformControlPoints(matrix);
    notifyTransformed(matrix);
    return *this;
}

XoGeImpSplineEnt3d& XoGeImpSplineEnt3d::replaceControlPoint(int index, const XoGePoint3d& point) {
    m_controlPoints[index] = point;
    invalidateShapeCache();
    notifyModified();
    return *this;
}

void XoGeImpSplineEnt3d::reverseDirection() {
    // The interval is mirrored so that it covers the same stretch of the curve: with knots from 0
    // to 10, the interval 2 to 5 becomes 5 to 8. An empty knot array has no ends to mirror about.
    if (!m_knots.isEmpty())
        m_interval = mirroredRange(m_interval, m_knots.first() + m_knots.last());
    // Knots and control points have to be reversed together to keep the shape. The shape cache
    // stays valid, because the set of points is unchanged.
    m_knots.reverse();
    std::ranges::reverse(m_controlPoints);
    notifyModified();
}

double XoGeImpSplineEnt3d::knotRangeLower() const {
    // At order 4 with the knots 0 to 8 in unit steps, the range runs from knot 3 to knot 5. If the
    // spline is periodic, knotOrder is 1 and the range is the full 0 to 8.
    return knotCount() < knotOrder() ? 0.0 : m_knots[knotOrder() - 1];
}

double XoGeImpSplineEnt3d::knotRangeUpper() const {
    return knotCount() < knotOrder() ? 0.0 : m_knots[knotCount() - knotOrder()];
}

int XoGeImpSplineEnt3d::smoothnessAtKnot(int index, const XoGeTolerance& tol) const {
    // The degree less the number of repetitions: a cubic has two continuous derivatives at a
    // simple knot and none at a triple one, where just the position is continuous.
    return order() - 1 - m_knots.repeatCountAt(index, tol.equalPoint / order());
}

void XoGeImpSplineEnt3d::getInterval(XoGeRange& interval, XoGePoint3d& start, XoGePoint3d& end) const {
    start = pointAtLower();
    end = pointAtUpper();
    interval = m_interval;
}

void XoGeImpSplineEnt3d::getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const {
    interval = m_interval;
    if (extendBackward)
        interval.setLower(knotRangeLower());
    if (extendForward)
        interval.setUpper(knotRangeUpper());
}

void XoGeImpSplineEnt3d::resetInterval() {
    // Passing exactly the knot range keeps a periodic spline periodic.
    setInterval(knotRange(), true);
}

void XoGeImpSplineEnt3d::setInterval(const XoGeRange& interval, bool notify) {
    // The comparison must come before clearPeriodic, which changes the order by which knotRange
    // reads the knots. `notify` governs just the message about the bounds; losing the periodicity
    // is reported in either case.
    if (m_periodic && interval != knotRange())
        clearPeriodic();
    m_interval = interval;
    if (notify)
        notifyBoundsChanged();
}

void XoGeImpSplineEnt3d::clearPeriodic() {
    m_periodic = false;
    notifyModified();
}

bool XoGeImpSplineEnt3d::isPeriodic(double& period, bool) const {
    // `period` is left untouched when the spline is not periodic.
    if (m_periodic)
        period = m_interval.upper() - m_interval.lower();
    return m_periodic;
}

bool XoGeImpSplineEnt3d::isClosed(const XoGeTolerance& tol) const {
    if (m_knots.isEmpty() || m_controlPoints.isEmpty())
        return false;
    if (pointAtLower().isEqualTo(pointAtUpper(), tol))
        return true;
    // If the evaluated ends differ, the end control points may still decide, provided that the
    // curve begins and ends at them. That takes the full knot range and end knots repeated as
    // often as the order; a periodic spline is excused from this at its last knot.
    const bool endsAtControlPoints = m_interval == knotRange() && m_knots.repeatCountAt(0) >= order() &&
                                     (m_periodic || m_knots.repeatCountAt(knotCount() - 1) >= order());
    return endsAtControlPoints && m_controlPoints.first().isEqualTo(m_controlPoints.last(), tol);
}

void XoGeImpSplineEnt3d::invalidateShapeCache() {
    // A negative limit lies below any real tolerance, so the next test runs its fit again.
    m_notLinearWithin = m_notPlanarWithin = -1.0;
}

bool XoGeImpSplineEnt3d::isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const {
    // A failure at 0.01 also rules out 0.001, which is answered without a fit, while 0.1 is tried
    // anew. Success is not remembered, because the plane has to be filled in each time.
    if (tol.equalPoint > m_notPlanarWithin && isPlanarPointSet(m_controlPoints, plane, tol.equalPoint))
        return true;
    m_notPlanarWithin = std::max(m_notPlanarWithin, tol.equalPoint);
    return false;
}

bool XoGeImpSplineEnt3d::isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const {
    if (tol.equalPoint > m_notLinearWithin && isLinearPointSet(m_controlPoints, line, tol.equalPoint))
        return true;
    m_notLinearWithin = std::max(m_notLinearWithin, tol.equalPoint);
    return false;
}

bool XoGeImpSplineEnt3d::isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const {
    constexpr double vanishingShare = 1e-4; // of the knots' range
    XoGeImpPointOnCurve3d onCurve(this);
    const auto standsStillAt = [&](double knot) { return onCurve.derivAt(1, knot).isNearZero(tol); };

    degenerate = nullptr;
    // One knot with a vanishing first derivative is enough. The test for a tiny interval comes
    // second and needs the ends to coincide too: with knots from 0 to 10 it must be shorter than
    // 0.001, so a closed curve over its full range does not become a position.
    if (m_knots.isEmpty() || m_controlPoints.isEmpty() || std::ranges::any_of(m_knots, standsStillAt))
        degenerate = copy();
    else if (intervalUpper() - intervalLower() < vanishingShare * (m_knots.last() - m_knots.first()) &&
             pointAt(intervalLower()).isEqualTo(pointAt(intervalUpper()), tol))
        degenerate = makePositionFor(*this, pointAt(intervalLower()));
    return degenerate != nullptr;
}

bool XoGeImpSplineEnt3d::isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const {
    return findDegenerateType(*this, degenerateType, tol);
}

XoGeImpBoundBlock3d XoGeImpSplineEnt3d::controlBoxOver(const XoGeRange& range) const {
    XoGeIntervalHandle span;
    int first = 0;
    int last = controlPointCount() - 1;
    // A span is shaped by its own control point and the `degree` points before it. For a cubic
    // with the knots 0 0 0 0 1 2 3 3 3 3, the range 1.2 to 1.8 lies in span 4 and takes the points
    // 1 to 4. A side that is open or reaches the end of the knot range keeps the outermost point.
    if (range.lowerOr(knotRangeLower()) > knotRangeLower() + m_knots.tolerance())
        first = std::clamp(m_knots.locateSpan(knotOrder(), range.lower(), span) - degree(), 0, last);
    // Clamping from `first` keeps at least one point in the box.
    if (range.upperOr(knotRangeUpper()) < knotRangeUpper() - m_knots.tolerance())
        last = std::clamp(m_knots.locateSpan(knotOrder(), range.upper(), span), first, last);
    return boxAround({m_controlPoints.begin() + first, m_controlPoints.begin() + last + 1});
}

XoGeImpBoundBlock3d& XoGeImpSplineEnt3d::boundingBlock(XoGeImpBoundBlock3d& block, int dimension,
                                                       const XoGeRange* range, bool keepOriented) const {
    XoGeImpCurve3d::boundingBlock(block, dimension, range, keepOriented);
    // An oriented block is returned as it is, since cutting it by minimum and maximum would lose
    // its orientation.
    if (keepOriented || m_controlPoints.isEmpty())
        return block;

    // The curve also lies within the hull of the control points that act on the range.
    XoGePoint3d min;
    XoGePoint3d max;
    XoGePoint3d controlMin;
    XoGePoint3d controlMax;
    block.swell(blockMargin).getMinMaxPoints(min, max);
    controlBoxOver(range ? *range : m_interval).getMinMaxPoints(controlMin, controlMax);
    // Both boxes hold the curve, so their overlap does too: 0 to 5 and 1 to 7 leave 1 to 5. In two
    // dimensions z keeps the extent of the first block.
    for (int k = 0; k < std::min(dimension, 3); ++k) {
        min[k] = std::max(min[k], controlMin[k]);
        max[k] = std::min(max[k], controlMax[k]);
    }
    return block.set(min, max);
}

void XoGeImpSplineEnt3d::samplePoints(double fromParam, double toParam, double approxEps,
                                      XoGeImpPointOnCurve3d& scratch, XoGePoint3dArray& points, XoGeDoubleArray& params,
                                      XoGeVector3dArray* firstDerivs, XoGeVector3dArray* secondDerivs) const {
    if (degree() != 1)
        return XoGeImpCurve3d::samplePoints(fromParam, toParam, approxEps, scratch, points, params, firstDerivs,
                                            secondDerivs);
    XoGeSampleOutput output(points, params, firstDerivs, secondDerivs);
    scratch.setCurve(this);
    for (double param : stopsBetween(fromParam, toParam)) {
        const XoGePoint3d point = scratch.pointAt(param);
        // A stop that repeats the last point exactly is dropped, including one that repeats a
        // point already in the array on entry. The derivatives belong to `param` because pointAt
        // has just moved the evaluator there.
        if (points.isEmpty() || point != points.last())
            output.append(point, param, scratch.deriv(1), scratch.deriv(2));
    }
}

void XoGeImpSplineEnt3d::appendCorners(double lower, double upper, XoGeDoubleArray& corners) const {
    // Both limits are excluded, and a repeated knot is appended once for each repetition: the
    // knots 0 0 1 1 2 between 0 and 2 give 1 and 1. The search relies on ascending knots.
    for (const double* knot = std::ranges::upper_bound(m_knots, lower); knot != m_knots.end() && *knot < upper; ++knot)
        corners.append(*knot);
}
