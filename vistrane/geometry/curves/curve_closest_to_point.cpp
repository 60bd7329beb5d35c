/*
 * Finds the point of a curve nearest to a fixed point, measured either in space or across a line
 * of sight, and separately the foot of a perpendicular near a given parameter. The two
 * nearest-point searches gather candidate parameters and let XoGeClosestPair decide between them,
 * so a candidate may be a poor one without harm. The foot search instead follows a single estimate
 * with Newton's method. Evaluators are stateful: a call that takes a parameter moves them, and
 * later reads of point or derivatives refer to that position, so the order of calls matters.
 */
#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/closest_pair.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/numeric/function.h>
#include <vistrane/geometry/numeric/golden_section.h>
#include <vistrane/geometry/numeric/iteration_limit.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

/// Where the searches end on an unbounded side.
constexpr double farParameter = 1e21;

double slopeCallback(void* data, double t) {
    return squaredDistanceSlope(*static_cast<XoGeCurveTargetData*>(data), t);
}

double curvatureCallback(void* data, double t) {
    return squaredDistanceCurvature(*static_cast<XoGeCurveTargetData*>(data), t);
}

/// A zero of the line through (t0, g0) and (t1, g1) that lies between the two.
std::optional<double> zeroBetween(double t0, double g0, double t1, double g1) {
    // Zeros at a sample are handled first, because the sign test below counts 0 as positive:
    // slopes 0 and 3 would look like no crossing.
    if (g0 == 0.0 || g1 == 0.0)
        return g0 == 0.0 ? t0 : t1;
    if ((g0 < 0.0) == (g1 < 0.0))
        return std::nullopt;
    // For (2, 3) and (4, -1) this gives (2 * -1 - 4 * 3) / (-1 - 3) = 3.5. The signs differ here,
    // so the divisor cannot be zero.
    return (t0 * g1 - t1 * g0) / (g1 - g0);
}

/// Of the feet of perpendiculars that samples of the curve reveal, the one whose parameter is nearest to `start`.
double estimateFoot(const XoGeImpCurve3d& curve, const XoGePoint3d& target, double start, const XoGeTolerance& tol) {
    constexpr double relativeChordError = 0.001;
    constexpr double sampledExtent = 1e11;
    XoGeImpBoundBlock3d block;
    XoGePoint3d min, max;
    curve.getWholeBoundBlock(block, 3, true).getMinMaxPoints(min, max);

    const XoGeRange range = curve.interval().closedAt(sampledExtent);
    XoGePoint3dArray points;
    XoGeDoubleArray params;
    XoGeVector3dArray tangents;
    curve.getChordSamples(range.lower(), range.upper(),
                          std::max(relativeChordError * min.distanceTo(max), tol.equalPoint), points, params, &tangents,
                          nullptr);

    const double span = range.upper() - range.lower();
    const bool closed = points.first() == points.last();
    const auto slope = [&](int index) { return tangents[index].dotProduct(target - points[index]); };
    double best = start;
    // Larger than the distance to a foot from a `start` inside the range, so that the first foot
    // found replaces the default.
    double bestDistance = span + 1.0;
    for (int index = 1; index < points.length(); ++index) {
        const auto foot = zeroBetween(params[index - 1], slope(index - 1), params[index], slope(index));
        if (!foot)
            continue;
        const double direct = std::abs(*foot - start);
        // On a closed curve the way across the seam may be shorter: with a span of 10, a start of
        // 0.5 and a foot at 9.5, the direct way is 9 and the other 1.
        const double distance = closed ? std::min(direct, span - direct) : direct;
        if (distance < bestDistance) {
            best = *foot;
            bestDistance = distance;
        }
    }
    return best;
}

/// The way from a fixed point to a curve, with whatever runs along the line of sight left out.
class SightedDistance {
public:
    SightedDistance(const XoGeImpCurve3d* curve, const XoGePoint3d& target, const XoGeVector3d& direction)
        : m_data{{target, XoGeImpPointOnCurve3d(curve)}, direction.normal()} {}

    // Has to come before offset(), slope() or bend(), which read the position set here.
    SightedDistance& at(double t) {
        m_data.onCurve.setParameter(t);
        return *this;
    }
    XoGeVector3d offset() const { return flat(m_data.onCurve.point3d() - m_data.target); }
    /// Half the first and the second derivative of the squared distance.
    double slope() const { return offset().dotProduct(derivative(1)); }
    double bend() const { return offset().dotProduct(derivative(2)) + derivative(1).squaredLength(); }

private:
    XoGeVector3d derivative(int order) const { return flat(m_data.onCurve.deriv(order)); }
    // Relies on the unit length given by the constructor. The projection is linear and its
    // direction fixed, so flattening a derivative equals differentiating the flattened offset.
    XoGeVector3d flat(const XoGeVector3d& v) const { return v - m_data.direction * v.dotProduct(m_data.direction); }

    XoGeCurveTargetDirData m_data;
};

/// Newton's method on the slope. `t` is left at the last iterate either way.
bool settleByNewton(SightedDistance& distance, double& t, const XoGeRange& piece, double eps) {
    constexpr int stepLimit = 21;
    constexpr int clampLimit = 2;
    bool previousWasLevel = false;
    for (int step = 0, clamps = 0; step < stepLimit && clamps <= clampLimit; ++step) {
        const double slope = distance.at(t).slope();
        const double bend = distance.bend();
        // Dividing by such a small bend would throw the iterate far away; the caller goes on with
        // bracketing from the current `t`.
        if (std::abs(bend) < eps)
            return false;
        const double next = t - slope / bend;
        t = piece.clamp(next);
        // Counts the steps that left the piece; the third one ends the loop, as the zero then
        // probably lies outside.
        clamps += t != next;
        // Success is reported one step after the slope became level, so the result has had a
        // further Newton correction.
        if (previousWasLevel)
            return true;
        previousWasLevel = std::abs(slope) < eps;
    }
    return false;
}

// A negative slope means the distance still falls, so `t` replaces `a`; otherwise it replaces `b`.
// It ends when the curve meets the line of sight within `eps`, when both ends are level, or at the
// iteration limit.
double settleByBracketing(SightedDistance& distance, double t, double a, double b, double eps) {
    const double level = std::sqrt(eps) * eps;
    double slopeA = distance.at(a).slope();
    double slopeB = distance.at(b).slope();
    for (int step = 0; step < nmIterationLimit; ++step) {
        const double slope = distance.at(t).slope();
        if (distance.offset().length() < eps || (-slopeA < level && slopeB < level))
            break;
        (slope < 0.0 ? a : b) = t;
        (slope < 0.0 ? slopeA : slopeB) = slope;
        t = -slopeA < slopeB ? goldenSectionNear(a, b) : goldenSectionNear(b, a);
    }
    return t;
}

/// `projClosestParamOnPiece` on a distance that the caller binds to the curve once for all its pieces.
double closestParamOnPiece(SightedDistance& distance, double a, double b, double eps) {
    const XoGeVector3d offsetA = distance.at(a).offset();
    // Read before the evaluator moves on to `b`.
    const double slopeA = distance.slope();
    const XoGeVector3d offsetB = distance.at(b).offset();
    const double slopeB = distance.slope();
    // When both offsets point roughly the same way and the slopes show no clear sign change, such
    // as 2 and 3, no minimum is expected inside and the nearer end is taken without iterating.
    if (offsetA.dotProduct(offsetB) > eps && slopeA * slopeB > -eps)
        return offsetA.length() <= offsetB.length() ? a : b;

    const XoGeRange piece(a, b);
    double t = piece.middle();
    return settleByNewton(distance, t, piece, eps) ? t : settleByBracketing(distance, t, a, b, eps);
}

} // namespace

double squaredDistanceSlope(XoGeCurveTargetData& data, double t) {
    // derivAt comes first because it moves the evaluator to `t`, where point3d() is then read.
    const XoGeVector3d tangent = data.onCurve.derivAt(1, t);
    return 2.0 * (data.onCurve.point3d() - data.target).dotProduct(tangent);
}

double squaredDistanceCurvature(XoGeCurveTargetData& data, double t) {
    const XoGeVector3d second = data.onCurve.derivAt(2, t);
    // Product rule applied to the slope above; the factor 2 is kept in both so that they match as
    // function and derivative.
    return 2.0 * ((data.onCurve.point3d() - data.target).dotProduct(second) + data.onCurve.deriv(1).squaredLength());
}

XoGePoint3d XoGeImpCurve3d::closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d closest(this);
    closestBoundPointTo(point, closest, tol);
    return closest.point3d();
}

void XoGeImpCurve3d::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                         const XoGeTolerance& tol) const {
    constexpr int searchPieces = 18;
    constexpr double shortestSearchedInterval = 5.1; // in units of the equal-vector tolerance
    onCurve.setCurve(this);
    const XoGeRange range = interval().closedAt(farParameter);
    // A range this short is treated as a single point, and its middle stands for all of it.
    if (tol.equalVector > (range.upper() - range.lower()) / shortestSearchedInterval) {
        onCurve.setParameter(range.middle());
        return;
    }

    XoGeCurveTargetData data{point, onCurve};
    NmVector stationary;
    NmFuncC1(&data, slopeCallback, curvatureCallback, range.lower(), range.upper())
        .findAllRoots(searchPieces, stationary, tol.equalPoint);

    XoGeClosestPair closest;
    const auto offer = [&](double t) {
        if (closest.offer(data.onCurve.pointAt(t), point))
            onCurve.setParameter(t);
    };
    // Roots of the slope include farthest points, which lose on distance. The ends are offered
    // too, as the slope need not vanish there: for a segment along x from 0 to 10 and a target at
    // x = -3 there is no root, and the lower end wins.
    std::ranges::for_each(stationary, offer);
    offer(range.lower());
    offer(range.upper());
}

// The parameter that `onCurve` holds on entry selects which foot is sought. On false, `onCurve` is
// left where the search stopped, not at a foot.
bool XoGeImpCurve3d::footOfNormal(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                  const XoGeTolerance& tol) const {
    constexpr int stepLimit = 44;
    constexpr double flattestBend = 1e-16;
    // A straight curve has no plane of its own.
    XoGeImpLinearEnt3d line;
    XoGeImpPlanarEnt plane;
    const bool aboveOwnPlane =
        !isLinear(line, XoGeTolerance::standard) && isPlanar(plane, XoGeTolerance::standard) && !plane.isOn(point, tol);
    // Dropping the target into the plane leaves the feet unchanged. From high above, the offset
    // would be nearly at right angles to every tangent, and the angular test below would accept
    // almost any parameter.
    const XoGePoint3d target = aboveOwnPlane ? plane.footOf(point) : point;
    const XoGeRange range = interval();
    double period = 0.0;
    const bool periodic = isPeriodic(period, false);

    double t = estimateFoot(*this, target, onCurve.setCurve(this).parameter(), tol);
    for (int step = 0; step < stepLimit; ++step) {
        const XoGeVector3d tangent = onCurve.derivAt(1, t);
        const XoGeVector3d offset = onCurve.point3d() - target;
        // Rounding tilts a very short offset by more than any angular tolerance, so its part along the curve counts
        // too.
        if (offset.isAtRightAngleTo(tangent, tol) || std::abs(offset.dotProduct(tangent.normal())) <= tol.equalVector)
            return periodic || isInRange(t, tol);

        const double bend = offset.dotProduct(onCurve.deriv(2)) + tangent.squaredLength();
        if (std::abs(bend) <= flattestBend)
            return false;
        t -= offset.dotProduct(tangent) / bend;
        // With a range from 0 to 6.28 and that period, -0.5 becomes 5.78.
        if (periodic && t < range.lower())
            t += period;
        if (periodic && t > range.upper())
            t -= period;
    }
    return false;
}

XoGePoint3d XoGeImpCurve3d::closestPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction,
                                              const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d closest(this);
    closestBoundPointAlong(point, direction, closest, tol);
    return closest.point3d();
}

double XoGeImpCurve3d::projClosestParamOnPiece(const XoGePoint3d& point, double a, double b,
                                               const XoGeVector3d& direction, double eps) const {
    // The constructor normalises the direction, so its length does not affect the result.
    SightedDistance distance(this, point, direction);
    return closestParamOnPiece(distance, a, b, eps);
}

void XoGeImpCurve3d::closestBoundPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction,
                                            XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) const {
    constexpr int pieces = 21;
    onCurve.setCurve(this);
    const XoGeRange range = interval().closedAt(farParameter);
    const XoGeDoubleArray stops = stopsBetween(range.lower(), range.upper());

    SightedDistance distance(this, point, direction);
    XoGeClosestPair closest;
    const auto offer = [&](double t) {
        // The flattened offset is laid off from the origin, so the pair's distance is the gap
        // across the sight and the depth along it does not count.
        if (closest.offer(XoGePoint3d::origin + distance.at(t).offset(), XoGePoint3d::origin))
            onCurve.setParameter(t);
    };
    // The stretches between neighbouring stops are searched separately: three stops make two
    // stretches and 42 pieces.
    for (int i = 1; i < stops.length(); ++i) {
        const auto cut = [&](int index) { return std::lerp(stops[i - 1], stops[i], double(index) / pieces); };
        for (int piece = 0; piece < pieces; ++piece)
            offer(closestParamOnPiece(distance, cut(piece), cut(piece + 1), tol.equalPoint));
    }
    // The iteration in a piece may settle away from its ends, so the stops compete in their own
    // right.
    std::ranges::for_each(stops, offer);
}
