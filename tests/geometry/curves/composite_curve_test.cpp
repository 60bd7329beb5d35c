/*
 * Checks curves chained from several pieces, first on their own and then when intersected and
 * offset. The tests build small shapes whose lengths, areas and crossings can be worked out by
 * hand, call one or two methods and compare the results with those figures. Helpers at the top
 * make an L-shaped corner, offset a curve and inspect the offset. Many tests lean on one rule:
 * with several pieces the parameter is the running length, so a parameter can be read as a
 * distance along the chain. Each test builds its own curves, so their order doesn't matter.
 */
#include <tests/geometry/curves/shapes.h>

#include <gmock/gmock.h>

#include <limits>

namespace {

using namespace shapes;
using namespace XoGeCrossing;
using testing::ElementsAre;
using Composite = XoGeImpCompositeCurve3d;

// Goes along x and then turns left into y, so the inside of the bend is on its left. With the
// defaults the joint is at parameter 1 and the end at 2.
auto corner(double first = 1, double second = 1) {
    return composite(segment({0, 0, 0}, {first, 0, 0}), segment({first, 0, 0}, {first, second, 0}));
}

// Offsets in the xy plane, with up as the normal. A positive distance moves to the left of the
// direction of travel, a negative one to the right, so for corner() plus is inside the bend and
// minus outside. The caller owns the result.
auto offsetOf(const XoGeImpCurve3d& curve, double distance, int jointMode = Composite::ArcJoint) {
    return adopt<Composite>(curve.offsetCurve(distance, up, nullptr, nullptr, jointMode, tol));
}

int invalidArcCount(const Composite& curve) {
    XoGeVoidPointerArray arcs;
    curve.getInvalidArcs(arcs);
    return arcs.length();
}

// Compares the end of each piece with the start of the next. It doesn't compare the last piece
// with the first, so closed curves need isClosed as well. A curve with fewer than two pieces
// counts as connected.
bool isConnected(const Composite& curve) {
    for (int i = 1; i < curve.pieceCount(); ++i)
        if (pointAtShare(*curve.piece(i - 1), 1) != pointAtShare(*curve.piece(i), 0))
            return false;
    return true;
}

TEST(CompositeCurve, BreaksAreLengthsAndAJointBelongsToTheEarlierPiece) {
    const auto curve = corner(3, 4);
    EXPECT_THAT(curve->breakParams(), ElementsAre(0, 3, 7));
    XoGeVector3dArray tangent;
    // At parameter 3 both pieces meet. The plain call answers for the earlier piece, which runs
    // along x, and pointAtFromAbove for the later one, which runs along y.
    curve->pointAt(3, 1, tangent);
    EXPECT_EQ(tangent[0], Vector::xAxis);
    curve->pointAtFromAbove(3, 1, tangent);
    EXPECT_EQ(tangent[0], Vector::yAxis);
    // The end is at 7, so 8 runs one unit past it along the last piece, from (3,4,0) to (3,5,0).
    EXPECT_EQ(curve->pointAt(8), Point(3, 5, 0));
    curve->reverseDirection();
    EXPECT_THAT(curve->breakParams(), ElementsAre(0, 4, 7));
    curve->scaleAbout(2, {});
    EXPECT_THAT(curve->breakParams(), ElementsAre(0, 8, 14));

    // A single piece keeps its own parameters: this arc of radius 3 is 4.5 long, yet its breaks
    // stay 0.5 and 2. The quarter ellipse on the next line has company, so its break is its arc
    // length, about 2.42.
    EXPECT_THAT(composite(circle({}, 3, 0.5, 2))->breakParams(), ElementsAre(0.5, 2));
    EXPECT_NEAR(composite(ellipse({}, 2, 1, 0, pi / 2), corner())->breakParams()[1], 9.688448220547675 / 4, 1e-4);
}

TEST(CompositeCurve, CollapsedInputIsLeftOutOrBecomesAUnitSegment) {
    const Curve dot = segment({2, 2, 2}, {2, 2, 2});
    EXPECT_EQ(composite(dot, corner())->pieceCount(), 2);
    // With nothing but points to chain, the result is a segment of length 1 along x, from (2,2,2)
    // to (3,2,2), so that it still has a usable interval.
    const auto standIn = composite(dot, dot);
    EXPECT_EQ(standIn->interval(), XoGeRange(0, 1));
    EXPECT_EQ(standIn->pointAt(1), Point(3, 2, 2));

    const Curve noLength = segment({1, 1, 0}, {2, 1, 0});
    // The segment has two distinct end points, but its interval is shrunk to nothing, so a check
    // of the original end points alone wouldn't find it collapsed.
    noLength->setInterval({0, 0}, true);
    EXPECT_EQ(composite(noLength, segment({1, 1, 0}, {1, 3, 0}))->pointAt(0), Point(1, 1, 0));

    const auto empty = composite();
    // A chain without pieces still answers: the distance to (3,4,0) is 5, as if the chain were a
    // point at the origin.
    EXPECT_EQ(empty->distanceTo(Point(3, 4, 0), tol), 5);
    EXPECT_TRUE(intersect(*empty, *dot).empty());
}

TEST(CompositeCurve, ARangeKeepsClosedEndPiecesAndAnEmptyOneHasNone) {
    // Both end pieces are full circles, whose start and end points coincide. Taking equal end
    // points as a sign of an empty piece would lose them.
    const auto curve = composite(circle({}, 1), segment({1, 0, 0}, {1, 2, 0}), circle({0, 2, 0}, 1));
    EXPECT_EQ(curve->piecesInRange(curve->interval(), tol).size(), 3u);
    EXPECT_EQ(curve->piecesInRange({2 * pi, 2 * pi + 2}, tol).size(), 1u);
    // A range of zero length at a break touches one or two pieces but covers no part of either, so
    // the result is empty at the outer ends as well as at the joints.
    for (double joint : curve->breakParams())
        EXPECT_TRUE(curve->piecesInRange({joint, joint}, tol).empty());
}

TEST(CompositeCurve, BreaksIntoTrimmedViewsAtTheEndsOfARange) {
    const auto curve = unitSquare();
    XoGeVoidPointerArray pieces;
    XoGeIntArray isNew;
    // Starts halfway along side 0 and ends a quarter of the way along side 2. Side 1 lies wholly
    // inside and is handed out as the composite's own object, flagged 0. The trimmed ends are new
    // objects, flagged 1, and only these are wrapped in Curve below. Their intervals are in the
    // parameters of the piece: 2.25 becomes 0.25.
    const XoGeRange range(0.5, 2.25);
    ASSERT_TRUE(curve->breakIntoPieces(pieces, isNew, &range));
    ASSERT_THAT(isNew, ElementsAre(1, 0, 1));
    EXPECT_EQ(pieces[1], curve->piece(1));
    EXPECT_EQ(Curve(static_cast<XoGeImpCurve3d*>(pieces[0]))->interval(), XoGeRange(0.5, 1));
    EXPECT_EQ(Curve(static_cast<XoGeImpCurve3d*>(pieces[2]))->interval(), XoGeRange(0, 0.25));
}

TEST(CompositeCurve, WalksLengthsInBothDirectionsAndStopsAtItsEnds) {
    const auto curve = corner();
    EXPECT_EQ(curve->length(0.5, 1.5, 0), 1);
    // A range given backwards has length 0, not a negative length.
    EXPECT_EQ(curve->length(1.5, 0.5, 0), 0);
    // A negative length turns the walk round, so going forward by -1 from 1.25 reaches 0.25. A
    // walk of 0.5 from 0.5 lands exactly on the joint, and walks longer than what is left stop at
    // 0 or 2.
    const struct {
        double from, length;
        bool forward;
        double reached;
    } walks[] = {{0.25, 1, true, 1.25}, {1.25, 1, false, 0.25}, {1.25, -1, true, 0.25}, {0.5, 0.5, true, 1},
                 {0.25, 5, true, 2},    {1.75, 5, false, 0},    {0.3, 0, true, 0.3}};
    for (const auto& [from, length, forward, reached] : walks)
        EXPECT_DOUBLE_EQ(curve->parameterAtLength(from, length, forward, 1e-10), reached);
    // The point is 0.5 away from both sides, and the earlier piece wins the tie.
    EXPECT_EQ(curve->closestPointTo({0.5, 0.5, 0}, tol), Point(0.5, 0, 0));
}

TEST(CompositeCurve, TheStartOfAPieceAfterAGapCanBeTheClosestPoint) {
    const auto broken = composite(segment({0, 0, 0}, {1, 0, 0}), segment({5, 0, 0}, {6, 0, 0}));
    const Curve post = segment({4, 0, -1}, {4, 0, 1});
    // The gap between x = 1 and x = 5 shares the single parameter 1, which names the end (1,0,0).
    // The nearest point is (5,0,0), so an answer looked up from the joint parameter would be on
    // the wrong side of the gap.
    EXPECT_EQ(broken->closestPointTo({4, 1, 0}, tol), Point(5, 0, 0));
    EXPECT_DOUBLE_EQ(broken->distanceTo(post.get(), tol), 1);
    // The same pair with the roles swapped, since the distance must not depend on which curve is
    // asked.
    EXPECT_DOUBLE_EQ(composite(post)->distanceTo(broken.get(), tol), 1);
}

TEST(CompositeCurve, ANarrowSpikeIsFoundAlongALineOfSight) {
    // The spike is only 0.2 wide on a curve that spans 200, so coarse sampling can step over it.
    // Seen along up, the height of 9 drops out and the tip (70.1,1,0) is 0.2 away.
    const auto spiked =
        composite(polyline({{0, 0, 0}, {70, 0, 0}, {70.1, 1, 0}, {70.2, 0, 0}, {70.3, 0.5, 0}, {200, 0, 0}}));
    EXPECT_EQ(spiked->closestPointAlong({70.1, 1.2, 9}, up, tol), Point(70.1, 1, 0));
}

TEST(CompositeCurve, SamplesHoldEachJointOnceAndStopAtTheEnds) {
    XoGePoint3dArray points;
    XoGeDoubleArray params;
    // The range -1 to 5 is cut to the curve's own 0 to 2. The joint at 1 ends one piece and starts
    // the next but appears once, and straight pieces need no samples between their ends.
    corner()->getChordSamples(-1, 5, 0.1, points, params, nullptr, nullptr);
    EXPECT_THAT(params, ElementsAre(0, 1, 2));
    EXPECT_THAT(points, ElementsAre(Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0)));
}

TEST(CompositeCurve, ACounterClockwiseSquareHasNegativeAreaHoweverItIsTurned) {
    for (double angle = 0; angle < 6; angle += 0.37) {
        const auto square = unitSquare();
        // The centre of the turn moves away as the angle grows, so the area is also tried far from
        // the origin, where it must still be -1.
        square->turnAbout(angle, up, {100 * angle, 7, 0});
        double area = 0;
        EXPECT_TRUE(square->isClosed(tol));
        ASSERT_TRUE(square->area(0, 4, area, tol));
        EXPECT_NEAR(area, -1, 1e-10);
        // The curve ends at 4, and a range that reaches past it is refused rather than cut.
        EXPECT_FALSE(square->area(0, 4.1, area, tol));
    }
}

TEST(CompositeCurve, CornersInsideItsPiecesCountInAreasAndLengths) {
    // The first side takes up so few parameters that an integration over the whole would step over it.
    const auto sides = polyline({{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {1, 2, 0}}, {0, 0.001, 0.7, 1});
    const auto loop = unexploded(sides, composite(polyline({{1, 2, 0}, {0, 2, 0}, {0, 0, 0}})));
    double area = 0;
    // The loop runs counterclockwise round a 3 by 2 rectangle. Its area is therefore -6, and its
    // length and parameter range are 10.
    ASSERT_TRUE(loop->area(0, 10, area, tol));
    EXPECT_NEAR(area, -6, 1e-10);

    // An offset by 0 leaves the shape alone but puts an offset curve around the composite, so
    // reversing, scaling and measuring all pass through it.
    const auto doubled = offset(Curve(loop->copy()), 0, {});
    doubled->reverseDirection();
    doubled->scaleAbout(2, {});
    EXPECT_NEAR(wholeLength(*doubled), 20, 1e-9);
    // Reversed and doubled, the path goes up 4, right 2 and 4, down 4 and then back along the
    // bottom from (6,0,0). After 19 of its 20 units it has gone 5 along the bottom, which leaves
    // it at (1,0,0).
    EXPECT_TRUE(near(doubled->pointAt(doubled->parameterAtLength(0, 19, true, 1e-10)), Point(1, 0, 0), 1e-8));
}

TEST(CompositeCurve, AStraightOneHasItsFeetOfNormalsWhereverItLies) {
    const auto mast = composite(segment({1, 2, 0}, {1, 2, 1}), segment({1, 2, 1}, {1, 2, 4}));
    XoGeImpPointOnCurve3d foot;
    // The foot is at height 3, inside the second piece, which spans heights 1 to 4. The first
    // piece alone has no such foot.
    ASSERT_TRUE(mast->footOfNormal({5, 5, 3}, foot, tol));
    EXPECT_EQ(foot.point3d(), Point(1, 2, 3));
}

TEST(CompositeCurve, ShapeTestsCombineThePieces) {
    XoGeImpPlanarEnt plane({0, 0, 9}, up);
    XoGeImpLinearEnt3d carrier;
    const auto straight = composite(segment({0, 0, 0}, {1, 0, 0}), segment({1, 0, 0}, {3, 0, 0}));
    EXPECT_TRUE(straight->isLinear(carrier, tol));
    EXPECT_TRUE(straight->isPlanar(plane, tol));
    // A straight curve lies in many planes, so the plane passed in keeps its anchor at height 9
    // although the curve lies at height 0.
    EXPECT_EQ(plane.anchorPoint().z, 9);
    EXPECT_FALSE(composite(segment({1, 0, 1}, {1, 0, 0}), circle({}, 1))->isPlanar(plane, tol));
    EXPECT_FALSE(composite(corner(), segment({1, 1, 0}, {1, 1, 1}))->isPlanar(plane, tol));

    XoGeImpEntity3d* entity = nullptr;
    // An ellipse with a minor radius of 0 is flat but still has extent, so it isn't degenerate.
    EXPECT_FALSE(composite(ellipse({}, 2, 0, 0, 1))->isDegenerate(entity, tol));
    // The curve lies on the x axis, so scaling x by 0 shrinks it to a point. The entity handed
    // back is then a position, which the test takes over and releases.
    straight->transformBy(scaling(0, 1, 1));
    ASSERT_TRUE(straight->isDegenerate(entity, tol));
    EXPECT_TRUE(adopt<XoGeImpPosition3d>(entity));
}

TEST(CompositeCurve, IsPlanarWhereAPolylineThroughItsPointsIs) {
    using Chain = std::vector<std::pair<Point, Point>>;
    // Rows with a gap count the jump across it like a side. The 1e-5 rows form a pair: a skew of
    // that size within the plane is harmless, while the same amount out of the plane makes the
    // curve non-planar.
    const struct {
        Chain segments;
        bool planar;
    } cases[] = {
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 1, 0}}}, true},
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}}, true},
        {{{{0, 0, 0}, {2, 0, 0}}, {{3, 0, 1}, {1, 0, 1}}, {{1, 0, 1}, {1, 0, 0}}}, true},
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 1 + 1e-5, 0}}}, true},
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 1e-3, 0}, {0, 1e-3 + 1e-7, 0}}, {{0, 1e-3 + 1e-7, 0}, {0, 0, 0}}}, true},
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 1, 1e-5}}}, false},
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 1, 1}}}, false},
        {{{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {1, 1, 1}}}, false},
    };
    for (const XoGeMatrix3d& placement : {XoGeMatrix3d(), skewTurn()}) {
        for (const auto& [segments, planar] : cases) {
            std::vector<Curve> pieces;
            XoGeVoidPointerArray list;
            std::vector<Point> vertices;
            // Copies the end points, because they are moved to the placement and the table is used
            // again for the next one.
            for (auto [from, to] : segments) {
                from.transformBy(placement);
                to.transformBy(placement);
                list.append(pieces.emplace_back(segment(from, to)).get());
                // A joint adds one vertex and a gap adds two, so the polyline bridges gaps with a
                // side of its own.
                for (const Point& point : {from, to})
                    if (vertices.empty() || !vertices.back().isEqualTo(point, tol))
                        vertices.push_back(point);
            }
            XoGeImpPlanarEnt plane;
            XoGeImpPlanarEnt polylinePlane;
            // Checks the table against the polyline first, so a wrong expectation shows up before
            // the composite is judged.
            ASSERT_EQ(polyline(vertices)->isPlanar(polylinePlane, tol), planar);
            EXPECT_EQ(make<Composite>(list, true)->isPlanar(plane, tol), planar);
            if (!planar)
                continue;
            // A true answer isn't enough: the plane handed back has to pass through the vertices
            // too.
            for (const Point& vertex : vertices)
                EXPECT_LT(std::abs(plane.signedDistanceTo(vertex)), 1e-9) << vertex;
        }
    }
}

TEST(CompositeCurve, ProjectsItsIntervalAndLeavesOutPiecesWithoutACurveImage) {
    const XoGeImpPlanarEnt ceiling({0, 0, 1}, up);
    const auto stair = composite(corner(), segment({1, 1, 0}, {1, 1, 2}), segment({1, 1, 2}, {5, 1, 2}));
    // The breaks are 0, 1, 2, 4 and 8. The interval trims the first and last pieces, and the
    // vertical one from 2 to 4 drops out of the image, which leaves three. Parameter 5 is one unit
    // into the last piece, so the image ends at (2,1,1).
    stair->setInterval({0.5, 5}, true);
    const auto image = adopt<Composite>(stair->project(&ceiling, up, tol));
    EXPECT_EQ(image->pieceCount(), 3);
    EXPECT_EQ(pointAtShare(*image, 0), Point(0.5, 0, 1));
    EXPECT_EQ(pointAtShare(*image, 1), Point(2, 1, 1));

    // An offset curve has no image; a vertical segment has a point for one.
    const Curve mast = segment({3, 3, 0}, {3, 3, 2});
    const Curve contour = offset(ellipse({}, 2, 1), 0.1);
    ASSERT_EQ(contour->project(&ceiling, up, tol), nullptr);
    const auto cornerImage = adopt<Composite>(corner()->project(&ceiling, up, tol));
    const struct {
        XoGeOwned<Composite> curve;
        int pieces;
    } cases[] = {
        {composite(corner(), contour), 2}, {composite(contour, corner(), mast), 2},
        {composite(contour), 0},           {composite(mast), 0},
        {composite(mast, contour), 0},
    };
    // A curve with no piece left still yields a composite, just an empty one. Otherwise its image
    // has to match the corner's at equal shares, so the pieces left out take up no part of the
    // parameter range.
    for (const auto& [curve, pieces] : cases) {
        const auto projected = adopt<Composite>(curve->project(&ceiling, up, tol));
        ASSERT_TRUE(projected);
        ASSERT_EQ(projected->pieceCount(), pieces);
        if (pieces == 0)
            continue;
        for (double share : {0.0, 0.3, 0.7, 1.0})
            EXPECT_TRUE(near(pointAtShare(*projected, share), pointAtShare(*cornerImage, share)));
    }

    const auto flat = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    flat->setType2d(XoGeEntityType::Polyline2d);
    // The polyline is a single piece of the source, but its image has one piece for each of its
    // two sides.
    EXPECT_EQ(adopt<Composite>(unexploded(flat)->project(&ceiling, up, tol))->pieceCount(), 2);
}

TEST(CompositeCurve, ClosestPointsAlongASightSeeThePiecesThatCastNoCurve) {
    // Seen from above, the masts are points 2 away from the rail, and the probe crosses the contour.
    const Curve rail = segment({0, 5, 3}, {10, 5, 3});
    const Curve probe = segment({20, -5, 7}, {20, 5, 7});
    const Curve mast = segment({3, 3, 0}, {3, 3, 2});
    const Curve nearerMast = segment({7, 5.5, 0}, {7, 5.5, 2});
    // Seen from above: a short segment far off, and a mast 1 away from the first mast.
    const Curve otherMixed = composite(segment({20, 20, 0}, {21, 20, 0}), segment({3, 4, 0}, {3, 4, 5}));
    const Curve contour = offset(ellipse({20, 0, 0}, 2, 1), 0.1);
    // The slope passes over the corner, but its point nearest to the corner in space is one unit off the corner's
    // shadow. The interval leaves the contour out.
    const Curve slope = segment({0.5, -1, 7}, {0.5, 1, 9});
    // Not const, because it is moved into the table below.
    auto cornerOnly = composite(corner(), contour);
    cornerOnly->setInterval({0, 2}, true);
    // The nearest point is the start of a piece after a gap, whose joint names the end of the piece before.
    const auto broken = [](const Curve& after) { return composite(segment({0, 0, 0}, {1, 0, 0}), after); };
    const Curve farSegment = segment({5, 0, 0}, {6, 0, 0});
    const Curve post = segment({4, 0, -1}, {4, 0, 1});
    const Curve bar = segment({4, -1, 3}, {4, 1, 3});
    const struct {
        XoGeOwned<Composite> curve;
        const Curve& other;
        double gapAcrossSight;
    } cases[] = {
        {composite(mast), rail, 2},
        {composite(segment({3, 3, 0}, {3, 3, 1}), segment({3, 3, 1}, {3, 3, 2})), rail, 2},
        {composite(segment({0, 0, 0}, {1, 0, 0}), mast), rail, 2},
        {composite(mast, segment({0, 0, 0}, {1, 0, 0})), rail, 2},
        {composite(nearerMast, mast), rail, 0.5},
        {composite(mast, nearerMast), rail, 0.5},
        {composite(segment({0, 0, 0}, {1, 0, 0}), mast), otherMixed, 1},
        {composite(segment({0, 0, 0}, {1, 0, 0}), contour), probe, 0},
        {std::move(cornerOnly), slope, 0},
        {broken(farSegment), post, 1},
        {broken(farSegment), bar, 1},
    };
    const auto acrossSight = [](const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // Sampled finely enough that the nearest samples lie within a few thousandths of the answer.
    const auto bruteForceGap = [&](const XoGeImpCurve3d& a, const XoGeImpCurve3d& b) {
        const std::vector<Point> samplesOfB = denseSamples(b, 1000);
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point& onA : denseSamples(a, 1000))
            for (const Point& onB : samplesOfB)
                nearest = std::min(nearest, acrossSight(onA, onB));
        return nearest;
    };
    for (const auto& [curve, other, gap] : cases) {
        // Confirms the expected gap independently of the method under test. Sampling is coarse,
        // hence 5e-3 here and 1e-6 for the real answer.
        EXPECT_NEAR(bruteForceGap(*curve, *other), gap, 5e-3);
        // Each parameter handed back names the point handed back with it.
        const auto expectPair = [&](const XoGeImpPointOnCurve3d& onCurve, const XoGeImpPointOnCurve3d& onOther) {
            const Point a = onCurve.point3d(), b = onOther.point3d();
            EXPECT_TRUE(curve->isOn(a, tol) && other->isOn(b, tol)) << a << b;
            EXPECT_NEAR(acrossSight(a, b), gap, 1e-6) << a << b;
            // Matters most for the broken curves: the joint parameter 1 names (1,0,0), so
            // returning it together with the point (5,0,0) would fail here.
            EXPECT_TRUE(curve->pointAt(onCurve.parameter()).isEqualTo(a, tol)) << a;
            EXPECT_TRUE(other->pointAt(onOther.parameter()).isEqualTo(b, tol)) << b;
        };
        XoGeImpPointOnCurve3d onCurve(curve.get()), onOther(other.get());
        curve->closestBoundPointAlong(other.get(), up, onCurve, onOther, tol);
        expectPair(onCurve, onOther);

        XoGeImpPointOnCurve3d onComposite(curve.get()), onOtherFirst(other.get());
        // The results follow the curve that is asked, so the two arguments change places along
        // with the roles.
        other->closestBoundPointAlong(curve.get(), up, onOtherFirst, onComposite, tol);
        expectPair(onComposite, onOtherFirst);
    }
}

TEST(CompositeIntersection, AJointCountsOnceAndIsClassifiedByBothPieces) {
    // Each kind tells how one curve passes the other, seen from the sides of the other. In the
    // first row the corner arrives on the right of the line and leaves on its left, while the line
    // comes from the inside of the bend, the corner's left, and goes to its right.
    const struct {
        Curve other;
        int kind, otherKind;
    } cases[] = {
        {line({1, 0, 0}, {1, -1, 0}), RightToLeft, LeftToRight},
        {line({0, -1, 0}, {1, 1, 0}), TouchesLeft, TouchesRight},
        {line({0, -1, 0}, {-1, -1, 0}), TouchesRight, TouchesRight},
        {polyline({{1, -1, 0}, {1, 0, 0}, {2, 0, 0}}), TouchesLeft, TouchesRight},
        {polyline({{0, 1, 0}, {1, 0, 0}, {2, 0, 0}}), RightToLeft, LeftToRight},
        {circle({1, -1, 0}, 1), TouchesRight, TouchesRight},
    };
    for (const auto& [other, kind, otherKind] : cases) {
        const auto crossings = intersect(*corner(), *other);
        // Swapping the curves must swap the two kinds and change nothing else.
        const auto mirrored = intersect(*other, *corner());
        ASSERT_EQ(crossings.size(), 1u);
        ASSERT_EQ(mirrored.size(), 1u);
        EXPECT_NEAR(crossings[0].param1, 1, 1e-12);
        EXPECT_EQ(other->pointAt(crossings[0].param2), Point(1, 0, 0));
        EXPECT_EQ(std::pair(crossings[0].kind1, crossings[0].kind2), std::pair(kind, otherKind));
        EXPECT_EQ(std::pair(mirrored[0].kind2, mirrored[0].kind1), std::pair(kind, otherKind));
    }
}

TEST(CompositeIntersection, AnOverlapBeginsOrEndsAtAJoint) {
    // In the first row the line runs up along the second piece. The corner comes in from the
    // line's left and the line comes from below, on the corner's right. The other end of the
    // overlap is the corner's own end, so it adds no crossing.
    const struct {
        Curve other;
        XoGeRange range;
        int kind, otherKind;
    } cases[] = {
        {line({1, 5, 0}, {0, 2, 0}), {1, 2}, LeftToOverlap, RightToOverlap},
        {line({1, 5, 0}, {0, -2, 0}), {1, 2}, RightToOverlap, OverlapToRight},
        {line({7, 0, 0}, {1, 0, 0}), {0, 1}, OverlapToLeft, OverlapToRight},
    };
    for (const auto& [other, range, kind, otherKind] : cases) {
        XoGeIntersectionResults results;
        ASSERT_TRUE(corner()->intersectWith(other.get(), up, results, tol));
        const auto crossings = crossingsOf(results);
        ASSERT_EQ(crossings.size(), 1u);
        EXPECT_EQ(std::pair(crossings[0].kind1, crossings[0].kind2), std::pair(kind, otherKind));

        ASSERT_EQ(results.numOverlaps(), 1);
        XoGeRange range1, range2;
        Point start, end;
        bool same = false;
        results.getOverlap(0, range1, range2, start, end, same);
        EXPECT_EQ(range1, range);
        // The start is given in the direction of the composite. When the other curve runs the
        // opposite way, as in the second row, that point is at the upper end of its range.
        EXPECT_EQ(other->pointAt(same ? range2.lower() : range2.upper()), start);
    }
}

TEST(CompositeIntersection, ABranchBetweenTheSidesOfACuspCrossesIt) {
    // Two quarter circles that meet at the origin and open to the left.
    const auto in = circle({0, 1, 0}, 1, pi, 1.5 * pi);
    const auto out = circle({0, -1, 0}, 1, pi / 2, pi);
    const auto cusp = composite(in, out);
    // Both arcs and this line are tangent to the x axis at the origin, so tangents alone can't
    // tell the sides apart. The line arrives between the arcs, on the cusp's right, and leaves
    // outside, on its left. The vertical line stays outside and only touches the tip.
    const auto through = intersect(*composite(segment({-2, 0, 0}, {2, 0, 0})), *cusp);
    const auto past = intersect(*composite(segment({0, -2, 0}, {0, 2, 0})), *cusp);
    ASSERT_EQ(through.size(), 1u);
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(through[0].kind1, RightToLeft);
    EXPECT_EQ(past[0].kind1, TouchesLeft);
}

TEST(CompositeIntersection, WithItselfItReportsCrossingsButNeitherJointsNorTheSeam) {
    // The inward offset crosses itself once, where its sides overrun at (0.75,0.25,0). The last
    // row starts and ends exactly on its crossing (1,1,0), which must be counted once although the
    // seam lies there too.
    const std::pair<Curve, int> cases[] = {
        {unitSquare(), 0},
        {offsetOf(*unitSquare(), -0.5), 0},
        {offsetOf(*corner(), 0.25), 1},
        {composite(polyline({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}})), 1},
        {composite(polyline({{1, 1, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {1, 1, 0}})), 1},
    };
    for (const auto& [curve, count] : cases) {
        XoGeIntersectionResults results;
        curve->offsetSelfIntersections(results, up, 0, tol);
        EXPECT_EQ(results.numIntersections(), count);
        EXPECT_EQ(results.numOverlaps(), 0);
        for (const Crossing& crossing : crossingsOf(results))
            EXPECT_EQ(curve->pointAt(crossing.param1), curve->pointAt(crossing.param2));
    }

    XoGeIntersectionResults results;
    // The sides are about 2.83, 2 and 2.83 long, so the crossing is at about 1.41 and 6.24. The
    // first pair of ranges holds both parameters, and the second stops short at 1.
    EXPECT_TRUE(cases[3].first->selfIntersections({0, 2}, {4, 7}, up, results, tol));
    EXPECT_FALSE(cases[3].first->selfIntersections({0, 1}, {4, 7}, up, results, tol));
}

TEST(CompositeOffset, EachJointModeClosesAnOutsideCornerItsOwnWay) {
    // Each side stays 1 long and the offset is 0.5. The arc adds a quarter circle, pi / 4. The
    // segment touches that arc at its middle, and together with the lengthened sides adds 2 *
    // tan(pi / 8). Extending both sides by 0.5 gives 3. Mode 3 adds nothing and leaves the gap
    // open.
    const struct {
        int mode, pieces;
        double length;
    } cases[] = {{Composite::ArcJoint, 3, 2 + pi / 4},
                 {Composite::SegmentJoint, 3, 2 + 2 * std::tan(pi / 8)},
                 {Composite::ExtendedJoint, 2, 3},
                 {3, 2, 2}};
    for (const auto& [mode, pieces, length] : cases) {
        const auto source = corner();
        const auto outside = offsetOf(*source, -0.5, mode);
        EXPECT_EQ(outside->pieceCount(), pieces);
        EXPECT_NEAR(wholeLength(*outside), length, 1e-12);
        EXPECT_EQ(isConnected(*outside), mode != 3);
        EXPECT_EQ(invalidArcCount(*outside), 0);
        // Compares addresses: the offset refers to the very curve it was made from, which is why
        // source is kept in a variable.
        EXPECT_EQ(outside->offsetBaseCurve(), source.get());
    }
}

TEST(CompositeOffset, ASquareStaysClosed) {
    const auto rounded = offsetOf(*unitSquare(), -0.3);
    EXPECT_EQ(rounded->pieceCount(), 8);
    // Four sides of length 1 and four quarter arcs, which add up to a full circle of radius 0.3.
    EXPECT_NEAR(wholeLength(*rounded), 4 + 2 * pi * 0.3, 1e-12);
    EXPECT_TRUE(rounded->isClosed(tol) && isConnected(*rounded));
    EXPECT_EQ(offsetOf(*rounded, -0.3)->pieceCount(), 8); // smooth joints need no filler

    const auto mitred = offsetOf(*unitSquare(), -0.5, Composite::ExtendedJoint);
    // Each side grows by 0.5 at both ends, so it is 2 long.
    EXPECT_NEAR(wholeLength(*mitred), 8, 1e-12);
    EXPECT_TRUE(mitred->isClosed(tol));
}

TEST(CompositeOffset, AnInsideCornerGetsAnInvalidArcThatNothingMeets) {
    // Starts at the corner, the centre of the arc, and is about 0.57 long, so it crosses the arc
    // of radius 0.5 but stops before both offset sides. Distances see the invalid arc, which makes
    // them about 0, while intersections leave it out.
    const Curve probe = segment({1, 0, 0}, {0.6, 0.4, 0});
    const auto inside = offsetOf(*corner(), 0.5);
    const auto copy = adopt<Composite>(inside->copy());
    // The arc covers parameters 1 to about 1.79, so the copy starts inside it. The mark has to
    // survive copying, trimming and taking the copy apart, and the probe still crosses what is
    // left.
    copy->setInterval({1.1, copy->interval().upper()}, true);
    const auto exploded = composite(copy);
    for (const Composite* curve : {inside.get(), copy.get(), exploded.get()}) {
        EXPECT_TRUE(isConnected(*curve));
        EXPECT_EQ(invalidArcCount(*curve), 1);
        EXPECT_LT(curve->distanceTo(probe.get(), tol), 1e-12);
        EXPECT_TRUE(intersect(*curve, *probe).empty());
    }
}

TEST(CompositeOffset, AnInvalidArcTooShortToKeepIsNotMarked) {
    const auto kinked = composite(segment({0, 0, 0}, {1, 0, 0}), segment({1, 0, 0}, {2, 1e-5, 0}));
    // The bend is about 1e-5 and the offset 1e-6, so the arc would be about 1e-11 long. It is
    // dropped, and neither of the two remaining pieces may carry its mark.
    const auto inside = adopt<Composite>(kinked->offsetCurve(1e-6, up, nullptr, nullptr, 0, {1e-13, 1e-13}));
    EXPECT_EQ(inside->pieceCount(), 2);
    EXPECT_EQ(invalidArcCount(*inside), 0);
}

TEST(CompositeOffset, InvertedRangesAreMergedAndMappedPastExplodedPieces) {
    // The polyline stays one piece here, and only its offset is exploded.
    const auto zigzag = polyline({{-3, -2, 0}, {-2, -1, 0}, {0, -1, 0}});
    const auto first = circle({}, 1, -pi / 2, 0);
    const auto second = circle({}, 1, 0, pi / 2);
    const auto tail = segment({0, 1, 0}, {-2, 1, 0});
    const auto source = unexploded(zigzag, first, second, tail);

    XoGeDoubleArray starts, ends;
    // The offset is larger than the radius of 1, so both quarter arcs turn inside out to radius
    // 0.5 on the opposite side: the start (0,-1,0) lands at (0,0.5,0). The arcs adjoin, so they
    // give one range. It is in the offset's parameters, which are shifted by the extra pieces from
    // the zigzag.
    const auto inside = adopt<Composite>(source->offsetCurve(1.5, up, &starts, &ends, Composite::ArcJoint, tol));
    ASSERT_EQ(starts.length(), 1);
    EXPECT_EQ(inside->pointAt(starts[0]), Point(0, 0.5, 0));
    EXPECT_EQ(inside->pointAt(ends[0]), Point(0, -0.5, 0));

    // The same, with the inverted stretch inside the piece that is exploded.
    XoGeDoubleArray nestedStarts, nestedEnds;
    adopt(unexploded(source)->offsetCurve(1.5, up, &nestedStarts, &nestedEnds, Composite::ArcJoint, tol));
    ASSERT_EQ(nestedStarts.length(), 1);
    EXPECT_NEAR(nestedStarts[0], starts[0], 1e-12);
    EXPECT_NEAR(nestedEnds[0], ends[0], 1e-12);
}

TEST(CompositeOffset, CollapsesToAPointWhenAllPiecesDo) {
    const auto ring = composite(circle({1, 2, 0}, 1, 0, pi), circle({1, 2, 0}, 1, pi, 2 * pi));
    // Both half circles shrink onto their common centre, so the result is a position and not a
    // composite.
    EXPECT_EQ(adopt<XoGeImpPosition3d>(ring->offsetCurve(1, up, nullptr, nullptr, 0, tol))->point3d(), Point(1, 2, 0));
}

} // namespace
