/*
 * Builds the offset of a curve in a plane and finds where such an offset meets itself. offsetCurve
 * makes the bare offset and gives it to closeOffset, which joins the ends at the seam of a closed
 * curve with an arc and moves the inverted ranges to the parameters of the joined result.
 * offsetSelfIntersections samples a temporary offset and drops the hit that is just the seam. Both
 * paths lean on the offset running over the same parameters as its base curve.
 */
#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/offset_curve.h>
#include <vistrane/geometry/curves/sampled_intersection.h>

#include <cmath>

namespace {

struct ClosingArc {
    XoGeOwned<XoGeImpEllipArc3d> arc;
    /// It lies inside the corner, and sets off against the curve's direction.
    bool runsBackwards;
};

/// The arc about the seam of a closed curve that leads from the end of its offset back to the start.
ClosingArc makeClosingArc(const XoGeImpCurve3d& curve, const XoGeImpCurve3d& offset) {
    const XoGeRange range = curve.interval();
    XoGeImpPointOnCurve3d onCurve(&curve);
    const XoGePoint3d corner = onCurve.pointAt(range.upper());
    const XoGeVector3d toEnd = offset.pointAt(range.upper()) - corner;
    const XoGeVector3d toStart = offset.pointAt(range.lower()) - corner;
    // On the inner side of a corner the offset's end lies ahead along the start of the curve. For
    // a square run counterclockwise from (0,0) along x, the inner offset by 1 has toEnd (1,0), and
    // the product with the start direction is positive; outside, toEnd is (-1,0).
    const bool backwards = toEnd.dotProduct(onCurve.derivAt(1, range.lower())) > 0.0;
    const XoGeVector3d tangent = onCurve.derivAt(1, range.upper()) * (backwards ? -1.0 : 1.0);

    const double radius = toEnd.length();
    double angle = toEnd.angleAround(toStart, toEnd.crossProduct(tangent));
    // Directions too close to tell apart would make an empty arc, so chord over radius serves as
    // the angle.
    if (angle == 0.0)
        angle = (toEnd - toStart).length() / radius;
    auto arc = makeFor<XoGeImpEllipArc3d>(curve, XoGeEntityType::CircArc3d, corner, toEnd, tangent, radius, radius, 0.0,
                                          angle);
    return {std::move(arc), backwards};
}

// Drops the first hit that pairs the start of the curve with its end, in that order. A crossing at
// the same point but at other parameters stays.
void removeSeam(XoGeIntersectionResults& results, const XoGePoint3d& seam, const XoGeRange& range,
                const XoGeTolerance& tol) {
    constexpr double nearBound = 0.001;
    for (int index = 0; index < results.numIntersections(); ++index) {
        double first = 0.0;
        double second = 0.0;
        results.getParams(index, first, second);
        if (results.pointAt(index).isEqualTo(seam, tol) && std::abs(first - range.lower()) <= nearBound &&
            std::abs(second - range.upper()) <= nearBound) {
            results.removeIntersection(index);
            return;
        }
    }
}

} // namespace

XoGeImpEntity3d* XoGeImpCurve3d::offsetCurve(double distance, const XoGeVector3d& planeNormal,
                                             XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds, int,
                                             const XoGeTolerance& tol) const {
    auto offset =
        makeFor<XoGeImpOffsetCurve3d>(*this, XoGeEntityType::OffsetCurve3d, this, planeNormal, distance, true);
    return closeOffset(offset.release(), rangeStarts, rangeEnds, tol);
}

XoGeImpCurve3d* XoGeImpCurve3d::closeOffset(XoGeImpOffsetCurve3d* offset, XoGeDoubleArray* rangeStarts,
                                            XoGeDoubleArray* rangeEnds, const XoGeTolerance& tol) const {
    constexpr int searchPieces = 21;
    // Taken over at once, so that no return can lose the offset.
    XoGeOwned<XoGeImpOffsetCurve3d> owned(offset);
    const bool wantsRanges = rangeStarts && rangeEnds;
    if (wantsRanges)
        offset->getInvertedRanges(*rangeStarts, *rangeEnds, searchPieces);
    if (!isClosed(tol) || offset->isClosed(tol))
        return owned.release();

    const ClosingArc closing = makeClosingArc(*this, *offset);
    XoGeVoidPointerArray pieces;
    // The array holds void pointers, so each piece is cast to the base class first; reading it
    // back as a base pointer then gives the right address.
    pieces.append(static_cast<XoGeImpCurve3d*>(offset));
    pieces.append(static_cast<XoGeImpCurve3d*>(closing.arc.get()));
    auto closed = makeFor<XoGeImpCompositeCurve3d>(*this, XoGeEntityType::CompositeCurve3d, pieces, false);

    if (wantsRanges) {
        for (XoGeDoubleArray* params : {rangeStarts, rangeEnds})
            for (double& param : *params)
                param = closed->globalParam(param, 0);
        // The composite leaves out an arc that is too short to matter.
        if (closing.runsBackwards && closed->pieceCount() == 2) {
            // An arc that runs backwards is an inverted range itself; as the second piece it lies
            // between breaks 1 and 2.
            rangeStarts->append(closed->breakParams()[1]);
            rangeEnds->append(closed->breakParams()[2]);
        }
    }
    return closed.release();
}

XoGeImpCurve3d* XoGeImpCurve3d::offsetBaseCurve() const {
    // This curve may stand at either end of such a link. Object B is its base where it is object A
    // itself, so other links are passed over.
    for (const XoGeAssocLink* link = findLink(XoGeAssoc::exactOffsetCurve); link;
         link = findNextLink(link, XoGeAssoc::exactOffsetCurve))
        if (link->objectA() == this)
            return static_cast<XoGeImpCurve3d*>(link->objectB());
    return nullptr;
}

bool XoGeImpCurve3d::offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal,
                                             double distance, const XoGeTolerance& tol) const {
    XoGeOwned<XoGeImpCurve3d> made;
    if (distance != 0.0)
        made = XoGeMake<XoGeImpOffsetCurve3d>(this, this, planeNormal, distance, true);
    const XoGeImpCurve3d* offset = made ? made.get() : this;

    const XoGeRange range = interval();
    if (selfIntersectBySampling(offset, range, planeNormal, results, tol) && isClosed(tol))
        removeSeam(results, offset->pointAt(range.lower()), range, tol);
    return !results.isEmpty();
}
