/*
 * Checks the closed forms of straight lines, whether bounded at both ends, at one or at none:
 * closest points, reversal, splitting, projection, offsets and crossings. Most expected values
 * follow from small coordinates and are compared exactly; the closest points of random segments
 * are compared with dense samples. Results handed out as raw pointers are taken over by an owner,
 * often right where they are checked.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/line.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

namespace kernel_test {
namespace {

using Line = XoGeImpLinearEnt3d;

// The parameter runs from 0 at the first point to 1 at the second, so the derivative is the whole
// vector between them.
Line segment(const Point& from, const Point& to) {
    return {from, to, true, true};
}

TEST(Line, ClampsClosestPointsButNotParameters) {
    // The point (5, 1, 0) projects to x = 5, which is parameter 5 / 2 = 2.5. The closest bound
    // point is clamped to the end at 1, while footOfNormal fails because the true foot lies
    // outside.
    const Line line = segment({0, 0, 0}, {2, 0, 0});
    XoGeImpPointOnCurve3d onLine;
    line.closestBoundPointTo(Point(5, 1, 0), onLine, tol);
    EXPECT_EQ(onLine.parameter(), 1);
    EXPECT_EQ(line.parameterOf({5, 1, 0}, tol), 2.5);
    EXPECT_FALSE(line.footOfNormal({5, 1, 0}, onLine, tol));
    EXPECT_TRUE(line.footOfNormal({1, 3, 0}, onLine, tol));
    EXPECT_EQ(onLine.parameter(), 0.5);
    EXPECT_TRUE(line.isInRange(1 + 1e-11, tol));
    EXPECT_FALSE(line.isInRange(1 + 1e-9, tol));
    // Three quarters of a segment of length 2 give 1.5, positive although the parameters fall.
    EXPECT_EQ(line.length(1, 0.25, 0), 1.5);
    EXPECT_EQ(line.parameterAtLength(1, 0.5, false, 0), 0.75);
    // Sliding from (0, 1, 1) by half of the direction (1, -2, 0) reaches y = 0 at x = 0.5. The
    // height of 1 remains, so the two only come closest and do not meet.
    EXPECT_EQ(line.closestPointAlong(Point(0, 1, 1), {1, -2, 0}, tol), Point(0.5, 0, 0));

    XoGeVector3dArray derivatives;
    line.pointAt(0.5, 5, derivatives);
    EXPECT_THAT(derivatives, testing::ElementsAre(Vector(2, 0, 0), Vector(), Vector(), Vector(), Vector()));
}

TEST(Line, ReversingAndSplittingKeepThePoints) {
    for (const XoGeRange& range : {XoGeRange(-1, 3), XoGeRange().setLower(-1), XoGeRange().setUpper(3), XoGeRange()}) {
        Line line(Point::origin, Vector::xAxis, range.hasLowerBound(), range.hasUpperBound());
        line.setInterval(range, true);
        Line reversed = line;
        reversed.reverseDirection();
        EXPECT_EQ(reversed.direction(), -Vector::xAxis);

        XoGeImpCurve3d *first = nullptr, *second = nullptr;
        line.splitAtParameter(1, first, second);
        const XoGeOwned<XoGeImpCurve3d> before(first), after(second);
        // The first piece must keep the direction of the line, even where it has no lower bound.
        EXPECT_GT(XoGeImpPointOnCurve3d(first).deriv(1).x, 0);
        for (double x = -3; x <= 5; x += 0.5) {
            EXPECT_EQ(reversed.isOn({x, 0, 0}, tol), range.contains(x));
            EXPECT_EQ(before->isOn({x, 0, 0}, tol), range.contains(x) && x <= 1);
            EXPECT_EQ(after->isOn({x, 0, 0}, tol), range.contains(x) && x >= 1);
        }
        // Where -1 is the lower bound, nothing lies before it and no pieces are made. Without a
        // lower bound it is an inner point, and both pieces exist.
        line.splitAtParameter(-1, first, second);
        EXPECT_EQ(XoGeOwned<XoGeImpCurve3d>(first) == nullptr, range.hasLowerBound());
        EXPECT_EQ(XoGeOwned<XoGeImpCurve3d>(second) == nullptr, range.hasLowerBound());
    }
}

TEST(Line, ProjectionKeepsParametersAndInterval) {
    // The line is at (t, 0, 1 + t). Sliding along (0, 1, -1) down to z = 0 gives (t, 1 + t, 0),
    // which is (2, 3, 0) at t = 2 and (5, 6, 0) at t = 5.
    Line line = segment({0, 0, 1}, {1, 0, 2});
    line.setInterval({2, 5}, true);
    const XoGeImpPlanarEnt ground;
    const XoGeOwned<XoGeImpEntity3d> image(line.project(&ground, {0, 1, -1}, tol));
    EXPECT_THAT(denseSamples(static_cast<Line&>(*image), 1), testing::ElementsAre(Point(2, 3, 0), Point(5, 6, 0)));

    // This direction is the line's own, so the whole line lands on the single point (-1, 0, 0).
    const XoGeOwned<XoGeImpEntity3d> endOn(line.project(&ground, {1, 0, 1}, tol));
    EXPECT_EQ(endOn->type(true), XoGeEntityType::Position3d);
    EXPECT_TRUE(endOn->isOn({-1, 0, 0}, tol));
}

TEST(Line, OffsetLiesToTheLeftAndKnowsItsBase) {
    const Line line = segment({0, 0, 0}, {2, 0, 0});
    // Only the direction of the normal counts: its length of 9 does not scale the offset of 3.
    const XoGeOwned<XoGeImpEntity3d> offset(line.offsetCurve(3, {0, 0, 9}, nullptr, nullptr, 0, tol));
    EXPECT_TRUE(offset->isEqualTo(&static_cast<const Line&>(segment({0, 3, 0}, {2, 3, 0})), tol));
    EXPECT_EQ(static_cast<Line&>(*offset).offsetBaseCurve(), &line);
    EXPECT_EQ(line.offsetBaseCurve(), nullptr);
}

TEST(Line, WhatIsMadeFromAFlatLineStaysFlat) {
    XoGeLine2d handle({1, 2}, {0, 0});
    Line& line = *handle.implementation();
    EXPECT_EQ(line.type(true), XoGeEntityType::Line2d);
    XoGeImpEntity3d* collapsed = nullptr;
    ASSERT_TRUE(line.isDegenerate(collapsed, tol));
    EXPECT_EQ(XoGeOwned<XoGeImpEntity3d>(collapsed)->typeCode(), -4);

    // The line needs a direction again before it can be split.
    line.set(Point(1, 2, 0), Vector::yAxis, false, false);
    XoGeImpCurve3d *first = nullptr, *second = nullptr;
    line.splitAtParameter(0, first, second);
    const XoGeOwned<XoGeImpCurve3d> before(first), after(second);
    // The codes of the flat results are negative; lifting a piece makes its code positive.
    EXPECT_EQ(before->typeCode(), -26);
    after->liftTo3d(nullptr);
    EXPECT_EQ(after->typeCode(), 27);
}

TEST(Line, ClosestPointsOfSegmentsBeatBruteForceAtAnyScale) {
    Random random;
    for (int round = 0; round < 60; ++round) {
        // Odd rounds use coordinates up to 5 and even rounds up to 1e-4, so a fixed threshold on
        // lengths would show. In every third round b runs antiparallel to a at half its length,
        // the case where the equations for the closest pair become singular.
        const double reach = round % 2 ? 5.0 : 1e-4;
        const Line a = segment(random.point(reach), random.point(reach));
        const Line b(random.point(reach), round % 3 ? random.vector(reach) : a.vector() * -0.5, true, true);
        Point onB, onA;
        const double distance = a.closestPointTo(&b, onB, tol).distanceTo(onB);
        EXPECT_LE(distance, leastDistance(denseSamples(a, 40), denseSamples(b, 40)) + 1e-14);
        EXPECT_NEAR(b.closestPointTo(&a, onA, tol).distanceTo(onA), distance, 1e-12);
        EXPECT_TRUE(a.isOn(onA, tol) && b.isOn(onB, tol));
    }
    // The default line is the x axis, so the distance is the hypotenuse of 3 and 4. The line
    // without a direction below acts as the point (7, 3, 4) and gives the same 5.
    const Line parallel(Point(7, 3, 4), Vector::xAxis, false, false);
    EXPECT_EQ(Line().distanceTo(&parallel, tol), 5);

    const Line collapsed(Point(7, 3, 4), Vector(), false, false), ray(true, false);
    EXPECT_EQ(collapsed.distanceTo(&ray, tol), 5);
    EXPECT_EQ(ray.distanceTo(&collapsed, tol), 5);
}

TEST(Line, CrossesOthersOnlyWhereBothReach) {
    const Line across = segment({1, -1, 0}, {1, 3, 0});
    XoGeIntersectionResults results;
    ASSERT_TRUE(Line().intersectWith(&across, Vector::zAxis, results, tol));
    double onAxis = 0, onAcross = 0;
    int axisKind = 0, acrossKind = 0;
    results.getParams(0, onAxis, onAcross);
    results.getKinds(0, axisKind, acrossKind);
    // The segment climbs from y = -1 to 3 and meets the axis a quarter of the way up, at x = 1.
    // Seen from above it passes from the right of the axis to the left, and the axis passes it the
    // other way round.
    EXPECT_EQ(std::pair(onAxis, onAcross), std::pair(1.0, 0.25));
    EXPECT_EQ(acrossKind, XoGeCrossing::RightToLeft);
    EXPECT_EQ(axisKind, XoGeCrossing::LeftToRight);

    Point point;
    EXPECT_FALSE(Line().intersectWith(segment({1, 1, 0}, {1, 3, 0}), point, tol)) << "stops short";
    EXPECT_FALSE(Line().intersectWith(segment({1, -1, 1}, {1, 3, 1}), point, tol)) << "skew";
    EXPECT_FALSE(Line().intersectWith(segment({1, 1, 0}, {1, 1, 0}), point, tol)) << "a point beside it";
    // Both segments lie on the same line, where a crossing is usually not unique, but they share
    // just the end at y = 3.
    EXPECT_TRUE(across.intersectWith(segment({1, 5, 0}, {1, 3, 0}), point, tol)) << "end to end";
    EXPECT_EQ(point, Point(1, 3, 0));
}

} // namespace
} // namespace kernel_test
