/*
 * Measures curves by integrating along them: arc length, the parameter at a given arc length, and
 * the area swept by a line from a fixed point to the curve. Each integral is split at the corners
 * that stopsBetween lists, and the pieces are added up. The integrands reach the integrator
 * through callbacks that get their data as a void pointer, so the object behind it must outlive
 * the NmFunc and have the type that the callback casts to. Lengths and areas are signed by the
 * direction of travel.
 */
#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/numeric/function.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>

namespace {

double speedCallback(void* onCurve, double t) {
    return arcLengthIntegrand(*static_cast<XoGeImpPointOnCurve3d*>(onCurve), t);
}

double sweepCallback(void* data, double t) {
    return chordAreaIntegrand(*static_cast<XoGeCurveTargetDirData*>(data), t);
}

/// The best sum over a stretch without corners, whether or not it reached the tolerance.
double smoothLength(XoGeImpPointOnCurve3d& onCurve, double from, double to, double tol) {
    double length = 0.0;
    double error = 0.0;
    double failurePlace = 0.0;
    NmFunc(&onCurve, speedCallback, from, to).integrate(from, to, length, tol, error, failurePlace);
    return length;
}

/// Corner by corner, as the integration can step over a jump without noticing.
double lengthBetween(XoGeImpPointOnCurve3d& onCurve, double from, double to, double tol) {
    const XoGeDoubleArray stops = onCurve.curve()->stopsBetween(from, to);
    double length = 0.0;
    for (int i = 1; i < stops.length(); ++i)
        length += smoothLength(onCurve, stops[i - 1], stops[i], tol);
    return length;
}

/// All that a stretch in line with the target sweeps: rounding, which no relative tolerance can meet.
double sweepNoise(XoGeCurveTargetData& data, double from, double to) {
    constexpr double relativeNoise = 1e-14;
    constexpr double roughly = 0.1;
    const double length = std::abs(smoothLength(data.onCurve, from, to, roughly));
    const double coordinateSize =
        data.target.toVector().length() + data.target.distanceTo(data.onCurve.pointAt(from)) + length;
    // With the target 100 from the origin, the stretch starting 3 from the target and a length of
    // 7, this is 1e-14 * 110 * 7 = 7.7e-12.
    return relativeNoise * coordinateSize * length;
}

XoGeRange searchRangeOf(const XoGeRange& interval) {
    constexpr double rayExtent = 1e21;
    constexpr double lineExtent = 1e11;
    // An interval with no bounds comes first, since the line below measures a missing bound from
    // the other one.
    if (interval.hasNoBounds())
        return interval.closedAt(lineExtent);
    return {interval.lowerOr(interval.upper() - rayExtent), interval.upperOr(interval.lower() + rayExtent)};
}

/// What remains of a length after whole laps. A whole number of laps leaves one.
double withinOneLap(double length, double lap) {
    // With a lap of 10, a length of 25 leaves 5, while 20 leaves 10 and -20 leaves -10. Written
    // this way round, the test also catches a lap that is zero or not a number, which fmod could
    // not divide by.
    if (!(lap > 0.0) || std::abs(length) <= lap)
        return length;
    const double rest = std::fmod(length, lap);
    return rest == 0.0 ? std::copysign(lap, length) : rest;
}

/// The parameter in the range at a signed arc length from `start`, or the bound at which the range runs out. Newton's
/// method, which falls back on halving whenever it would return to a side that it has ruled out.
double travel(XoGeImpPointOnCurve3d& onCurve, double start, double distance, XoGeRange range, double tol) {
    constexpr int stepLimit = 200; // enough to halve the widest range down to the spacing of the numbers
    bool triedLower = false;
    bool triedUpper = false;
    double t = start;
    // The signed arc length by which t lies beyond the goal. At a steady speed of 2 and a distance
    // of 6 it starts at -6, the first step goes to start + 3, and the 6 covered there brings it to
    // 0.
    double excess = -distance;
    for (int step = 0; step < stepLimit && std::abs(excess) >= tol; ++step) {
        if (excess > 0.0) {
            range.setUpper(range.clamp(t));
            triedUpper = true;
        } else {
            range.setLower(range.clamp(t));
            triedLower = true;
        }
        double next = range.clamp(t - excess / arcLengthIntegrand(onCurve, t));
        // A bound that t has visited is known to miss the goal, so going back to it would gain
        // nothing. A bound of the original range that is still untried may be stepped on, as the
        // goal can lie there.
        if (next != t && ((triedLower && next == range.lower()) || (triedUpper && next == range.upper())))
            next = range.middle();
        // No movement means that the range has run out, and t is then the bound to return.
        if (next == t || std::isnan(next))
            break;
        excess += lengthBetween(onCurve, t, next, tol);
        t = next;
    }
    return t;
}

} // namespace

double arcLengthIntegrand(XoGeImpPointOnCurve3d& onCurve, double t) {
    return onCurve.derivAt(1, t).length();
}

double chordAreaIntegrand(XoGeCurveTargetDirData& data, double t) {
    // Must come before point3d(), which takes no parameter: this call is what moves the point to
    // t.
    const XoGeVector3d tangent = data.onCurve.derivAt(1, t);
    return (data.onCurve.point3d() - data.target).crossProduct(tangent).dotProduct(data.direction);
}

void XoGeImpCurve3d::appendCorners(double, double, XoGeDoubleArray&) const {}

XoGeDoubleArray XoGeImpCurve3d::stopsBetween(double from, double to) const {
    const bool backwards = to < from;
    const double lower = backwards ? to : from;
    const double upper = backwards ? from : to;
    XoGeDoubleArray stops;
    stops.append(lower);
    // Corners are asked for in rising order whatever the direction of travel. Callers pair
    // neighbouring stops, so an override must append them sorted.
    appendCorners(lower, upper, stops);
    stops.append(upper);
    if (backwards)
        std::ranges::reverse(stops);
    return stops;
}

double XoGeImpCurve3d::length(double fromParam, double toParam, double tol) const {
    XoGeImpPointOnCurve3d onCurve(this);
    return lengthBetween(onCurve, fromParam, toParam, tol);
}

double XoGeImpCurve3d::parameterAtLength(double fromParam, double length, bool forward, double tol) const {
    XoGeImpPointOnCurve3d onCurve(this);
    XoGeRange range = searchRangeOf(interval());
    if (double period = 0.0; isPeriodic(period, false)) {
        // One period on the side of travel is enough, because withinOneLap cuts the length down to
        // at most one lap.
        range = forward ? XoGeRange(fromParam, fromParam + period) : XoGeRange(fromParam - period, fromParam);
        length = withinOneLap(length, lengthBetween(onCurve, range.lower(), range.upper(), tol));
    }
    return travel(onCurve, fromParam, forward ? length : -length, range, tol);
}

std::optional<double> XoGeImpCurve3d::sweptArea(double from, double to, const XoGePoint3d& apex,
                                                const XoGeVector3d& normal, double tol) const {
    XoGeCurveTargetDirData data{{apex, XoGeImpPointOnCurve3d(this)}, normal};
    const NmFunc sweep(&data, sweepCallback, from, to);
    const XoGeDoubleArray stops = stopsBetween(from, to);
    double area = 0.0;
    for (int i = 1; i < stops.length(); ++i) {
        const double noise = sweepNoise(data, stops[i - 1], stops[i]);
        double doubledArea = 0.0;
        double error = 0.0;
        double failurePlace = 0.0;
        // One failed piece discards the whole sum, so a partial area is never returned.
        if (!sweep.integrate(stops[i - 1], stops[i], doubledArea, tol, error, failurePlace, noise))
            return std::nullopt;
        // The cross product gives twice the triangle's area. For a unit circle seen from its
        // centre the integrand is 1, the integral over a turn 2 pi, and the area pi.
        area += doubledArea / 2.0;
    }
    return area;
}

bool XoGeImpCurve3d::area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const {
    XoGeImpPlanarEnt plane;
    const XoGeRange range = interval();
    if (!isPlanar(plane, tol) || range.clamp(fromParam) != fromParam || range.clamp(toParam) != toParam)
        return false;

    const XoGePoint3d start = pointAt(fromParam);
    // Seen from a point on the chord, the chord itself sweeps nothing, so the result is the area
    // between curve and chord. When both ends coincide, it is the area enclosed.
    const XoGePoint3d chordMiddle = start + (pointAt(toParam) - start) / 2.0;
    const auto swept = sweptArea(fromParam, toParam, chordMiddle, plane.normal(), tol.equalPoint);
    if (swept)
        area = *swept;
    return swept.has_value();
}
