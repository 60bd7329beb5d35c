// The intersections of a composite. Pieces are intersected pair by pair; a point at a joint, which both pieces find, is
// then reported once and classified by the way the whole chain passes through it.

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/offset_curve.h>
#include <vistrane/geometry/curves/sampled_intersection.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace XoGeCrossing;

/// A parameter on one piece of a chain.
struct Place {
    // Counts in the piece's own interval, so two parameters can be compared only within one piece.
    // Chain::globalParam turns a place into a parameter of the composite.
    int piece;
    double param;
};

/// How a chain passes through a point: away from a joint both places are the same.
struct Passage {
    // The chain arrives through `before` and leaves through `after`. Chain::jointNeighbours starts
    // with both equal and replaces one of them when a neighbouring piece meets the point.
    Place before;
    Place after;

    bool isJoint() const { return before.piece != after.piece; }
    bool involves(int piece) const { return piece == before.piece || piece == after.piece; }
};

/// What two pieces share. Element 0 is of the first chain, element 1 of the second.
struct Hit {
    XoGePoint3d point;
    std::array<Place, 2> places;
    std::array<int, 2> kinds;

    // When a composite is intersected with itself, a pair of pieces is tried in one order only. A
    // hit may therefore have to be read with its two sides exchanged before it fits a meeting.
    Hit mirrored() const { return {point, {places[1], places[0]}, {kinds[1], kinds[0]}}; }
};

// The ranges are in the pieces' own parameters until ChainIntersector::report maps them to the
// chains. Overlaps are not merged at joints; they also serve to classify the hits there.
struct Overlap {
    std::array<int, 2> pieces;
    std::array<XoGeRange, 2> ranges;
    XoGePoint3d start;
    XoGePoint3d end;
    bool sameDirection;
};

/// A range of a composite, or any other curve as a chain of one piece.
class Chain {
public:
    /// A piece as far as it takes part, with the box around it.
    struct Part {
        int index;
        XoGeTrimmedCurve curve;
        XoGePoint3d min;
        XoGePoint3d max;
    };

    // For a curve that is no composite `range` is not consulted: its whole interval takes part as
    // piece 0.
    Chain(const XoGeImpCurve3d* curve, const XoGeRange& range, const XoGeTolerance& tol)
        : m_curve(curve), m_composite(asCompositeCurve(curve)) {
        if (!m_composite) {
            addPart(0, curve->interval());
            return;
        }
        // Arcs marked as invalid get no part, so they yield no hits of their own. They keep their
        // index in the composite, and jointNeighbours can still return them as neighbours.
        XoGeVoidPointerArray invalidArcs;
        m_composite->getInvalidArcs(invalidArcs);
        for (const auto& [index, local] : m_composite->piecesInRange(range, tol))
            if (!isAmong(invalidArcs, piece(index)))
                addPart(index, local);
    }

    const std::vector<Part>& parts() const { return m_parts; }
    // Counts all pieces of the composite, also those outside the range or left out as invalid. It
    // can therefore be larger than parts().size(), and piece indices must not be used to index
    // parts().
    int pieceCount() const { return m_composite ? m_composite->pieceCount() : 1; }
    const XoGeImpCurve3d* piece(int index) const { return m_composite ? m_composite->piece(index) : m_curve; }
    XoGeImpPointOnCurve3d pointOn(const Place& place) const {
        return XoGeImpPointOnCurve3d(piece(place.piece), place.param);
    }
    double globalParam(const Place& place) const {
        return m_composite ? m_composite->globalParam(place.param, place.piece) : place.param;
    }
    XoGeRange globalRange(int index, const XoGeRange& range) const {
        return mappedRange(range, [&](double param) { return globalParam({index, param}); });
    }

    // Compares the piece pointers, not the shapes. Two different composites that share their
    // pieces in the same order count as the same; equal but separate curves do not.
    bool hasSamePiecesAs(const Chain& other) const {
        bool same = pieceCount() == other.pieceCount();
        for (int i = 0; same && i < pieceCount(); ++i)
            same = piece(i) == other.piece(i);
        return same;
    }

    /// The pieces that end and start at the point; the seam of a closed chain is a joint too.
    Passage jointNeighbours(const Place& place, const XoGePoint3d& point, const XoGeTolerance& tol) const {
        Passage passage{place, place};
        if (pieceCount() == 1)
            return passage;
        const XoGeRange whole = piece(place.piece)->interval();
        // Only the nearer end can be a joint for this place. On an interval from 0 to 4, parameter
        // 1 is 1 from the start and 3 from the end, so the start is tested; the exact middle goes
        // to the end.
        const bool nearStart = place.param - whole.lower() < whole.upper() - place.param;
        const XoGePoint3d end = piece(place.piece)->pointAt(nearStart ? whole.lower() : whole.upper());
        // The distance in space decides, not the parameter, because a point within tolerance of
        // the joint may have a parameter clearly off the end of the interval.
        if (!point.isEqualTo(end, tol))
            return passage;

        // The index wraps round for the seam. With four pieces, the start of piece 0 gives next =
        // -1 and index 3, and the end of piece 3 gives next = 4 and index 0.
        const int next = place.piece + (nearStart ? -1 : 1);
        const int index = (next + pieceCount()) % pieceCount();
        const XoGeRange beyond = piece(index)->interval();
        const Place neighbour{index, nearStart ? beyond.upper() : beyond.lower()};
        // An inner neighbour is accepted as it is. One reached by wrapping counts only if its end
        // lies at the same point, since otherwise the chain is open and has no joint there.
        if (index == next || piece(index)->pointAt(neighbour.param).isEqualTo(end, tol))
            (nearStart ? passage.before : passage.after) = neighbour;
        return passage;
    }

private:
    /// A trimmed view of a curve counts as the curve.
    static bool isAmong(const XoGeVoidPointerArray& curves, const XoGeImpCurve3d* curve) {
        const XoGeImpOffsetCurve3d* view = asOffsetCurve(curve);
        return std::ranges::any_of(
            curves, [&](const void* entry) { return entry == curve || (view && entry == view->baseCurve()); });
    }

    // The part is stored first and its box is written into it afterwards. The box covers just the
    // given range, so a trimmed piece is not paired for the sake of its unused rest.
    void addPart(int index, const XoGeRange& range) {
        Part& part = m_parts.emplace_back(Part{index, XoGeTrimmedCurve(piece(index), range), {}, {}});
        XoGeImpBoundBlock3d block;
        piece(index)->boundingBlock(block, 3, &range, true).getMinMaxPoints(part.min, part.max);
    }

    const XoGeImpCurve3d* m_curve;
    const XoGeImpCompositeCurve3d* m_composite;
    std::vector<Part> m_parts;
};

// A cheap test that spares the real intersection. Boxes are disjoint once one axis separates them
// by more than the slack: with a slack of 0.1, a box ending at 1 still meets one that starts at
// 1.05.
bool boxesMeet(const Chain::Part& a, const Chain::Part& b, double slack) {
    for (int k = 0; k < 3; ++k)
        if (a.min[k] > b.max[k] + slack || b.min[k] > a.max[k] + slack)
            return false;
    return true;
}

// Second-order behaviour of a curve at a point, needed where tangents coincide and cannot tell
// sides apart. Bends at right angles to each other do not agree, since the dot product must exceed
// zero.
struct Bend {
    double curvature = 0.0;
    XoGeVector3d towards;

    explicit Bend(const XoGeImpPointOnCurve3d& at) { at.curvature(curvature, towards); }
    bool agreesWith(const Bend& other) const { return towards.dotProduct(other.towards) > 0.0; }
};

/// Whether a branch that leaves along `heading` lies left of a curve that turns back on itself at the point.
bool liesLeftOfCusp(const XoGeImpPointOnCurve3d& branch, const XoGeVector3d& heading,
                    const XoGeImpPointOnCurve3d& before, const XoGeImpPointOnCurve3d& after,
                    const XoGeVector3d& direction, const XoGeTolerance& tol) {
    const Bend own(branch);
    const Bend in(before);
    const Bend out(after);
    const bool inIsTighter = in.curvature > out.curvature;
    const Bend& tighter = inIsTighter ? in : out;
    const Bend& wider = inIsTighter ? out : in;
    // At a cusp both sides leave the point in one direction with a thin wedge between them. The
    // wider side lies on the hollow's far side of the tighter one, so if the tighter side bends
    // left as the curve runs, the wedge is on its right and everything outside is left.
    const bool outsideIsLeft =
        (inIsTighter ? before : after).deriv(1).crossProduct(tighter.towards).dotProduct(direction) > 0.0;

    // If the sides bend opposite ways, the branch must bend no more than the side it bends with.
    // If they bend the same way, it must do so too, with a curvature between theirs: for sides of
    // 0.5 and 2, a branch of 1 is inside and one of 3 outside.
    const bool betweenTheSides =
        in.towards.dotProduct(out.towards) < 0.0
            ? own.curvature <= (own.agreesWith(in) ? in : out).curvature
            : own.agreesWith(tighter) && wider.curvature <= own.curvature && own.curvature <= tighter.curvature;
    // Being inside the wedge flips the answer. The curvatures mean something only for a branch
    // that leaves in the direction of the cusp; one that leaves any other way is outside.
    return outsideIsLeft != (betweenTheSides && heading.pointsSameWayAs(after.deriv(1), tol));
}

class ChainIntersector {
public:
    // The last two flags are computed from the arguments and from m_chains, which works because
    // m_chains is declared, and so initialized, before m_sameChain.
    ChainIntersector(const XoGeImpCompositeCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeRange& range1,
                     const XoGeRange& range2, const XoGeVector3d& direction, const XoGeTolerance& tol)
        : m_chains{Chain(curve1, range1, tol), Chain(curve2, range2, tol)}, m_direction(direction), m_tol(tol),
          m_withItself(curve1 == curve2 && range1 == range2),
          m_sameChain(range1 == range2 && m_chains[0].hasSamePiecesAs(m_chains[1])) {}

    // Has to run before report, which reads the lists filled here. With itself, a chain of three
    // pieces gives six pairs instead of nine; a piece is still paired with itself, as it may cross
    // itself.
    void collect() {
        for (const Chain::Part& p : m_chains[0].parts())
            for (const Chain::Part& q : m_chains[1].parts())
                if (!(m_withItself && q.index < p.index) && boxesMeet(p, q, m_tol.equalPoint))
                    collectPair(p, q);
    }

    // The loop reads the size afresh on each turn because reportHit can shorten m_hits. Overlaps
    // follow last, once they have served to classify the joints.
    void report(XoGeIntersectionResults& results) {
        // Merging removes later hits only.
        for (std::size_t i = 0; i < m_hits.size(); ++i)
            reportHit(i, results);
        for (const auto& [pieces, ranges, start, end, sameDirection] : m_overlaps)
            results.addOverlap(m_chains[0].globalRange(pieces[0], ranges[0]),
                               m_chains[1].globalRange(pieces[1], ranges[1]), start, end, sameDirection);
    }

private:
    /// A point at a joint of either chain, with all that the pieces found there.
    struct Meeting {
        XoGePoint3d point;
        std::array<Passage, 2> passages;
        std::vector<Hit> hits;
    };

    enum Branch { Before, After };

    void collectPair(const Chain::Part& p, const Chain::Part& q) {
        XoGeIntersectionResults found;
        const XoGeImpCurve3d* piece = m_chains[0].piece(p.index);
        // A piece that occurs in both chains is not intersected with itself as if it were two
        // curves. Over equal ranges its self-crossings are sought, as an offset by 0; over
        // different ranges, those between the two stretches.
        if (piece != m_chains[1].piece(q.index))
            p.curve->intersectWith(q.curve.get(), m_direction, found, m_tol);
        else if (p.curve->interval() == q.curve->interval())
            p.curve->offsetSelfIntersections(found, m_direction, 0.0, m_tol);
        else
            piece->selfIntersections(p.curve->interval(), q.curve->interval(), m_direction, found, m_tol);

        for (int i = 0; i < found.numIntersections(); ++i) {
            // The places start with parameter 0 and get the real ones from the next two calls,
            // which write into the stored hit. The reference must not be kept beyond this turn,
            // since the next emplace_back may move the hits.
            Hit& hit = m_hits.emplace_back(Hit{found.pointAt(i), {Place{p.index, 0.0}, Place{q.index, 0.0}}, {}});
            found.getParams(i, hit.places[0].param, hit.places[1].param);
            found.getKinds(i, hit.kinds[0], hit.kinds[1]);
        }
        for (int i = 0; i < found.numOverlaps(); ++i) {
            Overlap& overlap = m_overlaps.emplace_back(Overlap{{p.index, q.index}, {}, {}, {}, true});
            found.getOverlap(i, overlap.ranges[0], overlap.ranges[1], overlap.start, overlap.end,
                             overlap.sameDirection);
        }
    }

    void reportHit(std::size_t index, XoGeIntersectionResults& results) {
        Hit hit = m_hits[index];
        Meeting meeting{hit.point,
                        {m_chains[0].jointNeighbours(hit.places[0], hit.point, m_tol),
                         m_chains[1].jointNeighbours(hit.places[1], hit.point, m_tol)},
                        {hit}};
        const auto& [first, second] = meeting.passages;
        if (first.isJoint() || second.isJoint()) {
            // Where piece 2 ends and piece 3 starts, the pair (2, 3) finds their common point
            // although the chain merely runs on. Later hits at this joint are not collected here;
            // each meets the same test in its own turn.
            if (m_sameChain && first.before.piece == second.before.piece && first.after.piece == second.after.piece)
                return; // only the joint itself
            // The order matters: kindsAt looks up what the single pieces found in meeting.hits,
            // which is complete only after this call.
            takeLaterHits(index, meeting);
            hit.kinds = kindsAt(meeting);
        }
        // Away from joints the kinds are those of the pair of pieces. At a joint the parameters
        // remain those of the first hit found there, so at a closed seam they name the end of the
        // chain that was found first.
        results.addIntersection(hit.point, m_chains[0].globalParam(hit.places[0]),
                                m_chains[1].globalParam(hit.places[1]), hit.kinds[0], hit.kinds[1], m_tol.equalPoint);
    }

    /// Moves the hits after `index` that belong to the meeting into it.
    void takeLaterHits(std::size_t index, Meeting& meeting) {
        // Nearness alone is not enough: another stretch of a chain may pass through the same
        // point. Both pieces must belong to the passages of this meeting.
        const auto take = [&](const Hit& hit) {
            const bool belongs = meeting.passages[0].involves(hit.places[0].piece) &&
                                 meeting.passages[1].involves(hit.places[1].piece) &&
                                 hit.point.isEqualTo(meeting.point, m_tol);
            if (belongs)
                meeting.hits.push_back(hit);
            return belongs;
        };
        const auto takeEitherWay = [&](const Hit& hit) { return take(hit) || (m_withItself && take(hit.mirrored())); };
        // The predicate also stores the hit, which relies on remove_if calling it exactly once per
        // element. Hits up to `index` are left alone, so the loop in report keeps its place.
        m_hits.erase(std::remove_if(m_hits.begin() + index + 1, m_hits.end(), takeEitherWay), m_hits.end());
    }

    // Element 0 tells how the first chain passes the second, element 1 the reverse. Overlaps are
    // looked up first, because a branch that runs along the other chain has no side.
    std::array<int, 2> kindsAt(const Meeting& meeting) const {
        const std::optional<bool> overlapBefore = overlapOn(meeting, Before);
        const std::optional<bool> overlapAfter = overlapOn(meeting, After);
        if (overlapBefore && overlapAfter)
            return {Coincident, Coincident};
        // The first chain leaves the overlap here. If it goes off to the left and both run the
        // same way, the second leaves to the right; if they run against each other, the second is
        // only arriving, from the left.
        if (overlapBefore) {
            if (crossesAtJoint(meeting, 0, After))
                return {OverlapToLeft, *overlapBefore ? OverlapToRight : LeftToOverlap};
            return {OverlapToRight, *overlapBefore ? OverlapToLeft : RightToOverlap};
        }

        const bool fromLeft = crossesAtJoint(meeting, 0, Before);
        if (overlapAfter) {
            if (fromLeft)
                return {LeftToOverlap, *overlapAfter ? RightToOverlap : OverlapToLeft};
            return {RightToOverlap, *overlapAfter ? LeftToOverlap : OverlapToRight};
        }
        // Different sides before and after mean a crossing, and the second chain then crosses the
        // other way: left to right for one is right to left for the other.
        if (fromLeft != crossesAtJoint(meeting, 0, After))
            return {fromLeft ? LeftToRight : RightToLeft, fromLeft ? RightToLeft : LeftToRight};
        // The second chain's side has to be asked for separately, since it depends on the
        // directions: two curves that touch while running opposite ways can each lie to the left
        // of the other. One branch is enough, as nothing crosses.
        return {fromLeft ? TouchesLeft : TouchesRight, crossesAtJoint(meeting, 1, Before) ? TouchesLeft : TouchesRight};
    }

    /// If that branch of the first chain runs along the second, whether they run the same way.
    std::optional<bool> overlapOn(const Meeting& meeting, Branch branch) const {
        const auto pieceOn = [](const Passage& passage, bool before) {
            return (before ? passage.before : passage.after).piece;
        };
        const int own = pieceOn(meeting.passages[0], branch == Before);
        for (const Overlap& overlap : m_overlaps) {
            // With equal directions the arriving branches run together. With opposite ones, the
            // first chain's arriving branch runs along the piece by which the second leaves.
            const int partner = pieceOn(meeting.passages[1], (branch == Before) == overlap.sameDirection);
            // For a chain with itself, an overlap was recorded in one order of pieces only, so it
            // is also tried with its sides exchanged.
            for (int side = 0; side < (m_withItself ? 2 : 1); ++side) {
                if (overlap.pieces[side] != own || overlap.pieces[1 - side] != partner)
                    continue;
                // The overlap must reach the meeting. An arriving branch reaches it at the upper
                // end of its range, a leaving one at the lower end; an overlap elsewhere on the
                // same two pieces does not count.
                const double end = branch == Before ? overlap.ranges[side].upper() : overlap.ranges[side].lower();
                if (m_chains[0].piece(own)->pointAt(end).isEqualTo(meeting.point, m_tol))
                    return overlap.sameDirection;
            }
        }
        return std::nullopt;
    }

    /// Whether that branch of chain `own` lies to the left of the other chain.
    bool crossesAtJoint(const Meeting& meeting, int own, Branch branch) const {
        const int other = 1 - own;
        const Place& place = branch == Before ? meeting.passages[own].before : meeting.passages[own].after;
        const Passage& passage = meeting.passages[other];
        const XoGeImpPointOnCurve3d onBranch = m_chains[own].pointOn(place);
        const XoGeImpPointOnCurve3d before = m_chains[other].pointOn(passage.before);
        const XoGeImpPointOnCurve3d after = m_chains[other].pointOn(passage.after);

        // All three directions lead away from the point.
        const XoGeVector3d heading = (branch == Before ? -onBranch.deriv(1) : onBranch.deriv(1)).normal();
        // The derivative of the arriving piece points towards the point and is reversed, as it is
        // for an arriving branch.
        const XoGeVector3d back = -before.deriv(1).normal();
        const XoGeVector3d onwards = after.deriv(1).normal();
        if (back.isEqualTo(onwards, m_tol))
            return liesLeftOfCusp(onBranch, heading, before, after, m_direction, m_tol);

        // The side follows from the piece of the other chain that runs nearest to the branch.
        const bool nearerBefore = heading.dotProduct(back) > heading.dotProduct(onwards);
        const int partner = (nearerBefore ? passage.before : passage.after).piece;
        const auto recorded = std::ranges::find_if(meeting.hits, [&](const Hit& hit) {
            return hit.places[own].piece == place.piece && hit.places[other].piece == partner &&
                   hit.kinds[own] != Undecided;
        });
        // What the pair of pieces found is preferred. The crossing is classified anew if that pair
        // gave no hit here or left the kind undecided.
        const int kind = recorded != meeting.hits.end()
                             ? recorded->kinds[own]
                             : classifyCrossing(nearerBefore ? before : after, onBranch, m_direction, m_tol);
        // A kind covers both branches, so the one asked for selects the half that matters:
        // LeftToRight is left for the arriving branch and right for the leaving one. Kinds not
        // named here count as right.
        return kind == TouchesLeft || (branch == Before ? kind == LeftToRight || kind == LeftToOverlap
                                                        : kind == RightToLeft || kind == OverlapToLeft);
    }

    std::array<Chain, 2> m_chains;
    XoGeVector3d m_direction;
    // Held by reference, so the tolerance has to outlive the intersector.
    const XoGeTolerance& m_tol;
    /// One range of one composite: each pair of pieces is tried in one order only.
    bool m_withItself;
    bool m_sameChain;
    std::vector<Hit> m_hits;
    std::vector<Overlap> m_overlaps;
};

bool intersectPieces(const XoGeImpCompositeCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeRange& range1,
                     const XoGeRange& range2, const XoGeVector3d& direction, XoGeIntersectionResults& results,
                     const XoGeTolerance& tol) {
    results.clear();
    ChainIntersector intersector(curve1, curve2, range1, range2, direction, tol);
    intersector.collect();
    intersector.report(results);
    return !results.isEmpty();
}

} // namespace

bool XoGeImpCompositeCurve3d::intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                                            XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    // A polyline answers through the composite of its segments, so that its vertices count as joints too.
    if (other->belongsToKind(XoGeEntityType::Polyline3d, false)) {
        // The polyline runs the intersection as first curve, so the two sides of the results are
        // exchanged around that call. The guard needs a name: a temporary would end with its own
        // statement, before the call.
        const XoGeScopedSwap swap(results);
        return other->intersectWith(this, projectionDirection, results, tol);
    }
    return intersectPieces(this, other, m_interval, other->interval(), projectionDirection, results, tol);
}

bool XoGeImpCompositeCurve3d::selfIntersections(const XoGeRange& range1, const XoGeRange& range2,
                                                const XoGeVector3d& projectionDirection,
                                                XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    // With equal ranges this is the chain with itself, and each pair of pieces is tried once. With
    // different ranges the two stretches are treated as separate chains and all pairs are tried.
    return intersectPieces(this, this, range1, range2, projectionDirection, results, tol);
}

bool XoGeImpCompositeCurve3d::offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal,
                                                      double distance, const XoGeTolerance& tol) const {
    // At distance 0 the curve is its own offset, and passing `this` twice over the same interval
    // makes the intersector treat it as a chain with itself. Other distances go to the general
    // method of the base class.
    return distance == 0.0 ? intersectWith(this, planeNormal, results, tol)
                           : XoGeImpCurve3d::offsetSelfIntersections(results, planeNormal, distance, tol);
}
