/*
 * Searches for the points where curves meet and uses them to lengthen two curves until they join.
 * intersectWith gives both curves' classes a chance to answer before it tries intersectCurves and,
 * failing that, sampling. joinAtIntersection gets its meetings through XoGeImpCurveCurveInt3d,
 * picks the one that adds least to the two curves, and changes their intervals only once a choice
 * is made. keepPointsWithinBounds filters point lists in place.
 */
#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/curves/curve_curve_intersection.h>
#include <vistrane/geometry/curves/sampled_intersection.h>

#include <cmath>
#include <optional>

namespace {

/// The period of the curve's kind, whether or not the curve is closed.
std::optional<double> periodOfKind(const XoGeImpCurve3d* curve) {
    double period = 0.0;
    return curve->isPeriodic(period, true) ? std::optional(period) : std::nullopt;
}

/// The first parameter from `from` on, going forwards (sense 1) or backwards (-1), that gives the same point as
/// `param`.
double nextRepeat(double param, double from, double period, double sense) {
    // With period 6 and sense 1, param 1 and from 8 give ceil(7 / 6) = 2 periods, so 13. With
    // sense -1, param 5 and from 1 give ceil(4 / 6) = 1 period back, so -1. A param farther on
    // than needed is brought back: 20 from 8 forwards gives 8.
    return param + sense * period * std::ceil(sense * (from - param) / period);
}

} // namespace

bool XoGeImpCurve3d::intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                                   XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    // The first call turns the question round, so that an override in the other curve's class gets
    // its turn. The swapped state also ends the exchange: called back with it, this method goes on
    // to compute.
    if (!results.isSwapped()) {
        const XoGeScopedSwap swap(results);
        return other->intersectWith(this, projectionDirection, results, tol);
    }
    return intersectCurves(this, other, results, tol) ||
           intersectBySampling(this, other, interval(), other->interval(), projectionDirection, results, tol);
}

bool XoGeImpCurve3d::selfIntersections(const XoGeRange& range1, const XoGeRange& range2,
                                       const XoGeVector3d& projectionDirection, XoGeIntersectionResults& results,
                                       const XoGeTolerance& tol) const {
    return intersectBySampling(this, this, range1, range2, projectionDirection, results, tol);
}

bool XoGeImpCurve3d::joinAtIntersection(XoGeImpCurve3d* curveA, XoGeImpCurve3d* curveB, double tA, double tB,
                                        const XoGeVector3d& direction, const XoGeTolerance& tol) {
    XoGeRange rangeA, rangeB;
    curveA->getInterval(rangeA, false, true);
    curveB->getInterval(rangeB, true, false);
    XoGeIntersectionResults meetings;
    {
        XoGeImpCurveCurveInt3d intersection;
        intersection.set(curveA, curveB, rangeA, rangeB, direction, tol);
        // Copied out because the results belong to the intersection object, which is gone, links
        // and all, before the intervals change below.
        meetings = intersection.results();
    }

    // Meeting only at its own far end would blow an arc up into a whole turn.
    const auto periodA = periodOfKind(curveA);
    const auto periodB = periodOfKind(curveB);
    if (meetings.numIntersections() == 1 &&
        ((periodA && meetings.pointAt(0).isEqualTo(curveA->pointAt(rangeA.lower()), tol)) ||
         (periodB && meetings.pointAt(0).isEqualTo(curveB->pointAt(rangeB.upper()), tol))))
        return false;

    std::optional<double> leastExtension;
    for (int index = 0; index < meetings.numIntersections(); ++index) {
        double sA = 0.0;
        double sB = 0.0;
        meetings.getParams(index, sA, sB);
        if (periodA)
            sA = nextRepeat(sA, tA, *periodA, 1.0);
        if (periodB)
            sB = nextRepeat(sB, tB, *periodB, -1.0);
        // With a period of 6 and a lower bound of 0, sA = 7 would make the range longer than one
        // turn, as 7 - 6 > 0; sA = 6 is exactly one turn and passes.
        const bool overruns =
            (periodA && sA - *periodA > rangeA.lower()) || (periodB && sB + *periodB < rangeB.upper());
        const double extension = (sA - tA) + (tB - sB);
        if (!overruns && sA > tA && sB < tB && (!leastExtension || extension < *leastExtension)) {
            leastExtension = extension;
            rangeA.setUpper(sA);
            rangeB.setLower(sB);
        }
    }
    if (!leastExtension)
        return false;
    curveA->setInterval(rangeA, true);
    curveB->setInterval(rangeB, true);
    return true;
}

void keepPointsWithinBounds(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, int& count,
                            XoGePoint3d* pointsA, XoGePoint3d* pointsB, const XoGeTolerance& tol) {
    int kept = 0;
    for (int index = 0; index < count; ++index) {
        if (curveA->isWithinBounds(pointsA[index], tol) && curveB->isWithinBounds(pointsB[index], tol)) {
            // kept never passes index, so no entry is overwritten before it has been tested, even
            // when both arrays are the same one.
            pointsA[kept] = pointsA[index];
            pointsB[kept] = pointsB[index];
            ++kept;
        }
    }
    count = kept;
}

void keepPointsWithinBounds(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, int& count, XoGePoint3d* points,
                            const XoGeTolerance& tol) {
    keepPointsWithinBounds(curveA, curveB, count, points, points, tol);
}
