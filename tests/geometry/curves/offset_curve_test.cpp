/*
 * Checks curves that run at a set distance beside a base curve. The tests build one over an
 * ellipse, circle, line or polyline, change it by narrowing, reversing or transforming, and
 * compare the result with a formula or with a curve built another way. An offset stays bound to
 * its base, so moving the base later shows in the offset. The order of steps matters: a distance
 * counts from the curve as the earlier steps left it, so a reversal made sooner or later puts the
 * result on the other side.
 */
#include <tests/geometry/curves/shapes.h>

namespace {

using namespace shapes;

TEST(OffsetCurve, AnOffsetOfAnOffsetMovesFromWhereTheInnerOneIsSeen) {
    // The factors of scaling(-2, 2, 2) multiply to a negative number, so it mirrors the curve.
    // Those of scaling(3, -3, -3) do not, yet it turns up into down.
    const auto prepare = {+[](XoGeImpCurve3d&) {}, +[](XoGeImpCurve3d& curve) { curve.reverseDirection(); },
                          +[](XoGeImpCurve3d& curve) { curve.transformBy(scaling(-2, 2, 2)); },
                          +[](XoGeImpCurve3d& curve) { curve.transformBy(scaling(3, -3, -3)); }};
    for (const Vector& innerNormal : {up, -up, Vector()}) {
        for (const auto change : prepare) {
            const Curve inner = offset(ellipse({}, 3, 2), 0.2, innerNormal);
            inner->setInterval({1, 2.5}, true);
            change(*inner);
            const XoGeImpPointOnCurve3d onInner(inner.get(), paramAtShare(*inner, 0.3));
            // The cross product of up with the direction of travel points to the left: for travel
            // along x it gives y. So 0.3 counts leftwards seen from above, whatever normal the
            // inner curve was given.
            const Point expected = onInner.point3d() + up.crossProduct(onInner.deriv(1)).normal() * 0.3;

            // Three ways to ask for the same curve. In the second, the negative distance and the
            // downward normal cancel out.
            for (const Curve& outer : {Curve(offset(inner, 0.3)), Curve(offset(inner, -0.3, -up, true)),
                                       adopt(inner->offsetCurve(0.3, up, nullptr, nullptr, 0, tol))}) {
                EXPECT_EQ(outer->interval(), inner->interval());
                EXPECT_TRUE(near(outer->pointAt(onInner.parameter()), expected));
            }
        }
    }
}

TEST(OffsetCurve, FollowsChangesOfItsBaseButNotOfTheBasesInterval) {
    const Curve base = circle({}, 5, 0, 2);
    // The inside lies to the left of a counterclockwise circle, so the radius becomes 5 - 2 = 3.
    const auto inner = offset(base, 2);
    inner->reverseDirection();
    // The reversed curve still runs from 0 to 2, so its parameter 2 stands for the base's angle 0.
    const XoGeImpPointOnCurve3d end(inner.get(), 2);
    EXPECT_EQ(end.point3d(), Point(3, 0, 0));
    // If the reversal followed the base's new interval, parameter 2 would move to the base's angle
    // 1 - 2 = -1. The translation by 1 along x is the one change that may show.
    base->setInterval({0, 1}, true);
    base->translateBy({1, 0, 0});
    EXPECT_EQ(end.point3d(), Point(4, 0, 0));
}

TEST(OffsetCurve, RunsBackwardsExactlyInItsInvertedRanges) {
    // A stretch runs backwards where the inward distance exceeds the radius of curvature. On the 2
    // by 1 ellipse that radius falls to 1 / 2 = 0.5 at the angles 0 and pi, so 0.8 inverts the
    // curve around both. The whole ellipse starts inside the first stretch and splits it, which
    // makes three ranges. From 1 to 6.1 the part after 0 is gone and two remain.
    const struct {
        Curve base;
        double distance;
        int ranges;
    } cases[] = {{circle({}, 5), 6, 1},
                 {circle({}, 5), 2, 0},
                 {ellipse({}, 2, 1), 0.8, 3},
                 {ellipse({}, 2, 1, 1, 6.1), 0.8, 2},
                 {ellipse({}, 2, 1), -0.8, 0}};
    for (const auto& [base, distance, ranges] : cases) {
        // At distance zero the curve keeps the parameters of its base, so its tangent tells which
        // way is forwards at the same t.
        const Curve reference = offset(base, 0.0);
        const auto curve = offset(base, distance);
        for (int pass = 0; pass < 2; ++pass) {
            XoGeDoubleArray starts, ends;
            curve->getInvertedRanges(starts, ends, 21);
            ASSERT_EQ(starts.length(), ranges);
            for (double share = 0.005; share < 1; share += 0.01) {
                const double t = paramAtShare(*curve, share);
                bool listed = false;
                for (int i = 0; i < ranges; ++i)
                    listed |= starts[i] < t && t < ends[i];
                const Vector ahead = XoGeImpPointOnCurve3d(reference.get(), t).deriv(1);
                EXPECT_EQ(listed, XoGeImpPointOnCurve3d(curve.get(), t).deriv(1).dotProduct(ahead) < 0) << t;
            }
            // The second pass needs the ranges in the parameters of the reversed curve, in which
            // the same stretches lie elsewhere.
            curve->reverseDirection();
            reference->reverseDirection();
        }
    }
}

TEST(OffsetCurve, OverALineItIsAParallelLine) {
    const auto curve = offset(line({1, 0, 0}, {2, 0, 0}), 3, {0, 1, 1});
    curve->setInterval({1, 4}, true);
    curve->reverseDirection();
    curve->transformBy(skewTurn());
    // The base line has no bounds, so reversal negates the parameters: 1 to 4 becomes -4 to -1.
    EXPECT_EQ(curve->interval(), XoGeRange(-4, -1));
    EXPECT_NEAR(curve->parameterOf(curve->pointAt(-2.5), tol), -2.5, 1e-12);

    XoGeImpLinearEnt3d carrier;
    XoGeImpPlanarEnt plane;
    ASSERT_TRUE(curve->isLinear(carrier, tol) && curve->isPlanar(plane, tol));
    EXPECT_TRUE(carrier.isOn(curve->pointAt(-3), tol) && plane.isOn(curve->pointAt(-3), tol));

    XoGeRange extended;
    // Asks for the room beyond the upper end but not beyond the lower one, so -4 stays and the
    // upper bound disappears.
    curve->getInterval(extended, false, true);
    EXPECT_EQ(extended, XoGeRange().setLower(-4));
    curve->resetInterval();
    EXPECT_TRUE(curve->interval().hasNoBounds());
}

TEST(OffsetCurve, EqualsItsCopiesAndOffsetsOfEqualBases) {
    const auto flat = offset(circle({}, 5), 0, {});
    flat->setType2d(XoGeEntityType::OffsetCurve2d);
    EXPECT_TRUE(Curve(flat->copy())->isEqualTo(flat.get(), tol));
    EXPECT_TRUE(offset(circle({}, 5), 1)->isEqualTo(offset(circle({}, 5), 1 + 1e-13).get(), tol));
    // Both distances are 1, but the opposite normal gives radius 6 instead of 4.
    EXPECT_FALSE(offset(circle({}, 5), 1)->isEqualTo(offset(circle({}, 5), 1, -up).get(), tol));
    EXPECT_FALSE(offset(circle({}, 5), 1)->isEqualTo(offset(circle({}, 4), 1).get(), tol));
}

TEST(OffsetCurve, IsPeriodicOverAWholeEllipseAndCollapsesAtACirclesCenter) {
    double period = 0;
    const auto ring = offset(ellipse({}, 2, 1), 0.1);
    EXPECT_TRUE(ring->isPeriodic(period, false));
    ring->setInterval({0, 3}, true);
    EXPECT_FALSE(ring->isPeriodic(period, false) || ring->isClosed(tol));
    // With true the narrowing to 0 to 3 is disregarded, and the whole ellipse underneath counts.
    EXPECT_TRUE(ring->isPeriodic(period, true));

    // A distance equal to the radius leaves just the center, (1, 0, 0), which the translation
    // takes to (1, 2, 0).
    const auto collapsed = offset(circle({1, 0, 0}, 5), 5);
    collapsed->translateBy({0, 2, 0});
    XoGeImpEntity3d* entity = nullptr;
    ASSERT_TRUE(collapsed->isDegenerate(entity, tol));
    EXPECT_EQ(adopt<XoGeImpPosition3d>(entity)->point3d(), Point(1, 2, 0));
    EXPECT_FALSE(offset(circle({}, 5), 4)->isDegenerate(entity, tol));
}

TEST(OffsetCurve, ItsSelfIntersectionsCombineBothDistances) {
    const Curve curve = offset(ellipse({}, 2, 1), 0.3);
    curve->reverseDirection();
    curve->transformBy(scaling(2, 2, 2));
    // Scaling makes the ellipse 4 by 2 and its inward offset 0.6. After the reversal the inside
    // lies to the right, so -1.0 adds to this: 1.6 inwards, more than the smallest radius of
    // curvature, 2 * 2 / 4 = 1, hence a crossing near each end of the long axis.
    const auto expected = offset(curve, -1.0);
    XoGeIntersectionResults results;
    ASSERT_TRUE(curve->offsetSelfIntersections(results, up, -1.0, tol));
    ASSERT_EQ(results.numIntersections(), 2);
    for (const Crossing& crossing : crossingsOf(results)) {
        EXPECT_TRUE(near(expected->pointAt(crossing.param1), crossing.point));
        EXPECT_TRUE(near(expected->pointAt(crossing.param2), crossing.point));
    }
    // The other way the distances work against each other: 1.0 - 0.6 = 0.4 outwards, where an
    // ellipse's offset does not cross itself.
    EXPECT_FALSE(curve->offsetSelfIntersections(results, up, 1.0, tol));
}

TEST(OffsetCurve, AViewOfAPolylineHasItsClosestPoints) {
    std::vector<Point> teeth;
    for (int k = 0; k < 40; ++k)
        teeth.emplace_back(0.1 * k, k % 2 == 0 ? 0.0 : 1 + 0.3 * std::sin(k), 0.0);
    const Curve saw = polyline(teeth);
    // With distance 0 the view covers the same points as the polyline, so the distances must agree
    // even though it runs the other way.
    const Curve view = offset(saw, 0, {});
    view->reverseDirection();
    const Point above(2.03, 1.5, 0);
    EXPECT_NEAR(view->distanceTo(above, tol), saw->distanceTo(above, tol), 1e-9);
    for (const Curve& other : {Curve(circle({1.3, 3, 0}, 1)), Curve(offset(ellipse({2.6, 3, 0}, 2, 1), 0.1))}) {
        const double distance = saw->distanceTo(other.get(), tol);
        EXPECT_NEAR(view->distanceTo(other.get(), tol), distance, 1e-9);
        EXPECT_NEAR(other->distanceTo(view.get(), tol), distance, 1e-9);
    }
}

TEST(OffsetCurve, BreaksIntoOffsetsOfItsBasesPiecesInItsOwnOrder) {
    // Chord lengths give the vertices the parameters 0, 2, 4 and 6. The interval 1 to 5.5
    // therefore touches three segments, the outer two in part.
    const auto curve = offset(polyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}), -0.5);
    curve->setInterval({1, 5.5}, true);
    curve->reverseDirection();
    curve->translateBy({0, 0, 1});
    const auto pieces = composite(curve);
    ASSERT_EQ(pieces->pieceCount(), 3);
    // These shares fall on the base parameters 5.5, 4.6, 3.25, 1.45 and 1. They avoid the corners
    // at 2 and 4, where the offset pieces do not meet.
    for (double share : {0.0, 0.2, 0.5, 0.9, 1.0})
        EXPECT_TRUE(near(pointAtShare(*pieces, share), pointAtShare(*curve, share)));
}

} // namespace
