/*
 * Finds where two curves, or one curve with itself, meet, by giving bounded ranges and a working
 * frame to the tree search and turning the parameter pairs that come back into results. Curves in
 * a common plane are searched in that plane with two coordinates, while the result points are
 * evaluated on the curves as they were passed in. Each pair goes through a ResultWriter, which
 * drops a meeting that the results already hold and classifies the crossing if the curves are
 * planar. The writer looks for duplicates in the result list itself, so the list has to be cleared
 * before the first pair is added.
 */
#include <vistrane/geometry/curves/sampled_intersection.h>

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/tree_search.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Where the search ends on an unbounded side.
constexpr double farParameter = 1e6;
/// Parameters this close belong to the same passage through a point.
constexpr double sameParameter = 1e-6;

// The normal is flipped where it opposes `direction`, so that the working plane is seen from the
// same side as the crossings. A normal along z needs no projection, and planeZ then carries the
// height of the plane.
XoGeWorkingFrame frameOf(const XoGeImpPlanarEnt& plane, const XoGeVector3d& direction, const XoGeTolerance& tol) {
    const XoGeVector3d normal = plane.normal().dotProduct(direction) < 0.0 ? -plane.normal() : plane.normal();
    XoGeWorkingFrame frame;
    frame.dimension = 2;
    if (!normal.isAlignedWith(XoGeVector3d::zAxis, tol)) {
        const XoGeVector3d xAxis = normal.orthogonalUnit();
        frame.projection.setFrame(plane.anchorPoint(), xAxis, normal.crossProduct(xAxis), normal);
        // The matrix set above leads from the plane's axes to space. The search needs the opposite
        // way, which makes the plane horizontal.
        frame.projection = frame.projection.inverse();
    }
    frame.planeZ = (frame.projection * plane.anchorPoint()).z;
    return frame;
}

/// The part of a line's range that can meet the curve, with room to spare; bounded even where the range is not.
XoGeRange partNearCurve(const XoGeImpLinearEnt3d& line, const XoGeRange& lineRange, const XoGeImpCurve3d& curve,
                        const XoGeRange& range) {
    // A bounded range is taken whole, without the cost of a bounding block.
    if (lineRange.hasBothBounds())
        return lineRange;
    XoGeImpBoundBlock3d block;
    XoGePoint3d min, max;
    // The block is grown by its own diagonal before the line is cut to it. A side that was bounded
    // keeps its bound: a line range from 0 upwards and a near part from -3 to 8 give 0 to 8.
    curve.boundingBlock(block, 3, &range, false).getMinMaxPoints(min, max);
    XoGeRange near;
    line.carrier().getParamRange(block.swell(min.distanceTo(max)), near);
    return {lineRange.clamp(near.lower()), lineRange.clamp(near.upper())};
}

/// One of the two curves whose meetings are being written.
class Party {
public:
    Party(const XoGeImpCurve3d* curve, const XoGeRange& range) : point(curve), m_range(range) {
        constexpr double samePeriod = 5.0 * std::numeric_limits<double>::epsilon();
        double period = 0.0;
        // A seam needs a range as long as the whole period. On a shorter stretch the two ends are
        // separate parameters and must not be exchanged.
        m_hasSeam = curve->isPeriodic(period, false) && std::abs(period - range.length()) <= samePeriod;
    }

    /// The other name of a parameter at the seam; any other parameter as it is.
    double acrossSeam(double param) const {
        // With a seam on the range 0 to 10, the parameter 0 becomes 10 and 9.9999999 becomes
        // -0.0000001. The result may thus lie just outside the range, which suits a comparison
        // within sameParameter.
        if (m_hasSeam && param - m_range.lower() <= sameParameter)
            return param + m_range.length();
        return m_hasSeam && m_range.upper() - param <= sameParameter ? param - m_range.length() : param;
    }

    // An evaluator that remembers its last parameter. ResultWriter moves it freely, so its
    // position holds only until the next evaluation.
    XoGeImpPointOnCurve3d point;

private:
    XoGeRange m_range;
    bool m_hasSeam;
};

/// Turns pairs of parameters into results, each meeting once.
class ResultWriter {
public:
    ResultWriter(const Party& first, const Party& second, bool inOnePlane, const XoGeVector3d& direction,
                 XoGeIntersectionResults& results, const XoGeTolerance& tol)
        : m_first(first), m_second(second), m_inOnePlane(inOnePlane), m_direction(direction), m_results(results),
          m_tol(tol) {}

    // Two tests are made. The first looks for the same point under both names of each parameter,
    // up to four combinations; the second asks whether the curves stay together all the way from a
    // known meeting to this one.
    bool isKnown(double t1, double t2) {
        const XoGePoint3d point = m_first.point.pointAt(t1);
        for (const double s : {t1, m_first.acrossSeam(t1)})
            for (const double t : {t2, m_second.acrossSeam(t2)})
                if (hasResultAt(point, s, t, m_results, m_tol))
                    return true;
        for (int index = 0; index < m_results.numIntersections(); ++index) {
            XoGeParamPair known{};
            m_results.getParams(index, known[0], known[1]);
            if (stayTogether({t1, t2}, known))
                return true;
        }
        return false;
    }

    void add(double t1, double t2) {
        if (isKnown(t1, t2))
            return;
        // These two lines place both evaluators at the meeting. They have to come after isKnown,
        // whose probes move them, and before kindOf, which reads the derivatives at the current
        // positions.
        const XoGePoint3d point = m_first.point.pointAt(t1);
        m_second.point.setParameter(t2);
        m_results.addIntersection(point, t1, t2, kindOf(m_first, m_second), kindOf(m_second, m_first),
                                  m_tol.equalPoint);
    }

private:
    // `party` takes the role of curve B, so the kind tells how it meets `other`. Without a common
    // plane there is no left or right to tell.
    int kindOf(const Party& party, const Party& other) const {
        return m_inOnePlane ? classifyCrossing(other.point, party.point, m_direction, m_tol)
                            : XoGeCrossing::Unclassified;
    }

    /// Curves that touch are within the tolerance along a short stretch, all of which is one meeting.
    bool stayTogether(const XoGeParamPair& from, const XoGeParamPair& to) {
        // Both curves are probed at equal fractions of their parameter spans. From (0, 0) to (1,
        // 2) that means (0.5, 1), (0.31, 0.62) and (0.69, 1.38), and one probe farther apart than
        // ten tolerances makes them two meetings.
        constexpr double slackInTolerances = 10.0;
        constexpr std::array probes{0.5, 0.31, 0.69}; // uneven, so that no symmetry passes them all
        const double slack = slackInTolerances * m_tol.equalPoint;
        return std::ranges::all_of(probes, [&](double fraction) {
            return m_first.point.pointAt(std::lerp(from[0], to[0], fraction))
                       .distanceTo(m_second.point.pointAt(std::lerp(from[1], to[1], fraction))) <= slack;
        });
    }

    // The parties are copies, so a curve searched against itself still has two independent
    // evaluators. The results and the tolerance are references and must outlive the writer.
    Party m_first;
    Party m_second;
    bool m_inOnePlane;
    XoGeVector3d m_direction;
    XoGeIntersectionResults& m_results;
    const XoGeTolerance& m_tol;
};

/// The two branches of a cusp come within any tolerance of each other without enclosing a loop.
bool isMereCusp(const XoGeImpCurve3d& curve, const XoGeRange& range, double t1, double t2, const XoGeTolerance& tol) {
    // Both conditions must hold, with t1 the lower parameter. On a range of length 10 the
    // parameters have to be less than 0.1 apart, and the point halfway has to lie closer to the
    // first than the root of the tolerance, which a real loop of some size fails.
    constexpr double widestCusp = 0.01; // of the range
    return t2 - t1 < widestCusp * range.length() &&
           curve.pointAt((t1 + t2) / 2.0).distanceTo(curve.pointAt(t1)) < std::sqrt(tol.equalPoint);
}

/// The direction in which a curve leaves a point, and whether that is its first derivative.
struct Heading {
    explicit Heading(const XoGeImpPointOnCurve3d& point)
        : regular(point.deriv(1).squaredLength() != 0.0), tangent(point.deriv(regular ? 1 : 2)) {}

    // Has to be declared before `tangent`, whose initialiser reads it to choose between the first
    // and the second derivative.
    bool regular;
    XoGeVector3d tangent;
};

} // namespace

bool intersectBySampling(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeRange& range1,
                         const XoGeRange& range2, const XoGeVector3d& direction, XoGeIntersectionResults& results,
                         const XoGeTolerance& tol) {
    // The segment search expects the line as its second curve. If just the first is linear, the
    // roles are exchanged for one recursive call, with the results swapped for that time.
    const XoGeImpLinearEnt3d* line = asLinearEntity(curve2);
    if (!line && asLinearEntity(curve1)) {
        const XoGeScopedSwap swap(results);
        return intersectBySampling(curve2, curve1, range2, range1, direction, results, tol);
    }

    XoGeImpPlanarEnt plane;
    const bool inOnePlane = XoGeImpCurve3d::getCommonPlane(curve1, curve2, plane, tol);
    const XoGeWorkingFrame frame = inOnePlane ? frameOf(plane, direction, tol) : XoGeWorkingFrame();
    // The first range is closed before the second, because the block of the curve over it is what
    // bounds an endless line.
    const XoGeRange searched1 = range1.closedAt(farParameter);
    const XoGeRange searched2 = line ? partNearCurve(*line, range2, *curve1, searched1) : range2.closedAt(farParameter);
    const auto search = line ? findMeetingsWithSegment : findMeetings;

    results.clear();
    ResultWriter writer({curve1, searched1}, {curve2, searched2}, inOnePlane, direction, results, tol);
    for (const auto [t1, t2] : search(curve1, searched1, curve2, searched2, frame, tol.equalPoint))
        writer.add(t1, t2);
    return !results.isEmpty();
}

bool selfIntersectBySampling(const XoGeImpCurve3d* curve, const XoGeRange& range, const XoGeVector3d& direction,
                             XoGeIntersectionResults& results, const XoGeTolerance& tol) {
    XoGeImpPlanarEnt plane;
    const bool planar = curve->isPlanar(plane, tol);
    const XoGeWorkingFrame frame = planar ? frameOf(plane, direction, tol) : XoGeWorkingFrame();
    const XoGeRange searched = range.closedAt(farParameter);
    const Party party(curve, searched);

    results.clear();
    ResultWriter writer(party, party, planar, direction, results, tol);
    for (const auto [t1, t2] : findSelfMeetings(curve, searched, frame, tol.equalPoint)) {
        // On the range 0 to 10 the pair (0, 10) is the seam itself and is skipped. A crossing of 4
        // with the seam can come as (0, 4) and as (4, 10); looking up (10, 4) finds the first,
        // since 10 is also named 0.
        const bool isSeam = party.acrossSeam(t1) > t1 && party.acrossSeam(t2) < t2;
        // A crossing right at the seam turns up a second time, with the roles exchanged.
        if (!isSeam && !isMereCusp(*curve, searched, t1, t2, tol) && !writer.isKnown(t2, t1))
            writer.add(t1, t2);
    }
    return !results.isEmpty();
}

XoGeCrossing::Kind classifyCrossing(const XoGeImpPointOnCurve3d& onA, const XoGeImpPointOnCurve3d& onB,
                                    const XoGeVector3d& normal, const XoGeTolerance& tol) {
    using enum XoGeCrossing::Kind;
    const Heading a(onA);
    const Heading b(onB);
    if (a.tangent.squaredLength() == 0.0 || b.tangent.squaredLength() == 0.0)
        return Undecided;
    // With A heading along x, B along y and the normal along z, the product points along the
    // normal: B comes from A's right and leaves to its left.
    if (!a.tangent.isAlignedWith(b.tangent, tol))
        return a.tangent.crossProduct(b.tangent).dotProduct(normal) > 0.0 ? RightToLeft : LeftToRight;
    if (!a.regular || !b.regular)
        return Undecided;

    constexpr double sameCurvature = 1e-10;
    // Both bends are measured towards A's left, so they stay comparable even where B runs the
    // opposite way.
    const XoGeVector3d left = normal.normal().crossProduct(a.tangent.normal());
    // This is the signed curvature: a circle of radius 2 run at unit angular speed has derivatives
    // of length 2, which gives 2 / 4 = 0.5.
    const double bendA = onA.deriv(2).dotProduct(left) / a.tangent.squaredLength();
    const double bendB = onB.deriv(2).dotProduct(left) / b.tangent.squaredLength();
    if (std::abs(bendA - bendB) <= sameCurvature)
        return Undecided;
    // The curve that bends more to the left lies on the left, so a larger bend of A leaves B on
    // its right.
    return bendA > bendB ? TouchesRight : TouchesLeft;
}

bool hasResultAt(const XoGePoint3d& point, double t1, double t2, const XoGeIntersectionResults& results,
                 const XoGeTolerance& tol) {
    for (int index = 0; index < results.numIntersections(); ++index) {
        double known1 = 0.0;
        double known2 = 0.0;
        results.getParams(index, known1, known2);
        // The parameters have to agree as well as the point, because a curve may pass through one
        // point several times, and each passage is a result of its own.
        if (results.pointAt(index).isEqualTo(point, tol) && std::abs(known1 - t1) <= sameParameter &&
            std::abs(known2 - t2) <= sameParameter)
            return true;
    }
    return false;
}
