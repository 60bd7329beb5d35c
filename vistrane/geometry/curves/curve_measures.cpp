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

/// The best sum, whether or not it reached the tolerance.
double lengthBetween(XoGeImpPointOnCurve3d& onCurve, double from, double to, double tol) {
    double length = 0.0;
    double error = 0.0;
    double failurePlace = 0.0;
    NmFunc(&onCurve, speedCallback, from, to).integrate(from, to, length, tol, error, failurePlace);
    return length;
}

XoGeRange searchRangeOf(const XoGeRange& interval) {
    constexpr double rayExtent = 1e21;
    constexpr double lineExtent = 1e11;
    if (interval.hasNoBounds())
        return interval.closedAt(lineExtent);
    return {interval.lowerOr(interval.upper() - rayExtent), interval.upperOr(interval.lower() + rayExtent)};
}

/// What remains of a length after whole laps. A whole number of laps leaves one.
double withinOneLap(double length, double lap) {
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
        if (next != t && ((triedLower && next == range.lower()) || (triedUpper && next == range.upper())))
            next = range.middle();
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
    const XoGeVector3d tangent = data.onCurve.derivAt(1, t);
    return (data.onCurve.point3d() - data.target).crossProduct(tangent).dotProduct(data.direction);
}

double XoGeImpCurve3d::length(double fromParam, double toParam, double tol) const {
    XoGeImpPointOnCurve3d onCurve(this);
    return lengthBetween(onCurve, fromParam, toParam, tol);
}

double XoGeImpCurve3d::parameterAtLength(double fromParam, double length, bool forward, double tol) const {
    XoGeImpPointOnCurve3d onCurve(this);
    XoGeRange range = searchRangeOf(interval());
    if (double period = 0.0; isPeriodic(period, false)) {
        range = forward ? XoGeRange(fromParam, fromParam + period) : XoGeRange(fromParam - period, fromParam);
        length = withinOneLap(length, lengthBetween(onCurve, range.lower(), range.upper(), tol));
    }
    return travel(onCurve, fromParam, forward ? length : -length, range, tol);
}

bool XoGeImpCurve3d::area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const {
    XoGeImpPlanarEnt plane;
    const XoGeRange range = interval();
    if (!isPlanar(plane, tol) || range.clamp(fromParam) != fromParam || range.clamp(toParam) != toParam)
        return false;

    const XoGePoint3d start = pointAt(fromParam);
    const XoGeVector3d chord = pointAt(toParam) - start;
    XoGeCurveTargetDirData data{{start + chord / 2.0, XoGeImpPointOnCurve3d(this)}, plane.normal()};

    // Along a straight piece the integrand is mere rounding, which no relative tolerance can meet.
    const double roundingNoise = 1e-14 * chord.length() * (chord.length() + start.toVector().length());
    double doubledArea = 0.0;
    double error = 0.0;
    double failurePlace = 0.0;
    if (!NmFunc(&data, sweepCallback, fromParam, toParam)
             .integrate(fromParam, toParam, doubledArea, tol.equalPoint, error, failurePlace, roundingNoise))
        return false;
    area = doubledArea / 2.0;
    return true;
}
