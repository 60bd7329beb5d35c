/*
 * Finds the parameter pairs at which curves meet by descending through their sample trees. Each
 * node stands for a piece of a curve, with a region that holds the piece and a cone of its
 * tangents; both are filled in by prepare and may be read only after it. Pieces with separate
 * regions are dropped, pieces that are straight enough go to a numeric solver, and others are
 * halved and tried again. Two curves, a curve with a segment, and a curve with itself have a
 * search each, and all three collect their answers in a Meetings object. The same meeting can be
 * found from several starts or neighbouring pieces, so callers have to expect duplicates.
 */
#include <vistrane/geometry/curves/tree_search.h>

#include <vistrane/geometry/coordinates.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

/// At a corner no amount of halving narrows the tangent cone.
constexpr int deepestLevel = 19;
/// Apertures of tangent cones, in radians.
constexpr double nearlyStraight = 0.1;
constexpr double straightEnoughToSolve = 0.2;
// To return to a point it has left, a piece needs tangents that do not all point to one side, and
// a cone this narrow rules that out.
constexpr double tooStraightToLoop = 1.0;

// A piece without any tangents counts as the least straight of all, so that it is halved before it
// is solved.
double apertureOf(const XoGeSampleNode& node) {
    return node.cone.generatorCount() > 0 ? node.cone.aperture() : std::numbers::pi;
}

/// A curve with its sample tree, which grows as the search descends.
class SampledCurve {
public:
    SampledCurve(const XoGeImpCurve3d* curve, const XoGeRange& range, const XoGeWorkingFrame& frame)
        : m_onCurve(frame.pointOn(curve)) {
        // The sampling function hands back a raw pointer, which m_data takes over at once.
        XoGeCurveSampleData* data = nullptr;
        getCurveSampleData(m_onCurve, range, frame.dimension, data, frame.projection, frame.planeZ);
        m_data.reset(data);
    }

    XoGeImpPointOnCurve3d& onCurve() { return m_onCurve; }
    int dimension() const { return m_data->dimension(); }
    XoGeSampleNode& root() { return *m_data->tree().root(); }

    /// False for a piece that is not a number.
    bool prepare(XoGeSampleNode& node) {
        // prepareNode works on the node at the tree's cursor, so the cursor has to be set first.
        m_data->tree().setCursor(&node);
        prepareNode(m_onCurve, dimension(), m_data->samples(), m_data->tree());
        return node.hasRegion;
    }

    /// Calls `visit` with each half of a prepared node, unless its samples can be divided no further.
    template <typename Visit>
    void forEachHalf(XoGeSampleNode& node, Visit visit) {
        if (!split(node))
            return;
        visit(*node.left);
        visit(*node.right);
    }

    bool split(XoGeSampleNode& node) {
        // Halves stay in the tree. A node that is paired with many partners is split once and its
        // halves are reused.
        if (node.left)
            return true;
        // A middle sample that coincides with an end leaves nothing to divide.
        if (node.midSample == node.firstSample || node.midSample == node.lastSample)
            return false;
        XoGeSampleTree& tree = m_data->tree();
        tree.setCursor(&node);
        tree.addLeft(node.leftHalf());
        // The cursor is set again so that the right half hangs from the same node, wherever adding
        // the left one has put it.
        tree.setCursor(&node);
        tree.addRight(node.rightHalf());
        return true;
    }

    double greatestSpeed() {
        double greatest = 0.0;
        m_data->samples().forEachBetween(root().firstSample, root().lastSample, [&](int index) {
            // The values of a sample hold the point first and the derivative after it: in two
            // dimensions the tangent is at the offsets 2 and 3. The speed is thus the greatest
            // among the samples taken so far, not a bound for the whole curve.
            const NmVector tangent(dimension(), m_data->samples().valuesAt(index) + dimension());
            greatest = std::max(greatest, std::sqrt(tangent.dot(tangent)));
        });
        return greatest;
    }

private:
    XoGeImpPointOnCurve3d m_onCurve;
    XoGeOwned<XoGeCurveSampleData> m_data;
};

/// Solves on pairs of pieces and collects the answers.
class Meetings {
public:
    Meetings(const XoGeImpPointOnCurve3d& on1, const XoGeImpPointOnCurve3d& on2, int dimension, double tol)
        : m_on1(on1), m_on2(on2), m_dimension(dimension), m_tol(tol) {}

    /// Solves from every start. `mayTouch` tells that the tangents of the pieces can be parallel.
    bool solve(const XoGeRange& range1, const XoGeRange& range2, bool mayTouch,
               std::initializer_list<XoGeParamPair> starts) {
        // The solver is confined to the two ranges. Each start is copied, and the solver
        // overwrites the copy with its answer, so two starts that lead to one meeting add it
        // twice.
        XoGePairSolver solver(m_on1, m_on2, m_dimension, range1, range2, m_tol);
        const std::size_t before = found.size();
        for (XoGeParamPair params : starts)
            if (mayTouch ? solver.solvePairRefined(params) : solver.solvePair(params))
                found.push_back(params);
        return found.size() > before;
    }

    /// For pieces that are nowhere parallel, and so meet at most once.
    bool solveCrossing(const XoGeRange& range1, const XoGeRange& range2) {
        return solve(range1, range2, false, {{range1.middle(), range2.middle()}});
    }

    std::vector<XoGeParamPair> found;

private:
    // Copies of the evaluators, so that solving does not disturb the ones with which the trees are
    // sampled.
    XoGeImpPointOnCurve3d m_on1;
    XoGeImpPointOnCurve3d m_on2;
    int m_dimension;
    double m_tol;
};

// Descends two trees together and halves one piece at each step. The depth counts the halvings of
// both curves along the way.
struct PairSearch {
    void intersectNodes(XoGeSampleNode& a, XoGeSampleNode& b, int depth) {
        // Both nodes have to be prepared before their regions are compared; the order of the
        // conditions sees to that.
        if (!curve1.prepare(a) || !curve2.prepare(b) || a.region.isDisjoint(b.region, tol))
            return;
        const bool bothProper = a.hasCone && b.hasCone;
        const bool mayTouch = !a.cone.isDisjointLine(b.cone, tol);
        // Without a proper cone the aperture says less, so the limit is 0.1 instead of 0.2
        // radians.
        const bool straight =
            std::max(apertureOf(a), apertureOf(b)) < (bothProper ? straightEnoughToSolve : nearlyStraight);
        // The level limit ends the descent at corners and cusps, where the aperture stays wide
        // however small the pieces become.
        const bool atBottom = straight || depth > deepestLevel;

        // Pieces that are nowhere parallel have at most one meeting, so one answer settles the
        // pair. A failure may just mean a poor start, and the halving goes on unless the bottom is
        // reached.
        if (bothProper && !mayTouch && (meetings.solveCrossing(a.range, b.range) || atBottom))
            return;
        // Halving the piece that turns more brings the pair to straightness sooner; equal
        // apertures halve the first.
        if (atBottom)
            solveFromSides(a, b, mayTouch);
        else if (apertureOf(a) < apertureOf(b))
            curve2.forEachHalf(b, [&](XoGeSampleNode& half) { intersectNodes(a, half, depth + 1); });
        else
            curve1.forEachHalf(a, [&](XoGeSampleNode& half) { intersectNodes(half, b, depth + 1); });
    }

    /// Pieces that graze each other can meet twice, and a piece without a proper cone doubles back at a cusp: it is
    /// entered from both its ends.
    void solveFromSides(const XoGeSampleNode& a, const XoGeSampleNode& b, bool mayTouch) {
        const XoGeRange& s = a.range;
        const XoGeRange& t = b.range;
        // Two proper cones give five starts: the middles, and each middle with both ends of the
        // other piece. If one piece lacks a cone, the other's middle is paired with its two ends,
        // and if both do, the four corners are tried.
        if (a.hasCone && b.hasCone)
            meetings.solve(s, t, mayTouch, {{s.middle(), t.middle()}});
        if (a.hasCone)
            meetings.solve(s, t, mayTouch, {{s.middle(), t.lower()}, {s.middle(), t.upper()}});
        if (b.hasCone)
            meetings.solve(s, t, mayTouch, {{s.lower(), t.middle()}, {s.upper(), t.middle()}});
        if (!a.hasCone && !b.hasCone)
            meetings.solve(
                s, t, mayTouch,
                {{s.lower(), t.lower()}, {s.upper(), t.lower()}, {s.lower(), t.upper()}, {s.upper(), t.upper()}});
    }

    SampledCurve& curve1;
    SampledCurve& curve2;
    Meetings meetings;
    double tol;
};

// The segment stays whole at each level, because it is straight from the outset; halving applies
// to the curve alone.
struct SegmentSearch {
    void intersectNodeWithSegment(XoGeSampleNode& node, int depth) {
        if (!curve.prepare(node) || node.region.isDisjoint(segment, tol))
            return;
        const XoGeRange& s = node.range;
        // The single generator of the segment is its span, and so gives its direction.
        const bool mayTouch = node.cone.containsLine(segment.generator(0).begin(), tol);
        const bool atBottom = apertureOf(node) < straightEnoughToSolve || depth > deepestLevel;

        // As with two curves, a solved crossing ends the search in this piece, and a failure above
        // the bottom leads to halving.
        if (node.hasCone && !mayTouch && (meetings.solveCrossing(s, segmentRange) || atBottom))
            return;
        if (!atBottom) {
            curve.forEachHalf(node, [&](XoGeSampleNode& half) { intersectNodeWithSegment(half, depth + 1); });
            return;
        }
        // An arc that bows across the segment can meet it twice, once near each end, so both ends
        // serve as starts even when the middle has been tried.
        const double t = segmentRange.middle();
        if (node.hasCone)
            meetings.solve(s, segmentRange, mayTouch, {{s.middle(), t}});
        meetings.solve(s, segmentRange, mayTouch, {{s.lower(), t}, {s.upper(), t}});
    }

    SampledCurve& curve;
    NmZonotope segment;
    XoGeRange segmentRange;
    Meetings meetings;
    double tol;
};

// Compares a tree with itself. There is no level limit here: the recursion ends at pieces that are
// short, apart, straight or indivisible.
struct SelfSearch {
    /// `a` is `b`, or lies before it.
    void selfIntersectNodes(XoGeSampleNode& a, XoGeSampleNode& b) {
        // Pieces shorter than paramTol cover less than about one tolerance of length, too little
        // to hold a meeting worth reporting.
        if (a.range.length() < paramTol || b.range.length() < paramTol || !curve.prepare(a) || !curve.prepare(b))
            return;
        if (&a == &b) {
            searchWithin(a);
            return;
        }
        // Neighbours share an end point, so their regions always touch and tell nothing; their
        // tangents are compared instead.
        const bool adjacent = a.range.upper() == b.range.lower();
        if (adjacent ? cannotTurnBack(a, b) : a.region.isDisjoint(b.region, tol))
            return;

        if (a.hasCone && b.hasCone) {
            const bool straight = std::max(apertureOf(a), apertureOf(b)) < straightEnoughToSolve;
            // Cones without a common line mean at most one meeting, as in PairSearch. Where the
            // tangents may be parallel, the pair is solved just when both pieces are straight,
            // with the refined method.
            if (a.cone.isDisjointLine(b.cone, tol)) {
                if (meetings.solveCrossing(a.range, b.range) || straight)
                    return;
            } else if (straight) {
                meetings.solve(a.range, b.range, true, {{a.range.middle(), b.range.middle()}});
                return;
            }
        }
        if (shouldHalveSecond(a, b))
            curve.forEachHalf(b, [&](XoGeSampleNode& half) { selfIntersectNodes(a, half); });
        else
            curve.forEachHalf(a, [&](XoGeSampleNode& half) { selfIntersectNodes(half, b); });
    }

    void searchWithin(XoGeSampleNode& node) {
        // The node has been prepared by selfIntersectNodes, so its cone can be read here.
        // Splitting comes last in the condition and is spared for a piece that cannot loop.
        if (apertureOf(node) < (node.hasCone ? tooStraightToLoop : nearlyStraight) || !curve.split(node))
            return;
        selfIntersectNodes(*node.left, *node.left);
        // The left half goes first, which keeps the lower parameter first in the pairs that are
        // found.
        selfIntersectNodes(*node.left, *node.right);
        selfIntersectNodes(*node.right, *node.right);
    }

    /// Whether a piece cannot run into the one just before it.
    bool cannotTurnBack(const XoGeSampleNode& a, const XoGeSampleNode& b) const {
        // To meet again, the way along `a` and the way along `b` would have to cancel out. That
        // needs a direction of `b` opposite to one of `a`, which the negated cone excludes.
        return std::max(apertureOf(a), apertureOf(b)) < nearlyStraight ||
               (a.hasCone && b.hasCone && a.cone.negated().isDisjoint(b.cone, tol));
    }

    /// The piece that turns more; of two straight ones, that which doubles back.
    static bool shouldHalveSecond(const XoGeSampleNode& a, const XoGeSampleNode& b) {
        // With a proper cone on `a` the second piece is halved, and without one the first.
        if (std::max(apertureOf(a), apertureOf(b)) < nearlyStraight)
            return a.hasCone;
        return apertureOf(a) < apertureOf(b);
    }

    SampledCurve& curve;
    Meetings meetings;
    double tol;
    double paramTol;
};

} // namespace

XoGeImpPointOnCurve3d XoGeWorkingFrame::pointOn(const XoGeImpCurve3d* curve) const {
    XoGeImpPointOnCurve3d point(curve);
    // The parameters mean the same on the projected curve as on the original, so the answers need
    // no conversion back.
    if (projection != XoGeMatrix3d::identity)
        point.transformBy(projection);
    return point;
}

std::vector<XoGeParamPair> findMeetings(const XoGeImpCurve3d* curve1, const XoGeRange& range1,
                                        const XoGeImpCurve3d* curve2, const XoGeRange& range2,
                                        const XoGeWorkingFrame& frame, double tol) {
    // The search keeps references to both sampled curves, so they have to live as long as it does.
    SampledCurve first(curve1, range1, frame);
    SampledCurve second(curve2, range2, frame);
    PairSearch search{first, second, {first.onCurve(), second.onCurve(), frame.dimension, tol}, tol};
    search.intersectNodes(first.root(), second.root(), 0);
    return search.meetings.found;
}

std::vector<XoGeParamPair> findMeetingsWithSegment(const XoGeImpCurve3d* curve, const XoGeRange& range,
                                                   const XoGeImpCurve3d* line, const XoGeRange& lineRange,
                                                   const XoGeWorkingFrame& frame, double tol) {
    XoGeImpPointOnCurve3d onLine = frame.pointOn(line);
    // The ends of the line are evaluated, so lineRange must be bounded on both sides.
    const XoGePoint3d start = onLine.pointAt(lineRange.lower());
    const NmVector span = coordinatesOf(onLine.pointAt(lineRange.upper()) - start, frame.dimension);
    NmZonotope segment;
    // The segment is described by its start and one generator that spans it.
    segment.setGenerators(coordinatesOf(start.toVector(), frame.dimension), 1, &span);

    SampledCurve sampled(curve, range, frame);
    SegmentSearch search{sampled, segment, lineRange, {sampled.onCurve(), onLine, frame.dimension, tol}, tol};
    search.intersectNodeWithSegment(sampled.root(), 0);
    return search.meetings.found;
}

std::vector<XoGeParamPair> findSelfMeetings(const XoGeImpCurve3d* curve, const XoGeRange& range,
                                            const XoGeWorkingFrame& frame, double tol) {
    SampledCurve sampled(curve, range, frame);
    const double speed = sampled.greatestSpeed();
    // The tolerance is turned into a parameter length: with a greatest speed of 100, a tolerance
    // of 1e-6 becomes 1e-8. A speed of 0 would divide by zero, so the tolerance then serves as it
    // is.
    SelfSearch search{
        sampled, {sampled.onCurve(), sampled.onCurve(), frame.dimension, tol}, tol, speed > 0.0 ? tol / speed : tol};
    // Pairing the root with itself leads to searchWithin, which opens the comparison of its
    // halves.
    search.selfIntersectNodes(sampled.root(), sampled.root());
    return search.meetings.found;
}
