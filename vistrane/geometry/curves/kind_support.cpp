/*
 * Supplies the curve kinds with common steps: carrying a point with its derivatives, limiting or
 * splitting a curve by copies, and translating results found on substitute curves. A jet is read
 * from an evaluator, changed by a transform or a new parameter, and then written to an array or a
 * cache. The copying helpers leave the source curve untouched and hand out new entities that the
 * receiver must hold or free. Result mapping goes through `mappedRange` and then restores
 * ascending bounds.
 */
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/line_impl.h>

#include <algorithm>

namespace {

/// Exchanges crossed bounds, and tells whether it did.
bool makeAscending(XoGeRange& range) {
    // A range with an open side cannot be crossed.
    const bool crossed = range.hasBothBounds() && range.lower() > range.upper();
    if (crossed)
        range.set(range.upper(), range.lower());
    return crossed;
}

} // namespace

void XoGeCurveJet::transformBy(const XoGeMatrix3d& matrix) {
    point.transformBy(matrix);
    for (XoGeVector3d& derivative : derivatives)
        derivative.transformBy(matrix);
}

void XoGeCurveJet::rescale(double scale) {
    // The derivative of order k takes the factor `scale` to the power k: a scale of 2 multiplies
    // the three orders by 2, 4 and 8.
    double factor = 1.0;
    for (XoGeVector3d& derivative : derivatives) {
        factor *= scale;
        derivative *= factor;
    }
}

XoGePoint3d XoGeCurveJet::writeTo(int numDeriv, XoGeVector3dArray& result) const {
    result.clear();
    // The array gets `numDeriv` entries in any case: for 5, the three known orders and two zero
    // vectors.
    for (int k = 0; k < numDeriv; ++k)
        result.append(k < XoGePointEvalCache::highestOrder ? derivatives[k] : XoGeVector3d::zeroVector);
    return point;
}

void XoGeCurveJet::writeTo(int numDeriv, XoGePointEvalCache& cache) const {
    // The transform is applied to a copy, so the jet keeps its own coordinates and can be written
    // again.
    XoGeCurveJet seen = *this;
    if (cache.transform())
        seen.transformBy(*cache.transform());
    if (!cache.isPositionValid())
        cache.setPosition(seen.point);
    for (int order = 1; order <= std::min(numDeriv, XoGePointEvalCache::highestOrder); ++order)
        cache.setDerivative(order, seen.derivatives[order - 1]);
}

XoGeCurveJet XoGeCurveJet::of(XoGeImpPointOnCurve3d& onCurve, double param, int numDeriv) {
    // The evaluator is left at `param` when this returns.
    if (onCurve.parameter() != param)
        onCurve.setParameter(param);
    XoGeCurveJet jet;
    // The highest order first: its evaluation fills the others.
    for (int order = std::min(numDeriv, XoGePointEvalCache::highestOrder); order >= 1; --order)
        jet.derivatives[order - 1] = onCurve.deriv(order);
    jet.point = onCurve.point3d();
    return jet;
}

XoGeTrimmedCurve::XoGeTrimmedCurve(const XoGeImpCurve3d* curve, const XoGeRange& range) : m_curve(curve) {
    // Without a copy this only points to the curve, which must then outlive it.
    if (curve->interval() != range)
        m_copy.reset(copyWithInterval(*curve, range));
}

XoGeSampleOutput::XoGeSampleOutput(XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                                   XoGeVector3dArray* secondDerivs)
    : m_points(points), m_params(params), m_firstDerivs(firstDerivs), m_secondDerivs(secondDerivs) {
    points.clear();
    params.clear();
    for (XoGeVector3dArray* derivatives : {firstDerivs, secondDerivs})
        if (derivatives)
            derivatives->clear();
}

void XoGeSampleOutput::append(const XoGePoint3d& point, double param, const XoGeVector3d& first,
                              const XoGeVector3d& second) {
    // Each call adds one entry to each array present, so an index means the same sample in all of
    // them.
    m_points.append(point);
    m_params.append(param);
    if (m_firstDerivs)
        m_firstDerivs->append(first);
    if (m_secondDerivs)
        m_secondDerivs->append(second);
}

XoGeImpBoundBlock3d boxAround(std::span<const XoGePoint3d> points) {
    // Starts from a point of the set, as starting from the origin would stretch the box to include
    // it.
    XoGePoint3d min = points.empty() ? XoGePoint3d::origin : points.front();
    XoGePoint3d max = min;
    for (const XoGePoint3d& point : points) {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], point[k]);
            max[k] = std::max(max[k], point[k]);
        }
    }
    return {min, max};
}

XoGeRange mirroredRange(const XoGeRange& range, double sum) {
    // The bounds change roles: with a sum of 10, the range 2 to 5 becomes 5 to 8, and a range
    // without an upper bound becomes one without a lower bound.
    XoGeRange mirrored(range.tolerance());
    if (range.hasUpperBound())
        mirrored.setLower(sum - range.upper());
    if (range.hasLowerBound())
        mirrored.setUpper(sum - range.lower());
    return mirrored;
}

XoGeImpCurve3d* copyWithInterval(const XoGeImpCurve3d& curve, const XoGeRange& interval) {
    XoGeImpCurve3d* copy = curve.copyForHandle(&curve);
    copy->setInterval(interval, false);
    return copy;
}

void splitByInterval(const XoGeImpCurve3d& curve, double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) {
    piece1 = piece2 = nullptr;
    if (!curve.interval().contains(param))
        return;
    // Both pieces end at the same clamped value, so neither reaches beyond the curve's interval
    // even if `contains` accepts a parameter slightly outside.
    piece1 = copyWithInterval(curve, curve.interval().setUpper(curve.interval().clamp(param)));
    piece2 = copyWithInterval(curve, curve.interval().setLower(curve.interval().clamp(param)));
}

XoGeImpPosition3d* makePositionFor(const XoGeImpEntity3d& maker, const XoGePoint3d& point) {
    return makeFor<XoGeImpPosition3d>(maker, XoGeEntityType::Position3d, point).release();
}

XoGeImpLinearEnt3d* makeSegmentFor(const XoGeImpEntity3d& maker, const XoGePoint3d& start, const XoGePoint3d& end) {
    return makeFor<XoGeImpLinearEnt3d>(maker, XoGeEntityType::LineSeg3d, start, end, true, true).release();
}

XoGeCurvePieces piecesOf(const XoGeImpCurve3d& curve, const XoGeRange* range) {
    XoGeCurvePieces pieces;
    XoGeIntArray isNew;
    pieces.broken = curve.breakIntoPieces(pieces.curves, isNew, range);
    // Only the pieces flagged as new are owned and freed with the result. The others are merely
    // referred to and must stay alive elsewhere.
    for (int i = 0; i < pieces.curves.length(); ++i)
        if (isNew[i])
            pieces.made.emplace_back(static_cast<XoGeImpCurve3d*>(pieces.curves[i]));
    return pieces;
}

bool findDegenerateType(const XoGeImpCurve3d& curve, XoGeEntityType& degenerateType, const XoGeTolerance& tol) {
    XoGeImpEntity3d* entity = nullptr;
    if (!curve.isDegenerate(entity, tol))
        return false;
    // The entity is made only to ask for its type; the owner frees it at the end of the statement.
    degenerateType = XoGeOwned<XoGeImpEntity3d>(entity)->type(true);
    return true;
}

bool hasCollapsedToPoint(const XoGeImpCurve3d& curve, const XoGeTolerance& tol) {
    XoGeEntityType form{};
    return curve.isDegenerate(form, tol) && (form == XoGeEntityType::Position3d || form == XoGeEntityType::Position2d);
}

// A decreasing map leaves the bounds crossed: 10 - t turns the range 2 to 3 into 8 to 7.
// `copyMappedResults` puts them right with `makeAscending`.
XoGeRange mappedRange(XoGeRange range, const XoGeParamMap& map) {
    if (map && range.hasLowerBound())
        range.setLower(map(range.lower()));
    if (map && range.hasUpperBound())
        range.setUpper(map(range.upper()));
    return range;
}

bool copyMappedResults(const XoGeIntersectionResults& found, const XoGeParamMap& first, const XoGeParamMap& second,
                       XoGeIntersectionResults& results) {
    // Empties the target before reading, so `found` must be a different store.
    results.clear();
    for (int i = 0; i < found.numIntersections(); ++i) {
        double param1 = 0.0;
        double param2 = 0.0;
        int kind1 = 0;
        int kind2 = 0;
        found.getParams(i, param1, param2);
        found.getKinds(i, kind1, kind2);
        results.addIntersection(found.pointAt(i), first ? first(param1) : param1, second ? second(param2) : param2,
                                kind1, kind2, found.thirdValueAt(i));
    }
    for (int i = 0; i < found.numOverlaps(); ++i) {
        XoGeRange range1;
        XoGeRange range2;
        XoGePoint3d start;
        XoGePoint3d end;
        bool sameDirection = true;
        found.getOverlap(i, range1, range2, start, end, sameDirection);
        range1 = mappedRange(range1, first);
        range2 = mappedRange(range2, second);
        // The ends follow the first curve, so they change places only when its range was reversed.
        // A reversal of either curve flips the relative direction, and reversing both restores it.
        if (makeAscending(range1)) {
            std::swap(start, end);
            sameDirection = !sameDirection;
        }
        if (makeAscending(range2))
            sameDirection = !sameDirection;
        results.addOverlap(range1, range2, start, end, sameDirection);
    }
    return !results.isEmpty();
}
