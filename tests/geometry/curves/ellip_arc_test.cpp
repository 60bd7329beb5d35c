/*
 * Checks the elliptical arc class against closed forms, hand-worked points and slower sampling
 * routines. Arcs come from the ellipse and circle helpers or from the class's own constructors,
 * and no state passes from one test to the next. In its own axes an ellipse with radii a and b has
 * the point (a cos t, b sin t) at parameter t, and the interval says which part of it exists. Raw
 * entities handed back by the geometry code go through adopt, which takes them over. The intersect
 * and crossingsOf helpers turn results into lists that can be compared entry by entry.
 */
#include <tests/geometry/curves/shapes.h>
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/sampled_intersection.h>

namespace {

using namespace shapes;
using namespace XoGeCrossing;
using Arc = XoGeImpEllipArc3d;

// Only the directions of the given axes count, not their lengths 3 and 5. The radius -2 becomes 2
// by turning the major axis round, which puts angle 0 at (-2, 0, 0). The end angle -1 lies below
// the start 1 and is raised by one turn to 2 pi - 1.
TEST(EllipArc, ConstructionNormalisesAxesRadiiAndInterval) {
    const Arc arc({}, {3, 0, 0}, {0, 5, 0}, -2, 1, 1, -1);
    EXPECT_EQ(arc.pointAt(0), Point(-2, 0, 0));
    EXPECT_EQ(arc.majorRadius(), 2);
    EXPECT_EQ(arc.interval(), XoGeRange(1, 2 * pi - 1));
    EXPECT_FALSE(arc.isClosed(tol));

    XoGeRange extended;
    arc.getInterval(extended, true, true);
    EXPECT_EQ(extended, XoGeRange(-1, 2 * pi - 1));
    double period = 0;
    EXPECT_FALSE(arc.isPeriodic(period, false));
    EXPECT_TRUE(Arc().isPeriodic(period, false));
    EXPECT_EQ(period, 2 * pi);
}

TEST(EllipArc, HugeAndInfiniteAnglesDoNotHang) {
    Arc arc;
    EXPECT_NEAR(arc.pointAt(1e300).distanceTo({}), 1.0, 1e-12);
    EXPECT_TRUE(std::isnan(arc.pointAt(INFINITY).x));
    EXPECT_FALSE(arc.isInRange(-INFINITY, tol));
    // Adding single turns to -1e300 would never lift it above the start, so the end has to be
    // reduced into the turn after 1 directly.
    arc.setSweepAngles(1, -1e300, true);
    EXPECT_TRUE(XoGeRange(1, 1 + 2 * pi).contains(arc.interval().upper()));
}

// The interval [1, 2] leaves a gap up to 1 + 2 pi, about 7.28, with its middle near 4.64. The
// angle 3.5 is nearer to the end 2 and stays; 5.5 is nearer to the start one turn on and comes
// back as 5.5 - 2 pi, about -0.78.
TEST(EllipArc, ParametersWrapToTheNearerEnd) {
    const auto arc = ellipse({}, 2, 1, 1, 2);
    double param = 0;
    EXPECT_NEAR(arc->parameterOf(arc->pointAt(3.5), tol), 3.5, 1e-12);
    EXPECT_NEAR(arc->parameterOf(arc->pointAt(5.5), tol), 5.5 - 2 * pi, 1e-12);
    EXPECT_EQ(arc->parameterOf({0, 0, 3}, tol), 0);
    EXPECT_TRUE(arc->isInRange(1.5 + 4 * pi, tol));
    EXPECT_TRUE(arc->isOn(arc->pointAt(1.5), param, tol));
    EXPECT_NEAR(param, 1.5, 1e-12);
    EXPECT_FALSE(arc->isOn(arc->pointAt(3), tol));
    // This point has the angle pi / 2, about 1.57, which lies in [1, 2]. isOn refuses it for its
    // distance, while isWithinBounds accepts it on the angle alone.
    EXPECT_FALSE(arc->isOn({0, 5, 0}, tol));
    EXPECT_TRUE(arc->isWithinBounds({0, 5, 0}, tol));
}

TEST(EllipArc, MeasuresMatchClosedForms) {
    EXPECT_NEAR(wholeLength(*ellipse({}, 2, 1)), 9.688448220547675, 1e-11);
    EXPECT_DOUBLE_EQ(Arc().length(0, 2 * pi, 0), 2 * pi);
    EXPECT_DOUBLE_EQ(Arc().length(1, 0, 0), 2 * pi - 1);
    double area = 0;
    EXPECT_TRUE(ellipse({}, 2, 1)->area(0, pi, area, tol));
    EXPECT_DOUBLE_EQ(area, pi);
    // A range one rounding step longer than a turn still counts as a turn, whereas 7 clearly
    // exceeds 2 pi and gives no area.
    EXPECT_TRUE(Arc().area(1, std::nextafter(1 + 2 * pi, 8), area, tol));
    EXPECT_FALSE(Arc().area(0, 7, area, tol));
}

TEST(EllipArc, SamplingStepsFollowTheLargerRadiusAndAreCapped) {
    const auto countOf = [](const Arc& arc, double eps) {
        XoGePoint3dArray points;
        XoGeDoubleArray params;
        arc.getChordSamples(0, 2 * pi, eps, points, params, nullptr, nullptr);
        return points.length();
    };
    // A tolerance of 0 would ask for endless steps, so they stop at 1500, which makes 1501 points.
    // A tolerance of 3 exceeds the diameter and still leaves four steps.
    EXPECT_EQ(countOf(Arc(), 0), 1501);
    EXPECT_EQ(countOf(Arc(), 3), 5);
    EXPECT_EQ(countOf(*ellipse({}, 0, 5), 0.01), countOf(*circle({}, 5), 0.01));
}

TEST(EllipArc, ClosestPointIsRightOnTheAxesAndAcrossTheChord) {
    // With c the cosine of the parameter, the squared distance from (0.5, 0, 0) is 3 c c - 2 c +
    // 1.25. It is least at c = 1/3, where it is 11/12, so the closest point lies off the axis that
    // holds the given point.
    EXPECT_NEAR(ellipse({}, 2, 1)->distanceTo({0.5, 0, 0}, tol), std::sqrt(11.0 / 12), 1e-12);
    EXPECT_NEAR(ellipse({}, 1, 2)->distanceTo({1e-13, -0.5, 0}, tol), std::sqrt(11.0 / 12), 1e-12);
    EXPECT_NEAR(ellipse({}, 2, 1)->distanceTo(Point::origin, tol), 1.0, 1e-12);
    // The whole ellipse comes closest at (0, -1, 0), outside [0, pi]. The top at distance 1.1
    // still beats both ends, which are about 2 away.
    EXPECT_NEAR(ellipse({}, 2, 1, 0, pi)->distanceTo({0, -0.1, 0}, tol), 1.1, 1e-12);
    EXPECT_NEAR(ellipse({}, 2e-7, 1e-7)->distanceTo({0.5e-7, 0, 0}, tol), 1e-7 * std::sqrt(11.0 / 12), 1e-18);
    EXPECT_NEAR(ellipse({}, 2, 0)->distanceTo({0.5, 1, 0}, tol), 1.0, 1e-12);
}

TEST(EllipArc, FootOfNormalOnACircleIsTheNearerOfTwoInRange) {
    const Arc whole;
    // Both 0 and pi are feet of the normal from (5, 0, 0), and the start value 3.0 selects pi.
    XoGeImpPointOnCurve3d foot(&whole, 3.0);
    ASSERT_TRUE(whole.footOfNormal({5, 0, 0}, foot, tol));
    EXPECT_NEAR(foot.parameter(), pi, 1e-12);
    EXPECT_FALSE(whole.footOfNormal({5, 0, 1}, foot, tol));
    EXPECT_FALSE(circle({}, 1, 1, 2)->footOfNormal({5, 0, 0}, foot, tol));
}

TEST(EllipArc, ClosestPointsOfCirclesMatchDenseSamples) {
    const Curve arcs[] = {circle({}, 2),           circle({}, 1, 0, 1),     circle({0.5, 0, 0}, 0.4),
                          circle({5, 1, 0}, 1),    circle({2, 0, 0}, 1),    circle({2, 0, 0}, 1, -0.5, 0.5),
                          circle({}, 3, 2.5, 3.5), ellipse({1, 4, 1}, 2, 1)};
    for (const Curve& a : arcs) {
        for (const Curve& b : arcs) {
            double sampled = INFINITY;
            for (const Point& point : denseSamples(*a, 200))
                sampled = std::min(sampled, b->distanceTo(point, tol));
            // Samples can only overestimate the distance, hence the tight upper limit. The lower
            // one allows for their spacing: on the circle of radius 2 a step is 4 pi / 200, about
            // 0.063.
            EXPECT_LE(a->distanceTo(b.get(), tol), sampled + 1e-9);
            EXPECT_GE(a->distanceTo(b.get(), tol), sampled - 0.05);
        }
    }
}

TEST(EllipArc, OfTwoCrossingsUnderALineTheFirstAlongItIsClosest) {
    Point onLine;
    // Both crossings seen from above, x = -2 and x = 2, are 3 away from the line, so its direction
    // breaks the tie.
    for (double sign : {1.0, -1.0})
        EXPECT_EQ(ellipse({}, 2, 1)->closestPointTo(line({0, 0, 3}, {sign, 0, 0}).get(), onLine, tol),
                  Point(-2 * sign, 0, 0));
    EXPECT_EQ(ellipse({}, 2, 1)->closestPointTo(line({4, 1, 3}, {1, 0, 0}).get(), onLine, tol), Point(0, 1, 0));
}

TEST(EllipArc, BlocksAreTightAlsoWhenFlat) {
    const auto expectBox = [](const Arc& arc, const Point& min, const Point& max) {
        XoGeImpBoundBlock3d block;
        Point low, high;
        arc.boundingBlock(block, 3, nullptr, false).getMinMaxPoints(low, high);
        EXPECT_EQ(low, min - Vector(1e-8, 1e-8, 1e-8));
        EXPECT_EQ(high, max + Vector(1e-8, 1e-8, 1e-8));
    };
    expectBox(Arc(), {-1, -1, 0}, {1, 1, 0});
    expectBox(*ellipse({}, 2, 1, 0, pi), {-2, 0, 0}, {2, 1, 0});
    expectBox(*ellipse({}, 2, 0), {-2, 0, 0}, {2, 0, 0});
}

TEST(EllipArc, DegeneratesToASegmentOrAPosition) {
    XoGeImpEntity3d* entity = nullptr;
    EXPECT_FALSE(Arc().isDegenerate(entity, tol));
    // The points are (0, 2 sin t, 0). They rise to 2 at pi / 2 and fall back to about 0.28 at 3,
    // so the segment must reach the turning point and not merely join the arc's ends.
    ASSERT_TRUE(ellipse({}, 0, 2, 0, 3)->isDegenerate(entity, tol));
    const auto flat = adopt<XoGeImpLinearEnt3d>(entity);
    EXPECT_EQ(flat->pointAtLower(), Point(0, 0, 0));
    EXPECT_EQ(flat->pointAtUpper(), Point(0, 2, 0));

    const auto collapsed = circle({}, 2, 0, 0);
    collapsed->flattenTo2d(nullptr);
    ASSERT_TRUE(collapsed->isDegenerate(entity, tol));
    EXPECT_EQ(adopt<XoGeImpPosition3d>(entity)->typeCode(), -4);
    const XoGeImpPlanarEnt ceiling({0, 0, 1}, up);
    EXPECT_EQ(adopt<XoGeImpPosition3d>(collapsed->project(&ceiling, up, tol))->point3d(), Point(2, 0, 1));
}

TEST(EllipArc, ACircleKeepsItsFormUnderSimilaritiesOnly) {
    const auto arc = circle({}, 1);
    arc->transformBy(skewTurn() * scaling(2, 2, -2));
    EXPECT_EQ(arc->type(true), XoGeEntityType::CircArc3d);
    arc->transformBy(scaling(2, 1, 1));
    EXPECT_EQ(arc->type(true), XoGeEntityType::EllipArc3d);
    EXPECT_NEAR(arc->majorAxis().dotProduct(arc->minorAxis()), 0.0, 1e-15);
}

TEST(EllipArc, ProjectionKeepsEachParameterWithItsPointAndInverts) {
    const auto arc = ellipse({1, 2, 3}, 1, 2, 0.5, 4);
    arc->reverseDirection();
    const XoGeImpPlanarEnt planes[] = {{}, {Point::origin, {1, 0, 0.1}}, {Point(1, 1, 1), {1, -2, -1}}};
    for (const XoGeImpPlanarEnt& plane : planes) {
        for (const Vector& direction : {Vector(0.1, 0, 1), Vector(1, 0.3, -0.2), Vector(-1, 2, 0.5)}) {
            const auto image = adopt<Arc>(arc->project(&plane, direction, tol));
            ASSERT_TRUE(image);
            // The source has radii 1 and 2, so the image's larger radius may belong to the other
            // axis. Exchanging the axes must not shift the parameters: each still names the shadow
            // of its own point.
            EXPECT_GE(image->majorRadius(), image->minorRadius());
            for (double param : {0.7, 2.0, 3.9}) {
                const XoGeImpPosition3d shadow(plane.projectAlong(arc->pointAt(param), direction));
                EXPECT_TRUE(near(image->pointAt(param), shadow.point3d()));
                XoGeImpPointOnCurve3d original;
                EXPECT_TRUE(arc->unprojectPoint(&shadow, &plane, direction, original, tol));
                EXPECT_NEAR(original.parameter(), param, 1e-9);
            }
        }
    }
}

TEST(EllipArc, SeenEdgeOnItProjectsToItsExtent) {
    const XoGeImpPlanarEnt wall(Point::origin, Vector::xAxis);
    // The height sin t starts at -0.5, peaks at 1 for pi / 2 and ends near 0.14. The segment
    // therefore spans -0.5 to 1, although the arc does not end at the top.
    const auto image = adopt<XoGeImpLinearEnt3d>(ellipse({}, 2, 1, -pi / 6, 3)->project(&wall, Vector::xAxis, tol));
    EXPECT_EQ(image->pointAtLower(), Point(0, 1, 0));
    EXPECT_EQ(image->pointAtUpper(), Point(0, -0.5, 0));
}

TEST(EllipArc, ACircleOffsetPastItsCenterRunsBackwards) {
    const auto base = circle({}, 2, 0, 3);
    XoGeDoubleArray starts, ends;
    // A positive distance moves a counterclockwise circle towards its center, so the radius
    // becomes 2 - 3 = -1 and angle 0 lands on the opposite side, at (-1, 0, 0).
    const auto inverted = adopt<Arc>(base->offsetCurve(3, up, &starts, &ends, 0, tol));
    EXPECT_EQ(inverted->pointAt(0), Point(-1, 0, 0));
    EXPECT_EQ(inverted->offsetBaseCurve(), base.get());
    ASSERT_EQ(starts.length(), 1);
    EXPECT_EQ(ends[0], 3);
    // Distance -2 about -up is the same as 2 about up. The radius becomes 0, the result is a
    // position, and the entries left by the call before must be gone.
    EXPECT_TRUE(adopt<XoGeImpPosition3d>(base->offsetCurve(-2, -up, &starts, &ends, 0, tol)));
    EXPECT_TRUE(starts.isEmpty());
}

TEST(EllipArc, MeetsPlanesInTwoOneOrNoPoints) {
    // The four numbers are the factors of x, y and z and the constant term. The last plane meets z
    // = 0 at x = 1 + 1e-11, just outside the circle, and still counts as a touch because the gap
    // is within the tolerance.
    const std::pair<XoGeImpPlanarEnt, int> cases[] = {
        {{}, 0}, {{1, 0, 0, -0.5}, 2}, {{-1, 0, 0, 1}, 1}, {{1, 0, 0, -1.5}, 0}, {{1, 0, 1, -1 - 1e-11}, 1}};
    for (const auto& [plane, expected] : cases) {
        int count = 0;
        Point points[2];
        bool tangent = false;
        EXPECT_EQ(Arc().intersectPlane(plane, count, points[0], points[1], tangent, tol), expected > 0);
        EXPECT_EQ(count, expected);
        EXPECT_EQ(tangent, expected == 1);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(plane.isOn(points[i], tol) && Arc().isOn(points[i], tol));
    }
}

TEST(EllipArc, ClosedFormCrossingsAgreeWithSampling) {
    // The arc ends at x = cos 2, about -0.42. The nearly level segment therefore meets it only on
    // the right, and the segment at x = -0.8 misses it.
    const Curve arc = circle({}, 1, -2, 2);
    const std::pair<Curve, std::size_t> cases[] = {
        {segment({0.5, -3, 0}, {0.5, 3, 0}), 2},   {segment({-3, 0.1, 0}, {3, 0, 0}), 1},
        {segment({-0.8, -3, 0}, {-0.8, 3, 0}), 0}, {circle({1.5, 0, 0}, 1), 2},
        {circle({1.5, 0, 0}, 1, 0, pi), 1},        {circle({0.1, 0, 0}, 0.5), 0},
    };
    for (const auto& [other, count] : cases) {
        XoGeIntersectionResults results;
        intersectBySampling(arc.get(), other.get(), arc->interval(), other->interval(), up, results, tol);
        const auto sampled = crossingsOf(results);
        const auto exact = intersect(*arc, *other);
        ASSERT_EQ(exact.size(), count);
        ASSERT_EQ(sampled.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_NEAR(exact[i].param1, sampled[i].param1, 1e-8);
            EXPECT_NEAR(exact[i].param2, sampled[i].param2, 1e-8);
            EXPECT_EQ(exact[i].kind1, sampled[i].kind1);
            EXPECT_EQ(exact[i].kind2, sampled[i].kind2);
        }
    }
}

TEST(EllipArc, ATouchIsOnePointAndNamesTheSides) {
    // Each kind names the side of the other curve on which its own curve lies. For the upward line
    // at x = 1, the circle lies to the left of the line, and the line to the right of the
    // counterclockwise circle.
    const struct {
        Curve other;
        int kind, otherKind;
    } cases[] = {
        {line({1, 5, 0}, {0, 1, 0}), TouchesLeft, TouchesRight},
        {line({1, 5, 0}, {0, -1, 0}), TouchesRight, TouchesRight},
        {circle({2, 0, 0}, 1), TouchesRight, TouchesRight},
        {circle({0.8, 0, 0}, 0.2), TouchesRight, TouchesLeft},
        {circle({-0.5, 0, 0}, 1.5), TouchesLeft, TouchesRight},
    };
    for (const auto& [other, kind, otherKind] : cases) {
        const auto touches = intersect(Arc(), *other);
        ASSERT_EQ(touches.size(), 1u);
        EXPECT_EQ(touches[0].point, Point(1, 0, 0));
        EXPECT_EQ(touches[0].kind1, kind);
        EXPECT_EQ(touches[0].kind2, otherKind);
    }
}

TEST(EllipArc, AnArcThatStartsBesideAGrazingContactCrossesThere) {
    // Each near curve passes the unit circle's point (1, 0, 0) closer than the tolerance and crosses the circle at
    // the angle sqrt(2 gap). The arc starts before that crossing, too far from (1, 0, 0) to hold it, but on the near
    // curve within the tolerance; so the closed form finds the start. Its far curve crosses the arc in the same sense.
    constexpr double gap = 5e-11;
    const Curve arc = circle({}, 1, std::sqrt(gap), pi / 2);
    // The start is about 7.07e-6 and the crossing about 1e-5. At the start x is 1 - gap / 2, which
    // is 2.5e-11 from the near line.
    ASSERT_LT(arc->interval().lower(), std::acos(1 - gap));
    const struct {
        Curve near, far;
    } cases[] = {
        {line({1 - gap, 0, 0}, {0, 1, 0}), line({0.9, 0, 0}, {0, 1, 0})},
        {circle({2 - 2 * gap, 0, 0}, 1), circle({1.8, 0, 0}, 1)},
    };
    for (const auto& [nearCurve, farCurve] : cases) {
        const auto grazing = intersect(*arc, *nearCurve);
        const auto clear = intersect(*arc, *farCurve);
        ASSERT_EQ(grazing.size(), 1u);
        ASSERT_EQ(clear.size(), 1u);
        EXPECT_TRUE(arc->isOn(grazing[0].point, tol) && nearCurve->isOn(grazing[0].point, tol));
        EXPECT_EQ(grazing[0].kind1, clear[0].kind1);
        EXPECT_EQ(grazing[0].kind2, clear[0].kind2);
        EXPECT_TRUE(grazing[0].kind1 == RightToLeft || grazing[0].kind1 == LeftToRight) << grazing[0].kind1;
    }
}

TEST(EllipArc, CirclesInDifferentPlanesMeet) {
    // The meridian meets the equator at x = -1 and 1, and the parallel at x = -0.8 and 0.8, since
    // 0.8 and 0.6 are the sides of a right triangle with hypotenuse 1.
    const Arc meridian({}, Vector::xAxis, up, 1, 1);
    const Arc parallel({0, 0, 0.6}, Vector::xAxis, Vector::yAxis, 0.8, 0.8);
    const Arc equator;
    for (const Arc* other : {&equator, &parallel}) {
        EXPECT_EQ(intersect(meridian, *other).size(), 2u);
        EXPECT_EQ(intersect(*other, meridian).size(), 2u);
    }
    EXPECT_TRUE(intersect(equator, parallel).empty());
    EXPECT_EQ(intersect(equator, *line({0.6, 0.8, 4}, up)).size(), 1u);
}

TEST(EllipArc, ArcsOfOneEllipseOverlap) {
    const auto arc = ellipse({}, 2, 1, 0, 2);
    const auto reversed = ellipse({}, 2, 1, 1, 3);
    // Reversal keeps the interval [1, 3] and takes t to 4 - t, so the shared angles 1 to 2 appear
    // as 3 down to 2.
    reversed->reverseDirection();
    XoGeIntersectionResults results;
    ASSERT_TRUE(arc->intersectWith(reversed.get(), up, results, tol));
    ASSERT_EQ(results.numOverlaps(), 1);
    XoGeRange range1, range2;
    Point start, end;
    bool sameDirection = true;
    results.getOverlap(0, range1, range2, start, end, sameDirection);
    EXPECT_EQ(range1, XoGeRange(1, 2));
    EXPECT_EQ(range2, XoGeRange(2, 3));
    EXPECT_FALSE(sameDirection);
}

TEST(EllipArc, AnInwardOffsetCrossesItselfWhereSamplingFindsIt) {
    for (const auto& [a, b] : {std::pair{2.0, 1.0}, {1.0, 2.0}}) {
        Curve arc = ellipse({}, a, b);
        arc->transformBy(XoGeMatrix3d().setRotationAbout(0.3, up));
        // The ellipse's smallest radius of curvature is 1 / 2, less than 0.8, so the inward offset
        // forms a loop at each end of the long axis. For radii 2 and 1 a loop spans about 0.805
        // either side of its vertex, which puts the seam at 0.2 inside one of them.
        arc->setInterval({0.2, 0.2 + 2 * pi}, true);
        arc->reverseDirection(); // gives it a reference angle, and puts the inside on the right
        const auto inner = offset(arc, -0.8);

        XoGeIntersectionResults results;
        ASSERT_TRUE(arc->offsetSelfIntersections(results, up, -0.8, tol));
        ASSERT_EQ(results.numIntersections(), 2);
        for (const Crossing& crossing : crossingsOf(results)) {
            EXPECT_TRUE(near(inner->pointAt(crossing.param1), crossing.point));
            EXPECT_TRUE(near(inner->pointAt(crossing.param2), crossing.point));
        }
        // The qualified call runs the base class's version instead of the arc's own. The count
        // stays 2, so results of the earlier call must not be added to.
        EXPECT_TRUE(arc->XoGeImpCurve3d::offsetSelfIntersections(results, up, -0.8, tol));
        EXPECT_EQ(results.numIntersections(), 2);
        XoGeIntersectionResults reused = results;
        EXPECT_FALSE(arc->selfIntersections({1, 2}, {3, 4}, up, reused, tol));
        EXPECT_TRUE(reused.isEmpty());
        EXPECT_FALSE(arc->offsetSelfIntersections(results, up, 0.8, tol));
        EXPECT_TRUE(results.isEmpty());
    }
}

} // namespace
