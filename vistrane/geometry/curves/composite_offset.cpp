// The offset of a composite: the offsets of its pieces, and what connects them at the corners.

#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/line_impl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// Where two pieces meet, and the unit directions from there to the end and the start of their offsets.
struct Corner {
    XoGePoint3d point;
    // Taken over from the derivative at the end of the previous piece, so its length is not 1,
    // unlike that of the two sides.
    XoGeVector3d tangentIn;
    XoGeVector3d sideIn;
    XoGeVector3d sideOut;
    /// From `sideIn` to `sideOut` round the outside of the corner.
    double angle;
};

/// Negative when the two offsets leave a gap, else they overlap. Where the curve turns back on itself, its bend
/// decides.
double overlapOfOffsets(const Corner& corner, const XoGeImpPointOnCurve3d& prevEnd,
                        const XoGeImpPointOnCurve3d& nextStart, const XoGeTolerance& tol) {
    // A next piece that turns towards the offset side makes the offsets overlap. Going along x
    // with the offset on the y side, a turn to (0, 1) gives 1, an overlap, and a turn to (0, -1)
    // gives -1, a gap.
    if (!corner.sideIn.isAtRightAngleTo(nextStart.deriv(1), tol))
        return corner.sideIn.dotProduct(nextStart.deriv(1));
    // Here the next piece runs along the previous tangent or against it, so the first derivatives
    // decide nothing. The previous piece's bend is used unless it is straight, then the next
    // one's; two straight pieces give about 0.
    return prevEnd.deriv(2).isNearZero(tol) ? nextStart.deriv(2).dotProduct(corner.sideIn)
                                            : prevEnd.deriv(2).dotProduct(corner.sideOut);
}

/// How many simple pieces of a curve a parameter is from its start: the whole ones and the share of the next.
double piecesBefore(const XoGeImpCurve3d& curve, double param, const XoGeImpCompositeCurve3d& chain, int firstPiece) {
    const XoGeRange before(curve.interval().lower(), param);
    const XoGeCurvePieces parts = piecesOf(curve, &before);
    // A curve that does not break up is one piece, and its share is the plain fraction: on an
    // interval from 2 to 6, parameter 3 gives 0.25.
    if (!parts.broken)
        return (param - before.lower()) / curve.interval().length();
    if (parts.curves.isEmpty())
        return 0.0;

    // The last part is the one cut off at `param`, so it is measured against the full piece in the
    // chain. Three parts, the last of length 1 out of 4, give 2.25. This needs the curve's pieces
    // to follow one another in the chain from `firstPiece` on.
    const int whole = parts.curves.length() - 1;
    return whole + parts[whole].interval().length() / chain.piece(firstPiece + whole)->interval().length();
}

/// The global parameter of a parameter on a curve that went into the chain from `firstPiece` on.
double paramInChain(const XoGeImpCurve3d& curve, double param, const XoGeImpCompositeCurve3d& chain, int firstPiece) {
    // A curve that went in whole is a piece of the chain itself, and the chain can convert the
    // parameter directly.
    if (chain.piece(firstPiece) == &curve)
        return chain.globalParam(param, firstPiece);
    const double place = piecesBefore(curve, param, chain, firstPiece);
    // Rounding up and stepping back puts a whole number at the end of a piece, not at the start of
    // the next: 2.25 gives piece 2 with share 0.25, but 2.0 gives piece 1 with share 1. So the end
    // of the curve needs no break beyond its last piece. The maximum covers 0.
    const int whole = std::max(static_cast<int>(std::ceil(place)) - 1, 0);
    const XoGeDoubleArray& breaks = chain.breakParams();
    return std::lerp(breaks[firstPiece + whole], breaks[firstPiece + whole + 1], place - whole);
}

} // namespace

class XoGeImpCompositeCurve3d::OffsetBuilder {
public:
    OffsetBuilder(const XoGeImpCompositeCurve3d& source, double distance, const XoGeVector3d& planeNormal,
                  int jointMode, const XoGeTolerance& tol)
        : m_source(source), m_distance(distance), m_normal(planeNormal), m_jointMode(jointMode), m_tol(tol) {}

    /// False when a piece has no offset.
    bool offsetPieces(bool findInvertedRanges);
    // To be called after offsetPieces has returned true. The caller takes over the returned
    // entity, which is a position if nothing with an extent is left.
    XoGeImpEntity3d* finish(XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds);

private:
    /// A stretch of one of the collected curves that runs backwards.
    struct Inversion {
        // Index into m_curves; `start` and `end` are parameters of that curve and are converted to
        // the chain only in writeInversions.
        int curve;
        double start;
        double end;
    };

    /// Either offset is null when it has collapsed.
    void fillOffsetJoint(const XoGeImpPointOnCurve3d& prevEnd, const XoGeImpPointOnCurve3d& nextStart,
                         XoGeImpCurve3d* prevOffset, XoGeImpCurve3d* nextOffset);
    // True when nothing more has to be done for the gap, false when an arc must fill it.
    bool closeGapWithoutArc(const Corner& corner, XoGeImpCurve3d& prevOffset, XoGeImpCurve3d& nextOffset);
    bool addConnectingSegment(const Corner& corner, XoGeImpCurve3d& prevOffset, XoGeImpCurve3d& nextOffset);
    XoGeImpCurve3d* addArc(const Corner& corner, const XoGeVector3d& heading, double angle);
    void writeInversions(const XoGeImpCompositeCurve3d& result, const std::vector<int>& firstPieces,
                         XoGeDoubleArray& starts, XoGeDoubleArray& ends) const;

    const XoGeImpCompositeCurve3d& m_source;
    double m_distance;
    XoGeVector3d m_normal;
    int m_jointMode;
    const XoGeTolerance& m_tol;

    // In the order of the chain: what connects two offsets is added before the second of them.
    // Growth moves the owners and not the curves, so the plain pointers kept elsewhere stay valid.
    std::vector<XoGeOwned<XoGeImpCurve3d>> m_curves;
    std::vector<XoGeImpCurve3d*> m_invalidArcs;
    std::vector<Inversion> m_inversions;
    // Where an offset last shrank to a point. It becomes the result when no collected curve has an
    // extent.
    XoGePoint3d m_lastCollapse;
};

bool XoGeImpCompositeCurve3d::OffsetBuilder::offsetPieces(bool findInvertedRanges) {
    XoGeImpPointOnCurve3d firstStart;
    XoGeImpPointOnCurve3d prevEnd;
    XoGeImpCurve3d* firstOffset = nullptr;
    XoGeImpCurve3d* prevOffset = nullptr;

    const std::vector<PieceRange> parts = m_source.piecesInRange(m_source.m_interval, m_tol);
    for (const auto& [index, range] : parts) {
        XoGeDoubleArray starts;
        XoGeDoubleArray ends;
        XoGeImpEntity3d* made = XoGeTrimmedCurve(m_source.piece(index), range)
                                    ->offsetCurve(m_distance, m_normal, findInvertedRanges ? &starts : nullptr,
                                                  findInvertedRanges ? &ends : nullptr, m_jointMode, m_tol);
        // The curves collected so far are released with the builder.
        if (!made)
            return false;
        XoGeOwned<XoGeImpCurve3d> offset;
        // The offset of a piece can shrink to a point, as for an arc whose radius equals the
        // distance. The temporary owner frees the position once its point is read, and `offset`
        // stays null for the joints on both sides.
        if (made->belongsToKind(XoGeEntityType::Position3d, false))
            m_lastCollapse = XoGeOwned<XoGeImpPosition3d>(static_cast<XoGeImpPosition3d*>(made))->point3d();
        else
            offset.reset(static_cast<XoGeImpCurve3d*>(made));

        const XoGeImpPointOnCurve3d start(m_source.piece(index), range.lower());
        if (prevEnd.curve()) {
            // Must come before this offset is appended, so that the connecting curve lands between
            // the two. The corner is measured on the source pieces and is therefore known even
            // next to a collapsed offset.
            fillOffsetJoint(prevEnd, start, prevOffset, offset.get());
        } else {
            firstStart = start;
            firstOffset = offset.get();
        }
        prevEnd.setCurve(m_source.piece(index)).setParameter(range.upper());
        prevOffset = offset.get();

        if (offset) {
            // The current size is the index that the offset gets just below. It is right only
            // because the joint has already added its curve.
            for (int i = 0; i < starts.length(); ++i)
                m_inversions.push_back({static_cast<int>(m_curves.size()), starts[i], ends[i]});
            m_curves.push_back(std::move(offset));
        }
    }

    // A single piece whose offset closes, such as a full circle, has no corner at its seam.
    const bool closedByItself = parts.size() == 1 && firstOffset && firstOffset->isClosed(m_tol);
    // The last corner of a closed chain joins the last piece to the first, and its curve goes to
    // the end of the list. The two points must be exactly equal here, without a tolerance.
    if (!parts.empty() && !closedByItself && prevEnd.point3d() == firstStart.point3d())
        fillOffsetJoint(prevEnd, firstStart, prevOffset, firstOffset);
    return true;
}

void XoGeImpCompositeCurve3d::OffsetBuilder::fillOffsetJoint(const XoGeImpPointOnCurve3d& prevEnd,
                                                             const XoGeImpPointOnCurve3d& nextStart,
                                                             XoGeImpCurve3d* prevOffset, XoGeImpCurve3d* nextOffset) {
    // Turning the normal for a negative distance makes both sides point to where the offsets lie,
    // so the lengths below can use the absolute distance. For a tangent along x and a normal along
    // z, the side is y at distance 2 and -y at -2.
    const XoGeVector3d up = m_distance < 0.0 ? -m_normal : m_normal;
    const XoGeVector3d sideIn = up.crossProduct(prevEnd.deriv(1)).normal();
    const XoGeVector3d sideOut = up.crossProduct(nextStart.deriv(1)).normal();
    // This is the distance between the ends of the two offsets. At a smooth joint the sides agree,
    // the ends meet and no curve is needed.
    if ((sideOut - sideIn).length() * std::abs(m_distance) <= m_tol.equalPoint)
        return;

    const Corner corner{prevEnd.point3d(), prevEnd.deriv(1), sideIn, sideOut, sideIn.angleAround(sideOut, -up)};
    if (overlapOfOffsets(corner, prevEnd, nextStart, m_tol) >= 0.0) {
        // The arc goes round the other way, starting against the tangent. Along x with the offset
        // on the y side and a left turn of 90 degrees, corner.angle is 270 degrees and the arc
        // sweeps the remaining 90. It keeps the chain connected and is marked so that
        // intersections leave it out.
        const double angle = XoGeImpEllipArc3d::fullTurn - corner.angle;
        m_invalidArcs.push_back(addArc(corner, -corner.tangentIn, angle == 0.0 ? XoGeImpEllipArc3d::fullTurn : angle));
    } else if (!prevOffset || !nextOffset || !closeGapWithoutArc(corner, *prevOffset, *nextOffset)) {
        addArc(corner, corner.tangentIn, corner.angle);
    }
}

bool XoGeImpCompositeCurve3d::OffsetBuilder::closeGapWithoutArc(const Corner& corner, XoGeImpCurve3d& prevOffset,
                                                                XoGeImpCurve3d& nextOffset) {
    switch (m_jointMode) {
    case ArcJoint:
        return false;
    case SegmentJoint:
        return addConnectingSegment(corner, prevOffset, nextOffset);
    case ExtendedJoint:
        // If the extended offsets do not meet, the result is false and the caller falls back to an
        // arc.
        return joinAtIntersection(&prevOffset, &nextOffset, prevOffset.interval().upper(),
                                  nextOffset.interval().lower(), m_normal, m_tol);
    default:
        // The gap stays open.
        return true;
    }
}

bool XoGeImpCompositeCurve3d::OffsetBuilder::addConnectingSegment(const Corner& corner, XoGeImpCurve3d& prevOffset,
                                                                  XoGeImpCurve3d& nextOffset) {
    // The segment touches the arc that would fill the gap in its middle.
    const XoGeVector3d bisector = corner.sideIn + corner.sideOut;
    // When the curve turns straight back, the two sides cancel out and give no bisector. The
    // outside of the corner then lies straight ahead, along the tangent.
    const XoGeVector3d outward = (bisector.isNearZero() ? corner.tangentIn : bisector).normal();
    auto segment = XoGeMake<XoGeImpLinearEnt3d>(&m_source, corner.point + outward * std::abs(m_distance),
                                                (corner.sideOut - corner.sideIn).normal(), false, false);

    // Kept because the first join can move the end of the previous offset. If the second join then
    // fails, the arc that is used instead needs the end where it was.
    const XoGeRange unextended = prevOffset.interval();
    if (!joinAtIntersection(&prevOffset, segment.get(), unextended.upper(), 0.0, m_normal, m_tol))
        return false;
    if (!joinAtIntersection(segment.get(), &nextOffset, 0.0, nextOffset.interval().lower(), m_normal, m_tol)) {
        prevOffset.setInterval(unextended, true);
        return false;
    }
    // Only after both joins does the line become a segment and enter the list. Before that, a
    // failure drops it together with its owner.
    m_source.setTypeCodeOf(*segment, XoGeEntityType::LineSeg3d);
    m_curves.push_back(std::move(segment));
    return true;
}

XoGeImpCurve3d* XoGeImpCompositeCurve3d::OffsetBuilder::addArc(const Corner& corner, const XoGeVector3d& heading,
                                                               double angle) {
    const double radius = std::abs(m_distance);
    // `sideIn` is the first axis and the angles start at 0, so the arc begins where the previous
    // offset ends; `heading` is the second axis and gives the sense of turning.
    auto arc = makeFor<XoGeImpEllipArc3d>(m_source, XoGeEntityType::CircArc3d, corner.point, corner.sideIn, heading,
                                          radius, radius, 0.0, angle);
    return m_curves.emplace_back(std::move(arc)).get();
}

XoGeImpEntity3d* XoGeImpCompositeCurve3d::OffsetBuilder::finish(XoGeDoubleArray* rangeStarts,
                                                                XoGeDoubleArray* rangeEnds) {
    XoGeVoidPointerArray curves;
    bool hasExtent = false;
    for (const auto& curve : m_curves) {
        curves.append(curve.get());
        // A collapsed curve still goes into the list and only its point is noted. One curve with
        // an extent is enough to make the result a composite.
        if (hasCollapsedToPoint(*curve))
            curve->getStartPoint(m_lastCollapse);
        else
            hasExtent = true;
    }
    if (!hasExtent)
        return makePositionFor(m_source, m_lastCollapse);

    auto result = XoGeMake<XoGeImpCompositeCurve3d>(&m_source, XoGeVoidPointerArray(), false);
    // Gives the index of the first piece that each collected curve became, with one more entry
    // after the last curve. writeInversions compares neighbouring entries and needs that extra
    // one.
    const std::vector<int> firstPieces = result->assignPieces(curves, true);
    m_source.setTypeCodeOf(*result, XoGeEntityType::CompositeCurve3d);
    result->link(&m_source, XoGeAssoc::exactOffsetCurve);
    for (XoGeImpCurve3d* arc : m_invalidArcs)
        if (std::ranges::find(result->m_pieces, arc) != result->m_pieces.end())
            result->link(arc, XoGeAssoc::invalidArc);
    if (rangeStarts && rangeEnds)
        writeInversions(*result, firstPieces, *rangeStarts, *rangeEnds);
    return result.release();
}

void XoGeImpCompositeCurve3d::OffsetBuilder::writeInversions(const XoGeImpCompositeCurve3d& result,
                                                             const std::vector<int>& firstPieces,
                                                             XoGeDoubleArray& starts, XoGeDoubleArray& ends) const {
    const Inversion* previous = nullptr;
    for (const Inversion& inversion : m_inversions) {
        const int firstPiece = firstPieces[inversion.curve];
        // Equal entries mean that the curve contributed no piece, so its inversion has no place in
        // the chain.
        if (firstPiece == firstPieces[inversion.curve + 1])
            continue;
        const XoGeImpCurve3d& curve = *m_curves[inversion.curve];
        const double end = paramInChain(curve, inversion.end, result, firstPiece);
        // A backward stretch may run on across a joint. If this one starts at the point where the
        // previous one ended, on the same curve or the next, both are reported as one range.
        const bool continues =
            previous && inversion.curve <= previous->curve + 1 &&
            curve.pointAt(inversion.start).isEqualTo(m_curves[previous->curve]->pointAt(previous->end), m_tol);
        if (continues) {
            ends.last() = end;
        } else {
            starts.append(paramInChain(curve, inversion.start, result, firstPiece));
            ends.append(end);
        }
        previous = &inversion;
    }
}

XoGeImpEntity3d* XoGeImpCompositeCurve3d::offsetCurve(double distance, const XoGeVector3d& planeNormal,
                                                      XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds,
                                                      int jointMode, const XoGeTolerance& tol) const {
    // The ranges are looked for only when both arrays are given. They are cleared first, so they
    // are empty and not stale when a piece has no offset.
    const bool wantsRanges = rangeStarts && rangeEnds;
    if (wantsRanges) {
        rangeStarts->clear();
        rangeEnds->clear();
    }
    OffsetBuilder builder(*this, distance, planeNormal, jointMode, tol);
    return builder.offsetPieces(wantsRanges) ? builder.finish(rangeStarts, rangeEnds) : nullptr;
}
