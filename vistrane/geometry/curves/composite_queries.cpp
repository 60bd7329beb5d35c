// What a composite answers by putting the same question to each of its pieces.

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/closest_pair.h>
#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/offset_curve.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

/// Narrows down the plane that holds all pieces seen so far.
class CommonPlane {
public:
    // `plane` is the caller's result. It is written when the pieces first settle on a plane and
    // only compared with after that.
    CommonPlane(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) : m_plane(plane), m_tol(tol) {}

    bool add(const XoGeImpCurve3d& piece) {
        // Lines are tried first because a line lies in many planes and fixes none of them. It only
        // narrows the choice, where a curved piece brings its own plane.
        if (XoGeImpLinearEnt3d line; piece.isLinear(line, m_tol))
            return addLine(line);
        XoGeImpPlanarEnt plane;
        return piece.isPlanar(plane, m_tol) && addPlane(plane);
    }

private:
    bool addLine(const XoGeImpLinearEnt3d& line) {
        if (m_hasPlane)
            return line.isOnPlane(m_plane, m_tol);
        // The first line is stored and then passes the next test against itself. Later pieces on
        // the same line add no information and leave the plane open.
        if (!m_line)
            m_line = line;
        if (line.isOnSameLineAs(*m_line, m_tol))
            return true;
        return addSecondLine(line);
    }

    /// Two lines span a plane when they meet or run side by side. Across a wide angle their directions give its normal
    /// best, and between lines that are nearly parallel, the direction and the way from one to the other; the plane
    /// counts when it holds both lines.
    bool addSecondLine(const XoGeImpLinearEnt3d& line) {
        const XoGeVector3d across = line.anchorPoint() - m_line->anchorPoint();
        // For the x axis and a parallel line at y = 1 the directions have no cross product, so
        // that candidate is skipped, and x with the way across gives z. Skew lines fail with both
        // candidates, because neither plane holds both lines.
        for (const XoGeVector3d& normal :
             {line.direction().crossProduct(m_line->direction()), m_line->direction().crossProduct(across)}) {
            if (normal.isNearZero())
                continue;
            const XoGeImpPlanarEnt plane(line.anchorPoint(), normal);
            if (line.isOnPlane(plane, m_tol) && m_line->isOnPlane(plane, m_tol))
                return addPlane(plane);
        }
        return false;
    }

    bool addPlane(const XoGeImpPlanarEnt& plane) {
        if (m_hasPlane)
            return plane.isSamePlaneAs(m_plane, m_tol);
        // The earlier pieces have left only their common line behind, so a plane that does not
        // contain it cannot hold them all.
        if (m_line && !m_line->isOnPlane(plane, m_tol))
            return false;
        m_plane = plane;
        m_hasPlane = true;
        return true;
    }

    XoGeImpPlanarEnt& m_plane;
    const XoGeTolerance& m_tol;
    bool m_hasPlane = false;
    /// The line of the first pieces, while they span no plane.
    std::optional<XoGeImpLinearEnt3d> m_line;
};

} // namespace

double XoGeImpCompositeCurve3d::length(double fromParam, double toParam, double tol) const {
    if (m_pieces.empty())
        return 0.0;
    int first = 0;
    int last = 0;
    double scale = 0.0;
    // pieceAtParam stores the index of the piece and returns the parameter on it. The scale is not
    // needed here.
    const double from = pieceAtParam(fromParam, first, scale);
    const double to = pieceAtParam(toParam, last, scale);

    double sum = 0.0;
    for (int i = first; i <= last; ++i) {
        const XoGeRange whole = piece(i)->interval();
        // From piece 1 to piece 3 this adds the rest of piece 1, all of piece 2 and the beginning
        // of piece 3. If both parameters fall on one piece, both limits apply to it. The start is
        // expected not to lie on a later piece than the end.
        sum += piece(i)->length(i == first ? from : whole.lower(), i == last ? to : whole.upper(), tol);
    }
    return sum;
}

double XoGeImpCompositeCurve3d::parameterAtLength(double fromParam, double length, bool forward, double tol) const {
    if (length == 0.0 || m_pieces.empty())
        return fromParam;
    // A negative length turns the direction round: forward by -5 is the same as backward by 5.
    const bool onwards = forward == (length >= 0.0);
    double remaining = std::abs(length);
    int first = 0;
    double scale = 0.0;
    const double start = pieceAtParam(fromParam, first, scale);

    for (int i = first; i >= 0 && i < pieceCount(); i += onwards ? 1 : -1) {
        XoGeRange stretch = piece(i)->interval();
        // The walk begins inside the first piece, so only the part of it that lies ahead counts.
        if (i == first)
            stretch = onwards ? XoGeRange(start, stretch.upper()) : XoGeRange(stretch.lower(), start);
        const double available = piece(i)->length(stretch.lower(), stretch.upper(), tol);
        // With pieces of lengths 4 and 3 and a length of 6 from the start, the first piece uses up
        // 4 and the second is asked for the remaining 2, measured from the end at which the walk
        // enters it.
        if (available > remaining) {
            const double entry = onwards ? stretch.lower() : stretch.upper();
            return globalParam(piece(i)->parameterAtLength(entry, remaining, onwards, tol), i);
        }
        // The length ends exactly at a joint, whose parameter is known: the break after the piece
        // when going forward, the one before it when going backward.
        if (available == remaining)
            return m_breakParams[onwards ? i + 1 : i];
        remaining -= available;
    }
    // The chain is shorter than the length asked for, so the answer stops at its end.
    return onwards ? m_breakParams.last() : m_breakParams.first();
}

bool XoGeImpCompositeCurve3d::area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const {
    // Parameters outside the interval are refused, not clamped, and `area` is left as it was.
    if (m_interval.clamp(fromParam) != fromParam || m_interval.clamp(toParam) != toParam)
        return false;
    const XoGePoint3d start = pointAt(fromParam);
    // All pieces are measured from one common point, so their swept areas add up. As that point
    // lies on the chord, the closing chord itself sweeps nothing; for a half circle it is the
    // centre.
    const XoGePoint3d chordMiddle = start + (pointAt(toParam) - start) / 2.0;

    area = 0.0;
    bool measured = false;
    for (int i = 0; i < pieceCount() && m_breakParams[i] <= toParam; ++i) {
        // Pieces that end before the start are passed over, and the loop condition stops at those
        // that begin after the end.
        if (m_breakParams[i + 1] < fromParam)
            continue;
        double from = 0.0;
        double to = 0.0;
        double scale = 0.0;
        // Each piece is cut to the stretch asked for in the chain's parameters and then converted
        // to its own.
        localParam(std::max(fromParam, m_breakParams[i]), i, scale, from);
        localParam(std::min(toParam, m_breakParams[i + 1]), i, scale, to);
        const auto swept = piece(i)->sweptArea(from, to, chordMiddle, -XoGeVector3d::zAxis, tol.equalPoint);
        // One piece without a swept area makes the whole unknown. `area` is meaningful only when
        // the result is true.
        if (!swept)
            return false;
        area += *swept;
        measured = true;
    }
    return measured;
}

// Both forms hand over the points that they found: across a gap, the joint's parameter belongs to another one.

void XoGeImpCompositeCurve3d::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                                  const XoGeTolerance& tol) const {
    XoGeClosestPair closest;
    double param = m_interval.lower();
    for (const auto& [index, range] : piecesTouching(m_interval, tol)) {
        const XoGeTrimmedCurve part(piece(index), range);
        XoGeImpPointOnCurve3d onPart;
        part->closestBoundPointTo(point, onPart, tol);
        // The parameter is replaced only when this part offers a nearer point, so it stays
        // together with the point kept in `closest`.
        if (closest.offer(onPart.point3d(), point))
            param = globalParam(onPart.parameter(), index);
    }
    onCurve.setCurve(this).setParameter(param, closest.first());
}

void XoGeImpCompositeCurve3d::closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                                  XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    XoGeClosestPair closest;
    double param = m_interval.lower();
    // A starting value for the case that no piece offers a pair; the point on the other curve is
    // then computed from it.
    double otherParam = other->interval().bound();
    for (const auto& [index, range] : piecesTouching(m_interval, tol)) {
        const XoGeTrimmedCurve part(piece(index), range);
        XoGeImpPointOnCurve3d onPart;
        XoGeImpPointOnCurve3d partner;
        part->closestBoundPointTo(other, onPart, partner, tol);
        if (closest.offer(onPart.point3d(), partner.point3d())) {
            param = globalParam(onPart.parameter(), index);
            otherParam = partner.parameter();
        }
    }
    onThis.setCurve(this).setParameter(param, closest.first());
    onOther.setCurve(other).setParameter(otherParam, closest.found() ? closest.second() : other->pointAt(otherParam));
}

bool XoGeImpCompositeCurve3d::isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const {
    // The pieces share this state, so each is checked against what the earlier ones have fixed.
    // The search stops at the first that does not fit, when `plane` may already have been written.
    CommonPlane common(plane, tol);
    return std::ranges::all_of(m_pieces, [&](const XoGeImpCurve3d* curve) { return common.add(*curve); });
}

bool XoGeImpCompositeCurve3d::isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const {
    if (m_pieces.empty() || !piece(0)->isLinear(line, tol))
        return false;
    // Every other piece is compared with the line of the first, which is also the result. `own`
    // keeps the later lines from overwriting it.
    return std::all_of(m_pieces.begin() + 1, m_pieces.end(), [&](const XoGeImpCurve3d* curve) {
        XoGeImpLinearEnt3d own;
        return curve->isLinear(own, tol) && line.isOnSameLineAs(own, tol);
    });
}

bool XoGeImpCompositeCurve3d::isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const {
    if (!std::ranges::all_of(m_pieces, [&](const XoGeImpCurve3d* curve) { return hasCollapsedToPoint(*curve, tol); }))
        return false;
    // Reached only when all pieces have collapsed. The new position is handed to the caller;
    // otherwise `degenerate` is not touched.
    degenerate = makePositionFor(*this, pointAt(m_interval.lower()));
    return true;
}

bool XoGeImpCompositeCurve3d::isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const {
    return findDegenerateType(*this, degenerateType, tol);
}

XoGeImpBoundBlock3d& XoGeImpCompositeCurve3d::boundingBlock(XoGeImpBoundBlock3d& block, int dimension,
                                                            const XoGeRange* range, bool keepOriented) const {
    XoGePoint3dArray corners;
    for (const PieceRange& part : piecesTouching(range ? *range : m_interval, XoGeTolerance::standard)) {
        XoGeImpBoundBlock3d partBlock;
        // The corners are enough to go on with: a box is convex, so any box around its corners
        // also contains the part inside it.
        piece(part.index)->boundingBlock(partBlock, dimension, &part.range, keepOriented);
        for (const XoGePoint3d& corner : partBlock.corners())
            corners.append(corner);
    }
    block = boxAround(corners);
    // The box along the axes is the starting point. It is replaced by one that follows the
    // directions of the corners if the caller allows an oriented box and there are corners to take
    // them from.
    if (keepOriented && !corners.isEmpty())
        block.setToPrincipalBox(corners, XoGeTolerance::standard.equalPoint);
    return block.swell(blockMargin);
}

bool XoGeImpCompositeCurve3d::breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew,
                                              const XoGeRange* range) const {
    curves.clear();
    isNew.clear();
    const auto add = [&](XoGeImpCurve3d* curve, int madeHere) {
        curves.append(curve);
        isNew.append(madeHere);
    };

    XoGeVoidPointerArray subCurves;
    XoGeIntArray subIsNew;
    for (const PieceRange& part : piecesInRange(range ? *range : m_interval, XoGeTolerance::standard)) {
        XoGeImpCurve3d* curve = m_pieces[part.index];
        // A piece that breaks up itself, such as a nested composite, is replaced by its parts,
        // each with the flag that it reported.
        if (curve->breakIntoPieces(subCurves, subIsNew, &part.range)) {
            for (int i = 0; i < subCurves.length(); ++i)
                add(static_cast<XoGeImpCurve3d*>(subCurves[i]), subIsNew[i]);
        } else if (curve->interval() == part.range) {
            // A piece that is used in full is handed out itself, with flag 0: it still belongs to
            // this composite.
            add(curve, 0);
        } else {
            // An offset curve with distance 0 serves as a trimmed view, so the shared piece keeps
            // its own interval. It is made here and released to the caller, hence the flag 1.
            auto trimmed = makeFor<XoGeImpOffsetCurve3d>(*this, XoGeEntityType::OffsetCurve3d, curve,
                                                         XoGeVector3d::zeroVector, 0.0, false);
            trimmed->setInterval(part.range, false);
            add(trimmed.release(), 1);
        }
    }
    return true;
}

void XoGeImpCompositeCurve3d::samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d&,
                                           XoGePoint3dArray& points, XoGeDoubleArray& params,
                                           XoGeVector3dArray* firstDerivs, XoGeVector3dArray* secondDerivs) const {
    XoGeSampleOutput output(points, params, firstDerivs, secondDerivs);
    const XoGeRange chain(m_breakParams.first(), m_breakParams.last());
    // The limits come from the breaks, not from m_interval, so samples can be taken over the whole
    // chain even when the interval is narrower.
    const XoGeRange sampled(chain.clamp(fromParam), chain.clamp(toParam));
    for (const auto& [index, range] : piecesTouching(sampled, XoGeTolerance::standard)) {
        XoGePoint3dArray vertices;
        XoGeDoubleArray locals;
        XoGeVector3dArray firsts;
        XoGeVector3dArray seconds;
        piece(index)->getChordSamples(range.lower(), range.upper(), approxEps, vertices, locals,
                                      firstDerivs ? &firsts : nullptr, secondDerivs ? &seconds : nullptr);
        // A later piece starts with the vertex that ended the one before.
        for (int i = points.isEmpty() ? 0 : 1; i < vertices.length(); ++i)
            output.append(vertices[i], globalParam(locals[i], index), firstDerivs ? firsts[i] : XoGeVector3d(),
                          secondDerivs ? seconds[i] : XoGeVector3d());
    }
}

XoGeImpEntity3d* XoGeImpCompositeCurve3d::project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                                                  const XoGeTolerance& tol) const {
    // A piece without an image, or whose image is a point, adds nothing.
    std::vector<XoGeOwned<XoGeImpEntity3d>> images;
    XoGeVoidPointerArray curves;
    for (const auto& [index, range] : piecesTouching(m_interval, tol)) {
        XoGeImpEntity3d* image = XoGeTrimmedCurve(piece(index), range)->project(plane, direction, tol);
        if (!image)
            continue;
        // Owned before its kind is tested, so that an image which is no curve is freed as well.
        images.emplace_back(image);
        if (image->belongsToKind(XoGeEntityType::Curve3d, false))
            curves.append(static_cast<XoGeImpCurve3d*>(image));
    }
    // Built while `images` still holds the curves. If no piece leaves an image curve, the
    // composite is made from an empty list.
    return XoGeMake<XoGeImpCompositeCurve3d>(this, curves, true).release();
}
