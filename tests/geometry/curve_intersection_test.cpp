/*
 * Tests where two curves meet, where one crosses itself, and where collinear lines or arcs of one
 * circle run together. Many tests go through intersect() or selfIntersect(), which check that each
 * reported parameter leads back to its point, so that the test itself only has to state number,
 * place or kind. Overlaps are read through overlapAt(). The later tests turn to the object that
 * keeps its curves and results between queries, and to extending curves until they join.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/curves/curve_curve_intersection.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/pair_solver.h>
#include <vistrane/geometry/curves/sampled_intersection.h>
#include <vistrane/geometry/line_impl.h>

#include <algorithm>

namespace kernel_test {
namespace {

using Line = XoGeImpLinearEnt3d;
using enum XoGeCrossing::Kind;

struct Meeting {
    Point point;
    double param1 = 0, param2 = 0;
    // Plain integers, as getKinds() fills them in. Where a pair or tuple is compared, a unary plus
    // turns the enumerator into an integer too.
    int kind1 = 0, kind2 = 0;
};

struct Overlap {
    XoGeRange range1, range2;
    Point start, end;
    bool sameDirection = false;
};

Overlap overlapAt(const XoGeIntersectionResults& results, int index) {
    Overlap o;
    results.getOverlap(index, o.range1, o.range2, o.start, o.end, o.sameDirection);
    return o;
}

/// In the order of the first curve. Checks that both curves pass through each point.
std::vector<Meeting> meetingsIn(const XoGeIntersectionResults& results, const XoGeImpCurve3d& a,
                                const XoGeImpCurve3d& b) {
    std::vector<Meeting> meetings;
    for (int index = 0; index < results.numIntersections(); ++index) {
        Meeting& m = meetings.emplace_back(results.pointAt(index));
        results.getParams(index, m.param1, m.param2);
        results.getKinds(index, m.kind1, m.kind2);
        EXPECT_THAT(a.pointAt(m.param1), IsNear(m.point, 1e-9));
        EXPECT_THAT(b.pointAt(m.param2), IsNear(m.point, 1e-9));
    }
    // Results may come in any order; sorted by the first parameter they can be compared by index.
    std::ranges::sort(meetings, {}, &Meeting::param1);
    return meetings;
}

/// Checks that the other order of the arguments finds as many.
std::vector<Meeting> intersect(const XoGeImpCurve3d& a, const XoGeImpCurve3d& b, const Vector& up = Vector::zAxis) {
    XoGeIntersectionResults results, mirrored;
    const bool found = a.intersectWith(&b, up, results, tol);
    EXPECT_EQ(found, !results.isEmpty());
    EXPECT_FALSE(results.isSwapped());
    b.intersectWith(&a, up, mirrored, tol);
    // Here b is the first curve, so the curves are handed over in that order too; otherwise each
    // parameter would be checked against the wrong one.
    EXPECT_EQ(meetingsIn(mirrored, b, a).size(), std::size_t(results.numIntersections()));
    return meetingsIn(results, a, b);
}

// An offset of 0 asks about the curve itself. It then stands for both curves, and the two
// parameters of a meeting are its two passes through the point.
std::vector<Meeting> selfIntersect(const XoGeImpCurve3d& curve) {
    XoGeIntersectionResults results;
    const bool found = curve.offsetSelfIntersections(results, Vector::zAxis, 0, tol);
    EXPECT_EQ(found, !results.isEmpty());
    return meetingsIn(results, curve, curve);
}

TEST(SampledIntersection, CrossedEllipsesMeetFourTimesInAnyPlane) {
    Random random;
    for (const XoGeMatrix3d& motion : {XoGeMatrix3d(), random.motion(), random.motion()}) {
        FormulaCurve wide = ellipse(2, 1), tall = ellipse(1, 2);
        wide.transformBy(motion);
        tall.transformBy(motion);
        const auto meetings = intersect(wide, tall, motion * Vector::zAxis);
        ASSERT_EQ(meetings.size(), 4u);
        // On the diagonal x = y the equation x²/4 + y² = 1 becomes 5x²/4 = 1, so x = 2/√5, about
        // 0.894. The other three points are its mirror images, listed counterclockwise as the
        // parameter runs.
        const double c = 2 / std::sqrt(5.0);
        const Point expected[] = {{c, c, 0}, {-c, c, 0}, {-c, -c, 0}, {c, -c, 0}};
        for (int index = 0; index < 4; ++index) {
            EXPECT_THAT(meetings[index].point, IsNear(motion * expected[index], 1e-9));
            // At (c, c) the wide ellipse runs counterclockwise into the tall one, whose inside is
            // on its left, so it passes from right to left. At the next point it leaves again.
            EXPECT_EQ(meetings[index].kind1, index % 2 ? LeftToRight : RightToLeft);
            EXPECT_EQ(meetings[index].kind2, index % 2 ? RightToLeft : LeftToRight);
        }
    }
}

TEST(SampledIntersection, RandomCirclesMeetAsTheirDistanceSays) {
    Random random;
    for (int round = 0; round < 15; ++round) {
        const Point center(random.real(-2, 2), random.real(-2, 2), 0);
        const double radius = random.real(0.2, 2), distance = center.distanceTo({});
        // Two circles cross when the distance of their centers lies between the difference and the
        // sum of the radii. With radius 0.5 that is between 0.5 and 1.5, so a distance of 1 gives
        // two meetings and a distance of 1.8 none.
        const bool cross = std::abs(radius - 1) < distance && distance < radius + 1;
        EXPECT_EQ(intersect(ellipse(1, 1), ellipse(radius, radius, center)).size(), cross ? 2u : 0u);
    }
}

TEST(SampledIntersection, ATangencyCountsOnceAlsoAtTheSeam) {
    // At angle 0 the contact lies where the circle both starts and ends, and could be found once
    // from either side.
    for (const double angle : {0.0, pi / 2, 1.0}) {
        const Vector outward(std::cos(angle), std::sin(angle), 0);
        const FormulaCurve circle = ellipse(2, 2);
        const auto inner = intersect(circle, ellipse(1, 1, Point::origin + outward));
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_THAT(inner[0].point, IsNear(outward * 2, 1e-9));
        // The kind tells on which side of the other curve this one stays. The large circle is
        // outside the small one, hence to its right, and the small one is inside the large, to its
        // left.
        EXPECT_EQ(std::pair(inner[0].kind1, inner[0].kind2), std::pair(+TouchesRight, +TouchesLeft));

        // The cross product points along the circle's own counterclockwise course, so the circle
        // lies to the left of this line.
        const Line tangent(Point::origin + outward * 2, Vector::zAxis.crossProduct(outward), false, false);
        const auto outer = intersect(circle, tangent);
        ASSERT_EQ(outer.size(), 1u);
        EXPECT_EQ(std::pair(outer[0].kind1, outer[0].kind2), std::pair(+TouchesLeft, +TouchesRight));
    }
}

TEST(SampledIntersection, TangentsOfEllipsesTouchRatherThanCross) {
    Random random;
    for (int round = 0; round < 25; ++round) {
        const FormulaCurve oval = ellipse(random.real(1, 3), random.real(1, 3));
        const XoGeImpPointOnCurve3d contact(&oval, random.real(0, 2 * pi));
        // The line runs the way the oval does at the contact, which keeps the whole oval on its
        // left.
        const auto meetings = intersect(oval, Line(contact.point3d(), contact.deriv(1), false, false));
        ASSERT_EQ(meetings.size(), 1u);
        EXPECT_EQ(meetings[0].kind1, TouchesLeft);
    }
}

TEST(SampledIntersection, FindsBothCrossingsOfAGrazingCurve) {
    // The line passes 0.0001 inside the circle and cuts a chord of about 0.028. The two circles
    // overlap by as little and cross about 0.02 apart, close enough to be taken for one tangency.
    const Vector outward(std::cos(1.1), std::sin(1.1), 0);
    const FormulaCurve circle = ellipse(1, 1);
    EXPECT_EQ(intersect(circle, Line(Point::origin + outward * 0.9999, outward.orthogonalUnit(), false, false)).size(),
              2u);
    EXPECT_EQ(intersect(circle, ellipse(1, 1, Point::origin + outward * 1.9999)).size(), 2u);
}

TEST(SampledIntersection, LinesRaysAndSegmentsMeetACubicWhereTheyReach) {
    // The curve is y = x³ - x and crosses the x axis at -1, 0 and 1. The ray to the left from 0.5
    // reaches two of these, the segment from 0.5 to 1 only its own end point.
    const FormulaCurve wiggle = cubic({}, {1, -1, 0}, {}, Vector::yAxis, -2, 2);
    // Starts far away with a tiny direction, so the meetings lie near parameter -500000: the
    // search must not depend on how a line is parametrized.
    EXPECT_EQ(intersect(wiggle, Line(Point(500, 0, 0), Vector(1e-3, 0, 0), false, false)).size(), 3u);
    EXPECT_EQ(intersect(wiggle, Line(Point(0.5, 0, 0), -Vector::xAxis, true, false)).size(), 2u);
    EXPECT_EQ(intersect(wiggle, Line(Point(0.5, 0, 0), Point(1, 0, 0), true, true)).size(), 1u);
    EXPECT_EQ(intersect(wiggle, Line(Point(50, 0, 0), Vector::xAxis, true, false)).size(), 0u);
}

TEST(SampledIntersection, CurvesInSpaceMeetUnclassified) {
    Random random;
    for (int round = 0; round < 5; ++round) {
        const FormulaCurve a = randomCubic(random);
        FormulaCurve b = randomCubic(random);
        EXPECT_TRUE(intersect(a, b).empty());
        // Shifts b so that its point at -0.6 falls on a's point at 0.3, which makes a single known
        // meeting.
        b.translateBy(a.pointAt(0.3) - b.pointAt(-0.6));
        const auto meetings = intersect(a, b);
        ASSERT_EQ(meetings.size(), 1u);
        EXPECT_NEAR(meetings[0].param1, 0.3, 1e-8);
        // The curves share no plane, so there are no sides to pass between.
        EXPECT_EQ(meetings[0].kind1, Unclassified);
    }
}

TEST(SampledIntersection, EndsAtACorner) {
    // The curve y = |x| with its first derivative, which jumps at 0; higher orders are zero. The
    // level line at 0.5 meets it at x = -0.5 and 0.5, the x axis only at the corner.
    const auto vee = [](double t, int order) {
        return order == 0 ? Vector(t, std::abs(t), 0) : order == 1 ? Vector(1, t < 0 ? -1 : 1, 0) : Vector();
    };
    const FormulaCurve corner(vee, -1, 2);
    EXPECT_EQ(intersect(corner, Line(Point(-1, 0.5, 0), Point(1, 0.5, 0), true, true)).size(), 2u);
    EXPECT_EQ(intersect(corner, Line()).size(), 1u);
    EXPECT_TRUE(selfIntersect(corner).empty());
}

TEST(PairSolver, GoesDownhillToAMeetingOrAdmitsThatThereIsNone) {
    const FormulaCurve circle = ellipse(1, 1);
    // At height 0.5 the circle is met where sin t = 0.5, at pi/6. At 1.5 it is never met, and
    // within the range from 0 to 1 the circle comes closest at the upper end, so the parameter
    // stops at 1.
    for (const double height : {0.5, 1.5}) {
        const Line level(Point(0, height, 0), Vector::xAxis, false, false);
        XoGeImpPointOnCurve3d onCircle(&circle), onLevel(&level);
        XoGeParamPair params{0.1, 1.9};
        const bool met = XoGePairSolver(onCircle, onLevel, 2, {0, 1}, {0, 2}, 1e-6).minimizePairDistance(params);
        EXPECT_EQ(met, height < 1);
        EXPECT_NEAR(params[0], met ? pi / 6 : 1, 1e-5);
    }
}

TEST(SelfIntersection, AFigureEightCrossesOnceAndASeamDoesNotCount) {
    // The phase moves the point at which the curve starts, and the crossing must be found wherever
    // it then falls in the interval.
    for (const double phase : {-1.0, -pi / 2, 0.0}) {
        const auto meetings = selfIntersect(figureEight(phase));
        ASSERT_EQ(meetings.size(), 1u);
        EXPECT_NEAR(meetings[0].param2 - meetings[0].param1, pi, 1e-9);
        // Which pass comes first depends on the phase, so only the sum is compared: one pass goes
        // left to right, the other right to left.
        EXPECT_EQ(meetings[0].kind1 + meetings[0].kind2, LeftToRight + RightToLeft);
    }
    EXPECT_TRUE(selfIntersect(ellipse(2, 1)).empty());
    // This is (1 - t²)(1, t), which is at the origin for t = -1 and t = 1. Start and end meet
    // there, but that is closure and not a crossing.
    EXPECT_TRUE(selfIntersect(cubic({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, -1, 1)).empty())
        << "closed at a corner";
    // The curve (t², t³) comes to a halt at t = 0 and turns back, without passing through any
    // point twice.
    EXPECT_TRUE(selfIntersect(cubic({}, {}, Vector::xAxis, Vector::yAxis, -1, 1)).empty()) << "a cusp";
}

TEST(SelfIntersection, ADeepOffsetOfAnEllipseCrossesItselfTwice) {
    const FormulaCurve oval = ellipse(2, 1);
    XoGeIntersectionResults results;
    // The tightest curvature radius of this ellipse is 1²/2 = 0.5. An offset of 0.3 stays below it
    // and keeps free of itself, while 0.8 folds over.
    EXPECT_FALSE(oval.offsetSelfIntersections(results, Vector::zAxis, 0.3, tol));
    ASSERT_TRUE(oval.offsetSelfIntersections(results, Vector::zAxis, 0.8, tol));
    ASSERT_EQ(results.numIntersections(), 2);
    // By symmetry the crossings lie on the x axis, where normals of length 0.8 from above and
    // below end together: x² = 3(1 - 0.64) = 1.08, so x is about 1.039. The second crossing is the
    // first mirrored at the origin.
    EXPECT_NEAR(std::abs(results.pointAt(0).x), std::sqrt(3 * (1 - 0.64)), 1e-9);
    EXPECT_EQ(results.pointAt(1), Point::origin - results.pointAt(0).toVector());
}

/// The part of the x axis that a range covers, run through either way at a speed of 3.
Line onXAxis(const XoGeRange& xs, bool backwards) {
    // Here x = 0.1 + 3t, so the bound x = 1 becomes t = 0.3. With the offset and the speed a
    // mix-up of parameters and places cannot go unnoticed.
    Line line(Point(0.1, 0, 0), Vector(3, 0, 0), false, false);
    XoGeRange range;
    if (xs.hasLowerBound())
        range.setLower((xs.lower() - 0.1) / 3);
    if (xs.hasUpperBound())
        range.setUpper((xs.upper() - 0.1) / 3);
    line.setInterval(range, true);
    if (backwards)
        line.reverseDirection();
    return line;
}

// The way back from onXAxis(): the x values that a range of the line's parameters covers. The line
// is taken by value because it is cut and perhaps turned here. Turning a backwards line makes its
// lower end the one with the smaller x.
XoGeRange xsOf(Line line, const XoGeRange& range) {
    line.setInterval(range, true);
    if (line.vector().x < 0)
        line.reverseDirection();
    XoGeRange xs;
    if (line.interval().hasLowerBound())
        xs.setLower(line.pointAtLower().x);
    if (line.interval().hasUpperBound())
        xs.setUpper(line.pointAtUpper().x);
    return xs;
}

TEST(Overlap, OfCollinearEntitiesIsTheCommonPartOfTheirIntervals) {
    // One unbounded range, eight bounded on one side and six on both make 15, and with every pair
    // in four combinations of directions 900 cases.
    std::vector<XoGeRange> extents{XoGeRange()};
    for (int from = 0; from < 4; ++from) {
        extents.push_back(XoGeRange().setLower(from));
        extents.push_back(XoGeRange().setUpper(from));
        for (int to = from + 1; to < 4; ++to)
            extents.emplace_back(from, to);
    }
    for (const XoGeRange& xsA : extents) {
        for (const XoGeRange& xsB : extents) {
            for (int senses = 0; senses < 4; ++senses) {
                SCOPED_TRACE(testing::PrintToString(std::tuple(xsA, xsB, senses)));
                const Line a = onXAxis(xsA, senses & 1), b = onXAxis(xsB, senses & 2);
                XoGeIntersectionResults results;
                XoGeRange common;
                // True also when the ranges only touch. Then [0, 1] and [1, 2] have a common part
                // of zero width and must give one meeting, while [0, 2] and [1, 3] must give one
                // overlap.
                const bool meet = xsA.commonPart(xsB, common);
                ASSERT_EQ(a.intersectWith(&b, Vector::zAxis, results, tol), meet);
                ASSERT_EQ(meetingsIn(results, a, b).size(), meet && common.isZeroWidth());
                ASSERT_EQ(results.numOverlaps(), meet && !common.isZeroWidth());
                if (results.numOverlaps() == 0)
                    continue;
                const Overlap overlap = overlapAt(results, 0);
                EXPECT_EQ(xsOf(a, overlap.range1), common);
                EXPECT_EQ(xsOf(b, overlap.range2), common);
                // Bit 0 turns a and bit 1 turns b, so the directions agree for 0 and 3, the
                // multiples of 3.
                EXPECT_EQ(overlap.sameDirection, senses % 3 == 0);
                // An end without a bound has no point and is reported as the default one.
                EXPECT_EQ(overlap.start, overlap.range1.hasLowerBound() ? a.pointAt(overlap.range1.lower()) : Point());
                EXPECT_EQ(overlap.end, overlap.range1.hasUpperBound() ? a.pointAt(overlap.range1.upper()) : Point());
            }
        }
    }
}

TEST(Overlap, OfArcsOfOneCircleCoversTheSectorsThatBothHold) {
    constexpr int sectors = 5;
    constexpr double sector = 2 * pi / sectors;
    const auto arc = [](int first, int count, bool backwards) {
        XoGeImpEllipArc3d result({}, Vector::xAxis, Vector::yAxis, 1, 1, first * sector, (first + count) * sector);
        if (backwards)
            result.reverseDirection();
        return result;
    };
    for (int countA = 1; countA <= sectors; ++countA) {
        for (int code = 0; code < sectors * sectors * 2; ++code) {
            // Code 32 gives a first sector of 32 % 5 = 2 and a count of 6 % 5 + 1 = 2, and being
            // at least 25 it runs backwards.
            const int firstB = code % sectors, countB = code / sectors % sectors + 1;
            const bool backwards = code >= sectors * sectors;
            SCOPED_TRACE(testing::PrintToString(std::tuple(countA, firstB, countB, backwards)));
            // Both tests are also asked about index -1, the sector before the first. The added
            // multiples of 5 keep the remainder from going negative.
            const auto inA = [&](int index) { return (index + sectors) % sectors < countA; };
            const auto inB = [&](int index) { return (index - firstB + 2 * sectors) % sectors < countB; };
            int shared = 0, touching = 0;
            for (int index = 0; index < sectors; ++index) {
                shared += inA(index) && inB(index);
                // Looks at the border between a sector and the one before it. The arcs touch there
                // when both have an end on it and lie on opposite sides. If a has sectors 0 and 1
                // and b has sector 2, that holds at the border before 2 only.
                touching += inA(index) != inA(index - 1) && inB(index) != inB(index - 1) && inA(index) != inB(index);
            }

            const XoGeImpEllipArc3d a = arc(0, countA, false), b = arc(firstB, countB, backwards);
            XoGeIntersectionResults results;
            XoGeImpCurve3d::intersectCurves(&a, &b, results, tol);
            EXPECT_EQ(int(meetingsIn(results, a, b).size()), touching);
            double covered = 0;
            for (int index = 0; index < results.numOverlaps(); ++index) {
                const Overlap overlap = overlapAt(results, index);
                covered += overlap.range1.length();
                EXPECT_GT(overlap.range1.length(), 0);
                EXPECT_NEAR(overlap.range1.length(), overlap.range2.length(), 1e-9);
                // The middle stays the same when a range is run through backwards, so this holds
                // for either direction of b.
                EXPECT_EQ(a.pointAt(overlap.range1.middle()), b.pointAt(overlap.range2.middle()));
                EXPECT_EQ(overlap.start, a.pointAt(overlap.range1.lower()));
                EXPECT_EQ(overlap.end, a.pointAt(overlap.range1.upper()));
            }
            // Two arcs can run together in two separate stretches, so the lengths are added up
            // before they are compared.
            EXPECT_NEAR(covered, shared * sector, 1e-9);
        }
    }
}

TEST(IntersectionResults, ReadInTheCallersOrderWhoeverWrote) {
    XoGeIntersectionResults results;
    {
        // While this lives, results are written with the curves exchanged. It has to end before
        // the reads below, which then see the second values written as the first.
        const XoGeScopedSwap swap(results);
        results.addOverlap({0, 1}, {5, 6}, {1, 0, 0}, {2, 0, 0}, false);
        results.addIntersection({3, 0, 0}, 7, 8, LeftToRight, RightToLeft, 0);
    }
    Meeting meeting;
    results.getParams(0, meeting.param1, meeting.param2);
    results.getKinds(0, meeting.kind1, meeting.kind2);
    EXPECT_EQ(std::pair(meeting.param1, meeting.kind1), std::pair(8.0, +RightToLeft));
    EXPECT_EQ(overlapAt(results, 0).range1, XoGeRange(5, 6));
    // The overlap was written as running in opposite directions. Start and end follow the caller's
    // first curve, so here they change places.
    EXPECT_EQ(overlapAt(results, 0).start, Point(2, 0, 0));
}

TEST(CurveCurveIntersection, FollowsItsCurvesAndLeavesTheirIntervalsAlone) {
    FormulaCurve circle = ellipse(1, 1);
    Line line;
    XoGeImpCurveCurveInt3d intersection;
    // The circle meets the x axis at 0 and pi. The range from 1 to 5 leaves only pi, without
    // narrowing the circle's own interval.
    intersection.set(&circle, &line, {1, 5}, {}, {}, tol);
    ASSERT_EQ(intersection.numIntersections(), 1);
    EXPECT_EQ(intersection.pointAt(0), Point(-1, 0, 0));
    EXPECT_EQ(circle.interval(), XoGeRange(0, 2 * pi));
    // Once the meetings are known, isOn() has to answer from them without evaluating the curve
    // again.
    circle.evaluations = 0;
    EXPECT_TRUE(intersection.isOn({-1, 0, 0}, tol));
    EXPECT_EQ(circle.evaluations, 0);

    line.translateBy({0, 3, 0});
    EXPECT_EQ(intersection.numIntersections(), 0);
    // Crosses the circle where cos t = -0.1, at about 1.67 and 4.61. Both are inside the range
    // from 1 to 5, which still applies after the line has changed.
    line.set(Point(-0.1, 0, 0), Vector::yAxis, false, false);
    EXPECT_EQ(intersection.numIntersections(), 2);

    const FormulaCurve eight = figureEight(-1);
    intersection.set(&eight, &eight, {}, tol);
    EXPECT_EQ(intersection.numIntersections(), 1);
    // Each range holds one of the two passes through the crossing, so the curve is intersected
    // with itself as if it were two.
    intersection.set(&eight, &eight, {0, 2}, {3, 5}, {}, tol);
    EXPECT_EQ(intersection.numIntersections(), 1);
}

TEST(CurveCurveIntersection, CopiesAndTransformsCarryOverlaps) {
    const Line a = onXAxis({0, 2}, false), b = onXAxis({1, 3}, false);
    XoGeImpCurveCurveInt3d intersection;
    intersection.set(&a, &b, Vector::zAxis, tol);
    XoGeImpCurveCurveInt3d moved = intersection;
    EXPECT_TRUE(moved.isEqualTo(&intersection, tol));
    moved.translateBy({0, 1, 0});
    ASSERT_EQ(moved.numOverlaps(), 1);
    EXPECT_EQ(overlapAt(moved.results(), 0).start, Point(1, 1, 0));
    // The overlap runs from x = 1 to 2. The point at 0.5 lies on a but not on b.
    EXPECT_TRUE(intersection.isOn({1.5, 0, 0}, tol));
    EXPECT_FALSE(intersection.isOn({0.5, 0, 0}, tol));
}

TEST(CurveCurveIntersection, HandsItsResultsOverInArraysAndTakesThemBack) {
    const Line xAxis, yAxis(Point(2, -3, 0), Vector::yAxis, false, false);
    XoGeImpCurveCurveInt3d intersection;
    intersection.set(&xAxis, &yAxis, {}, tol);
    XoGePoint3dArray points;
    XoGeDoubleArray params1, params2, thirds;
    XoGeIntArray kinds1, kinds2;
    intersection.getIntersections(points, params1, params2, kinds1, kinds2, thirds);
    ASSERT_THAT(points, testing::ElementsAre(Point(2, 0, 0)));
    // The second line starts at y = -3, so it reaches the x axis at parameter 3.
    EXPECT_EQ(std::tuple(params1[0], params2[0], kinds1[0], kinds2[0], thirds[0]),
              std::tuple(2.0, 3.0, +LeftToRight, +RightToLeft, tol.equalPoint));

    // A point off both curves shows that the arrays are taken as given and nothing is computed
    // from the curves.
    points[0].z = 1;
    intersection.setIntersections(points, params1, params2, kinds1, kinds2, thirds);
    EXPECT_EQ(intersection.pointAt(0), Point(2, 0, 1));
    intersection.setDirection(-Vector::zAxis);
    // Seen from below, left and right are exchanged. meetingsIn() would also reject the point with
    // z = 1 that was set above, so the meetings must have been found anew.
    EXPECT_EQ(meetingsIn(intersection.results(), xAxis, yAxis).at(0).kind1, RightToLeft);
}

TEST(CurveCurveIntersection, TheDeathOfAFormerCurveDoesNotTouchItsNewOnes) {
    const Line xAxis, yAxis(Point(), Vector::yAxis, false, false);
    auto first = std::make_unique<Line>(xAxis), second = std::make_unique<Line>(yAxis);
    XoGeImpCurveCurveInt3d intersection;
    intersection.set(first.get(), second.get(), Vector::zAxis, tol);
    first.reset();
    // A curve that dies while in use takes the results with it.
    EXPECT_EQ(intersection.numIntersections(), 0);
    intersection.set(&xAxis, &yAxis, Vector::zAxis, tol);
    // This curve was replaced by the set() above, so its end must no longer clear anything.
    second.reset();
    EXPECT_EQ(intersection.numIntersections(), 1);
}

TEST(JoinAtIntersection, ExtendsCurvesThatStopShortOfEachOther) {
    Line a(Point(0, 0, 0), Point(1, 0, 0), true, true), b(Point(2, 1, 0), Point(2, 2, 0), true, true);
    // The 1 picks the upper end of a and the 0 the lower end of b. The lines meet at (2, 0), so a
    // grows to parameter 2 and b back to -1.
    ASSERT_TRUE(XoGeImpCurve3d::joinAtIntersection(&a, &b, 1, 0, Vector::zAxis, tol));
    EXPECT_EQ(a.interval(), XoGeRange(0, 2));
    EXPECT_EQ(b.interval(), XoGeRange(-1, 1));
    Line crossing(Point(1, -1, 0), Point(1, 1, 0), true, true);
    EXPECT_FALSE(XoGeImpCurve3d::joinAtIntersection(&a, &crossing, 2, 0, Vector::zAxis, tol));
    // A refused join leaves the interval as it was.
    EXPECT_EQ(a.interval(), XoGeRange(0, 2));

    XoGeImpEllipArc3d arc({}, Vector::xAxis, Vector::yAxis, 1, 1, 0, 1);
    Line down(Point(0, -2, 0), Point(0, -3, 0), true, true);
    // The line x = 0 meets the full circle at (0, 1) and (0, -1). The arc reaches the first by
    // growing from 1 to pi/2, so that one is taken, although the line has to go back past the
    // other.
    ASSERT_TRUE(XoGeImpCurve3d::joinAtIntersection(&arc, &down, 1, 0, Vector::zAxis, tol));
    EXPECT_EQ(arc.pointAtUpper(), Point(0, 1, 0));
    EXPECT_EQ(down.pointAtLower(), Point(0, 1, 0));
}

} // namespace
} // namespace kernel_test
