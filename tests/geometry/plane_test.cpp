/*
 * Checks planes, whole and bounded, for construction, equality, intersection, distance, closest
 * points and evaluation. XoGePlane is compared with the equation n·x + d = 0 worked out here from
 * random points. XoGeImpPlanarEnt is tried on a unit square with answers found by hand, and on
 * random parallelograms, where the solver must do at least as well as the best pair of sampled
 * points. The random source, the sampling helpers and tol come from the shared fixtures.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/polyline.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/geometry/plane_impl.h>

#include <thread>

namespace kernel_test {
namespace {

// The last argument bounds the plane to parameters 0 to 1 along both axes.
XoGeImpPlanarEnt unitSquare(const Point& corner = {}) {
    return {corner, Vector::xAxis, Vector::yAxis, true};
}

XoGeImpPlanarEnt randomParallelogram(Random& random) {
    return {random.point(3), random.vector(3), random.vector(3), true};
}

// Gives 13 by 13 points, with the corners and edges included.
std::vector<Point> gridOn(const XoGeImpPlanarEnt& parallelogram) {
    constexpr int steps = 12;
    std::vector<Point> points;
    for (int u = 0; u <= steps; ++u)
        for (int v = 0; v <= steps; ++v)
            points.push_back(parallelogram.pointAt(double(u) / steps, double(v) / steps));
    return points;
}

TEST(Plane, EveryConstructorGivesThePlaneOfItsEquation) {
    Random random;
    for (int round = 0; round < 50; ++round) {
        const Point origin = random.point(), p1 = random.point(), p3 = random.point();
        const Vector n = (p1 - origin).crossProduct(p3 - origin);
        // Chosen so that n·x + d is 0 at origin. n is not a unit vector, which is why the expected
        // distance below is divided by its length.
        const double d = -n.dotProduct(origin.toVector());
        // A plane that was mirrored before being set: nothing of the mirroring may survive in the
        // sign of its distances.
        XoGePlane mirroredThenSet;
        mirroredThenSet.transformBy(XoGeMatrix3d().setScaling(-1));
        mirroredThenSet.set(origin, n);

        for (const XoGePlane& plane :
             {XoGePlane(p1, origin, p3), XoGePlane(origin, n), XoGePlane(n.x, n.y, n.z, d), mirroredThenSet}) {
            const Point point = random.point();
            const double expected = (n.dotProduct(point.toVector()) + d) / n.length();
            EXPECT_NEAR(plane.signedDistanceTo(point), expected, 1e-12);
            EXPECT_NEAR(plane.distanceTo(point), std::abs(expected), 1e-12);
            EXPECT_TRUE(plane.isOn(p1));
            // One step of 1e-9 along the normal must already count as off the plane.
            EXPECT_FALSE(plane.isOn(p1 + n.normal() * 1e-9));

            Vector normal;
            double offset = 0;
            plane.getCoefficients(normal.x, normal.y, normal.z, offset);
            EXPECT_EQ(normal, n.normal());
            EXPECT_NEAR(offset, d / n.length(), 1e-12);
        }
        // Of the three points, the middle one becomes the anchor.
        EXPECT_EQ(XoGePlane(p1, origin, p3).anchorPoint(), origin);
    }
    EXPECT_EQ(XoGePlane().signedDistanceTo({1, 2, 5}), 5);
    // 2z - 4 = 0 is the plane z = 2, and its anchor is the foot of the perpendicular from the
    // origin.
    EXPECT_EQ(XoGePlane(0, 0, 2, -4).anchorPoint(), Point(0, 0, 2));
}

TEST(Plane, GivesBackTheUnitCoefficientsThatItWasMadeFromUntilItChanges) {
    const auto coefficientsOf = [](const XoGePlane& plane) {
        std::array<double, 4> k{};
        plane.getCoefficients(k[0], k[1], k[2], k[3]);
        return k;
    };
    Random random;
    for (int round = 0; round < 50; ++round) {
        const auto k = coefficientsOf({random.point(1e6), random.vector()});
        XoGePlane plane(k[0], k[1], k[2], k[3]);
        // Compares for exact equality, so the coefficients must come back unchanged instead of
        // being computed again from a point and two axes, which would round.
        EXPECT_EQ(coefficientsOf(plane), k);
        plane.transformBy(XoGeMatrix3d().setTranslation(plane.normal()));
        // Moving the plane by its unit normal n replaces x by x - n in the equation, so d drops by
        // n·n = 1. Coefficients kept from the constructor would be out of date here.
        EXPECT_NEAR(coefficientsOf(plane)[3], k[3] - 1, 1e-8);
    }
}

TEST(Plane, PointsKeepTheirSideUnderAffineMapsAndMirrors) {
    Random random;
    for (int round = 0; round < 100; ++round) {
        const XoGePlane plane(random.point(), random.vector());
        const XoGeMatrix3d matrix = random.affineMap();
        XoGePlane image = plane;
        image.transformBy(matrix);
        const Point point = random.point();
        // A positive product means that the point and its image lie on the same side. A mirroring
        // map turns the cross product of the moved axes around, so the normal has to make up for
        // it.
        EXPECT_GT(plane.signedDistanceTo(point) * image.signedDistanceTo(matrix * point), 0);
        // An affine map keeps points on the plane but not right angles, so the foot is found
        // before mapping.
        EXPECT_NEAR(image.signedDistanceTo(matrix * point.orthoProject(plane)), 0, 1e-11);
    }
}

TEST(Plane, EqualityGoesByOriginAndAxesAndSamenessByPoints) {
    const XoGePlane plane;
    // Covers the same points as the default plane z = 0 from another origin, so it is the same
    // plane but not an equal one. An opposite normal, as in (0, 0, -1, 0), does not matter for
    // sameness either, while an offset of 1e-9 does.
    const XoGePlane shifted(Point(1, 0, 0), Vector::zAxis);
    EXPECT_TRUE(plane.isEqualTo(XoGePlane(0, 0, 3, 0)));
    EXPECT_FALSE(plane.isEqualTo(shifted));
    EXPECT_FALSE(plane.isEqualTo(XoGeLine3d()));
    EXPECT_TRUE(plane.isSamePlaneAs(shifted));
    EXPECT_TRUE(plane.isSamePlaneAs(XoGePlane(0, 0, -1, 0)));
    EXPECT_FALSE(plane.isSamePlaneAs(XoGePlane(0, 0, 1, 1e-9)));
}

TEST(Plane, ADegenerateOneHoldsNoPointAndMeetsNoLine) {
    // Three points on one line leave the normal undefined, so every query has to answer no rather
    // than accept a point by chance.
    const XoGePlane collapsed(Point(1, 0, 0), Point(2, 0, 0), Point(3, 0, 0));
    Point hit;
    EXPECT_FALSE(collapsed.isOn({5, 5, 5}));
    EXPECT_FALSE(collapsed.intersectWith(XoGeLine3d({}, {1, 1, 1}), hit));
}

TEST(Plane, MeetsLinesAndPlanesUnlessParallel) {
    Random random;
    for (int round = 0; round < 50; ++round) {
        const XoGePlane a(random.point(), random.vector()), b(random.point(), random.vector());
        const XoGePlane c(random.point(), random.vector());
        XoGeLine3d line;
        Point corner;
        ASSERT_TRUE(a.intersectWith(b, line));
        // The direction follows the order of the operands: swapping a and b would turn the line
        // around.
        EXPECT_TRUE(line.direction().pointsSameWayAs(a.normal().crossProduct(b.normal())));
        ASSERT_TRUE(c.intersectWith(line, corner));
        // The corner was found from c and the line alone, so its distance to a and b also tests
        // the line.
        for (const XoGePlane* plane : {&a, &b, &c})
            EXPECT_NEAR(plane->signedDistanceTo(corner), 0, 1e-9);
        // An opposite normal is as parallel as an equal one; the same goes for the line in the
        // next check, whose direction is perpendicular to the normal.
        EXPECT_FALSE(a.intersectWith(XoGePlane(random.point(), -a.normal()), line));
        EXPECT_FALSE(a.intersectWith(XoGeLine3d(random.point(), a.normal().orthogonalUnit()), corner));
    }
}

TEST(PlaneThreads, ManyThreadsQueryOnePlane) {
    const XoGePlane plane(0, 0, 1, -2);
    const XoGeLine3d line({1, 1, 0}, Vector::zAxis);
    // Declared after plane and line, so the threads are joined by their destructors before the
    // objects they refer to go away.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread)
        threads.emplace_back([&] {
            Point hit;
            EXPECT_TRUE(plane.intersectWith(line, hit) && plane.isOn(hit));
            // The plane is z = 2 and the origin is below it, so the distances are 2 and -2.
            EXPECT_EQ(plane.distanceTo({}) + plane.signedDistanceTo({}), 0);
            EXPECT_TRUE(XoGePlane(plane).isEqualTo(plane));
        });
}

TEST(BoundedPlane, KnowsItsExtentAlsoAfterAssignment) {
    XoGeImpPlanarEnt square;
    // Assigns to a default plane, which has no bounds, so the bounds must be copied along with the
    // axes.
    square = unitSquare();
    EXPECT_EQ(square.type(true), XoGeEntityType::BoundedPlane);
    EXPECT_TRUE(square.isOn({0.5, 0.5, 0}, tol));
    EXPECT_TRUE(square.isWithinBounds({1 + 1e-11, 0, 0}, tol));
    EXPECT_FALSE(square.isWithinBounds({2, 0, 0}, tol));
    EXPECT_FALSE(square.isOn({0.5, -0.1, 0}, tol));
    // The point drops to (2, 0.5, 0) and is then held to the square at x = 1.
    EXPECT_EQ(square.closestPointTo(Point(2, 0.5, 3), tol), Point(1, 0.5, 0));

    XoGeImpSurface::Edges edges;
    ASSERT_TRUE(square.getBoundaryCurves(edges));
    const Point corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The edges run around the square, each starting where the one before ended; the remainder by
    // 4 closes the loop. One step per curve samples just its two ends.
    for (int side = 0; side < 4; ++side)
        EXPECT_THAT(denseSamples(*edges[side], 1), testing::ElementsAre(corners[side], corners[(side + 1) % 4]));
}

TEST(BoundedPlane, ThreePointsBoundItWhicheverWayItFaces) {
    Random random;
    for (int round = 0; round < 20; ++round) {
        const Point p1 = random.point();
        const Point origin = random.point();
        const Point p3 = random.point();
        const Vector toP1 = p1 - origin;
        const Vector toP3 = p3 - origin;
        for (const bool reversed : {false, true}) {
            XoGeImpPlanarEnt plane;
            // Facing the other way is left over from before set, and must change neither the
            // normal nor the side on which the parallelogram lies.
            if (reversed)
                plane.reverseNormal();
            plane.set(p1, origin, p3, true);
            EXPECT_THAT(plane.normal(), IsNear(toP1.crossProduct(toP3).normal(), 1e-12));
            // The points origin + s toP1 + t toP3 of the parallelogram, and beyond each of its sides.
            for (const double s : {0.0, 0.4, 1.0})
                for (const double t : {0.0, 0.7, 1.0})
                    EXPECT_TRUE(plane.isOn(origin + toP1 * s + toP3 * t, tol)) << reversed << ' ' << s << ' ' << t;
            // Four pairs lie 0.1 beyond one side each. The last, t = -0.9, lies deep in the
            // parallelogram that a wrong sign on toP3 would give.
            for (const auto& [s, t] : {std::pair{-0.1, 0.5}, {1.1, 0.5}, {0.5, -0.1}, {0.5, 1.1}, {0.5, -0.9}})
                EXPECT_FALSE(plane.isOn(origin + toP1 * s + toP3 * t, tol)) << reversed << ' ' << s << ' ' << t;
        }
    }
}

TEST(BoundedPlane, CutsTheCommonLineToItsBounds) {
    const auto cut = [](const XoGeImpPlanarEnt& a, const XoGeImpPlanarEnt& b) {
        XoGeImpLinearEnt3d line;
        // An empty list stands for no common line, so that the cases below can be written as plain
        // lists of end points.
        return a.intersectWith(b, line, tol) ? denseSamples(line, 1) : std::vector<Point>();
    };
    using testing::UnorderedElementsAre;
    // The plane x = 0.5 crosses the square from side to side, and here the direction is checked
    // too.
    EXPECT_THAT(cut(unitSquare(), {1, 0, 0, -0.5}), testing::ElementsAre(Point(0.5, 0, 0), Point(0.5, 1, 0)));
    EXPECT_THAT(cut({1, -1, 0, 0}, unitSquare()), UnorderedElementsAre(Point(0, 0, 0), Point(1, 1, 0)));
    // The plane y = 0 runs along an edge, which counts as a cut, while a single shared corner does
    // not.
    EXPECT_THAT(cut(unitSquare(), {0, 1, 0, 0}), UnorderedElementsAre(Point(0, 0, 0), Point(1, 0, 0)));
    EXPECT_THAT(cut(unitSquare(), {1, 1, 0, 0}), testing::IsEmpty()) << "grazes a corner";
    EXPECT_THAT(cut(unitSquare(), {1, 0, 0, -2}), testing::IsEmpty());
    // The wall stands at x = 0.5 and spans y from 0.25 to 2.25. The square ends at y = 1, so both
    // outlines trim the common line.
    const XoGeImpPlanarEnt wall(Point(0.5, 0.25, -1), Vector(0, 2, 0), Vector(0, 0, 2), true);
    EXPECT_THAT(cut(unitSquare(), wall), UnorderedElementsAre(Point(0.5, 0.25, 0), Point(0.5, 1, 0)));

    XoGeImpPlanarEnt halfPlane;
    // Leaves the first parameter free and gives the second just an upper limit, so the region is y
    // ≤ 3. Its cut with x = 0 is a ray with one end.
    halfPlane.setEnvelope({}, XoGeRange().setUpper(3));
    // Turning the cutting plane around reverses the common line, so the limit at y = 3 has to move
    // to the ray's other end.
    for (const double facing : {1.0, -1.0}) {
        XoGeImpLinearEnt3d ray;
        ASSERT_TRUE(halfPlane.intersectWith({facing, 0, 0, 0}, ray, tol));
        EXPECT_TRUE(ray.isOn({0, -100, 0}, tol));
        EXPECT_FALSE(ray.isOn({0, 3.1, 0}, tol));
    }
}

TEST(BoundedPlane, ClosestPointsBeatBruteForce) {
    Random random;
    for (int round = 0; round < 12; ++round) {
        const XoGeImpPlanarEnt patch = randomParallelogram(random), other = randomParallelogram(random);
        Point onOther;
        Point onPatch = patch.closestPointTo(&other, onOther, tol);
        // Both points must lie on their patches; otherwise a distance that is too small would pass
        // the next check.
        EXPECT_TRUE(patch.isOn(onPatch, tol) && other.isOn(onOther, tol));
        // The grids are coarse, so their least distance is an upper limit and not the exact
        // answer.
        EXPECT_LE(onPatch.distanceTo(onOther), leastDistance(gridOn(patch), gridOn(other)) + 1e-9);

        const XoGeImpLinearEnt3d segment(random.point(), random.point(), true, true);
        const FormulaCurve bent = randomCubic(random);
        XoGeImpEllipArc3d arc({}, Vector::xAxis, Vector::yAxis, 3, 2, 0, random.real(1, 6));
        arc.transformBy(random.motion(2));
        const XoGeImpPolyline3d zigzag(XoGePoint3dArray(std::array{random.point(), random.point(), random.point()}));
        // The list names the base type because the four curves are of different classes.
        for (const auto* curve : std::initializer_list<const XoGeImpCurve3d*>{&segment, &bent, &arc, &zigzag}) {
            XoGeImpPointOnCurve3d onCurve;
            XoGeImpPointOnSurface onSurface;
            curve->closestBoundPointTo(&patch, onCurve, onSurface, tol);
            // The solver gives surface parameters, which are turned into a point here to test that
            // they lie within the bounds.
            onPatch = patch.pointAt(onSurface.parameter().x, onSurface.parameter().y);
            EXPECT_TRUE(patch.isOn(onPatch, tol));
            EXPECT_LE(onPatch.distanceTo(curve->pointAt(onCurve.parameter())),
                      leastDistance(gridOn(patch), denseSamples(*curve, 60)) + 1e-9);
        }
    }
}

TEST(Plane, DistancesToParallelAndCrossingEntities) {
    const XoGeImpPlanarEnt ground, ceiling(0, 0, 1, -2), wall(1, 0, 0, -7);
    const XoGeImpPlanarEnt square = unitSquare(), above = unitSquare({0, 0, 2});
    const XoGeImpLinearEnt3d level(Point(0, 5, 3), Vector::xAxis, false, false);
    const XoGeImpLinearEnt3d hanging(Point(0, 0, 5), Point(0, 0, 1), true, true);
    EXPECT_EQ(ground.distanceTo(&ceiling, tol), 2);
    EXPECT_EQ(ground.distanceTo(&wall, tol), 0);
    EXPECT_EQ(square.distanceTo(&above, tol), 2);
    EXPECT_EQ(square.distanceTo(&ceiling, tol), 2);
    // The wall is x = 7 and the square ends at x = 1. The whole ground plane would meet the wall,
    // so the 6 shows that the bounds are respected.
    EXPECT_EQ(wall.distanceTo(&square, tol), 6);
    EXPECT_EQ(ground.distanceTo(&level, tol), 3);
    // The line runs at y = 5, z = 3. The nearest edge of the square is y = 1, z = 0, so the
    // distance is √(4² + 3²) = 5.
    EXPECT_EQ(square.distanceTo(&level, tol), 5);
    // The segment ends at z = 1, above the ground; extended to a whole line it would give 0.
    EXPECT_EQ(ground.distanceTo(&hanging, tol), 1);
}

TEST(Plane, EvaluatesUnderTheCachesTransform) {
    XoGeImpPlanarEnt plane(Point(1, 0, 0), Vector(2, 0, 0), Vector(1, 1, 0), false);
    plane.reverseNormal();
    XoGeSurfaceEvalCache cache;
    cache.transformBy(XoGeMatrix3d().setRotationAbout(pi / 2, Vector::xAxis));
    // The point is (1, 0, 0) + 1 · (2, 0, 0) + 2 · (1, 1, 0) = (5, 2, 0). A quarter turn about x
    // takes (x, y, z) to (x, -z, y), which gives (5, 0, 2).
    cache.setParameter({1, 2});
    plane.evaluate(2, cache, true);
    plane.evalNormal(cache);
    EXPECT_EQ(cache.getPosition(), Point(5, 0, 2));
    EXPECT_EQ(cache.get(cache.Dv), Vector(1, 0, 1));
    // The reversed normal (0, 0, -1) turns into (0, 1, 0). The reversal has no effect on the
    // position or on Dv.
    EXPECT_EQ(cache.get(cache.Normal), Vector::yAxis);
    EXPECT_TRUE(cache.isValid(cache.Duv));
    // The turn belongs to the cache; the plane itself stays as it was.
    EXPECT_EQ(plane.normal(), -Vector::zAxis);
}

} // namespace
} // namespace kernel_test
