/*
 * Checks the geometry value types and the locale helper against results worked out by hand or
 * reached by a second route through the same types. Points, vectors, matrices and ranges compare
 * within tolerances, so several tests first pin down where such a comparison flips and later ones
 * rely on it. The array tests follow one container through a chain of calls, where a step starts
 * from the contents the previous one left. Random input comes from the fixtures, and release
 * levels are compared at compile time.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/locale_helper.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/geometry/release_level.h>

#include <sstream>

namespace kernel_test {
namespace {

TEST(KernelVector, NormalizeLeavesTinyVectorsAlone) {
    EXPECT_THAT(Vector(3, 0, 4).normal(), IsNear(Vector(0.6, 0, 0.8), 1e-15));
    // Too short to normalise: the vector comes back unscaled, and the zero vector gives length 0
    // rather than NaN.
    EXPECT_EQ(Vector(1e-13, 0, 0).normal().x, 1e-13);
    EXPECT_EQ(Vector().normal().length(), 0.0);
}

TEST(KernelVector, ComparesWithinAbsoluteTolerances) {
    // The limit of 1e-10 is inclusive for points, while vectors are told apart at 1e-11 already.
    EXPECT_EQ(Point(1e-10, 0, 0), Point::origin);
    EXPECT_NE(Point(1.0000001e-10, 0, 0), Point::origin);
    EXPECT_NE(Vector(1e-11, 0, 0), Vector::zeroVector);
    EXPECT_TRUE(Vector(2, 0, 0).isAlignedWith({-1, 0, 0}));
    EXPECT_FALSE(Vector(2, 0, 0).pointsSameWayAs({-1, 0, 0}));
    // The raw dot product is 1e6 * 1e-7 = 0.1, but the cosine is only 1e-13, so the lengths must
    // be taken out before comparing.
    EXPECT_TRUE(Vector(1e6, 0, 0).isAtRightAngleTo({1e-7, 1e6, 0}));
    // Signs are ignored, and a tie in magnitude goes to the lower index.
    EXPECT_EQ(Vector(-2, 2, 2).dominantAxis(), 0);
    EXPECT_EQ(Vector(1, -2, 2).dominantAxis(), 1);
    EXPECT_EQ(Vector(2, 1, -3).dominantAxis(), 2);
}

TEST(KernelVector, OrthogonalVectorSwitchesNearTheZAxis) {
    // With x and y both below 1/64 the result is Y cross input, otherwise Z cross input, as for
    // (1, 2, 3) giving (-2, 1, 0). Exactly 1/64 is on the Z side. The third input is parallel to
    // Y, where Y cross input would vanish, so Z is used there too.
    const std::pair<Vector, Vector> cases[] = {{{0, 0, 1}, {1, 0, 0}},
                                               {{0.01, 0.01, 0}, {0, 0, -0.01}},
                                               {{0, 0.01, 0}, {-0.01, 0, 0}},
                                               {{1.0 / 64, 0, 1}, {0, 1.0 / 64, 0}},
                                               {{1, 2, 3}, {-2, 1, 0}}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(input.orthogonalUnit(), expected.normal());
}

TEST(KernelVector, AnglesRunCounterClockwiseAboutTheReference) {
    for (const bool useAtan2 : {true, false}) {
        for (const double angle : {0.0, 0.3, 2.0, 4.0, 6.0}) {
            const Vector turned(2 * std::cos(angle), 2 * std::sin(angle), 0);
            EXPECT_NEAR(Vector::xAxis.angleAround(turned, Vector::zAxis, useAtan2), angle, 1e-12);
        }
        // Reversing the reference turns a quarter turn into three quarters, as angles run from 0
        // to 2 pi.
        EXPECT_NEAR(Vector::xAxis.angleAround(Vector::yAxis, -Vector::zAxis, useAtan2), 1.5 * pi, 1e-12);
    }
    // The first vector points the opposite way but is too short to have a direction, so the angle
    // is 0, not pi.
    EXPECT_EQ(Vector(-1e-11, 0, 0).angleAround(Vector::xAxis, Vector::zAxis), 0.0);
}

TEST(KernelMatrix, InverseUndoesAffineAndProjectiveMaps) {
    Random random;
    for (int round = 0; round < 50; ++round) {
        XoGeMatrix3d matrix = random.affineMap();
        // Odd rounds get a random bottom row and become projective; the inverse must report itself
        // affine in even rounds only.
        if (round % 2)
            for (int column = 0; column < 4; ++column)
                matrix(3, column) = random.real(-1, 1);
        const Point point = random.point();
        EXPECT_THAT(matrix.inverse() * (matrix * point), IsNear(point, 1e-8));
        EXPECT_EQ(matrix.inverse().isAffine(), round % 2 == 0);
    }
}

TEST(KernelMatrix, AppliesTheRightFactorFirstAndDividesPointsByW) {
    XoGeMatrix3d matrix = XoGeMatrix3d().setTranslation({1, 0, 0});
    matrix.multiplyFromLeft(XoGeMatrix3d().setRotationAbout(pi / 2, {0, 0, 7}, {0, 1, 0}));
    // The translation gives (1, 0, 0); seen from the centre (0, 1, 0) that is (1, -1), which a
    // quarter turn makes (1, 1), hence (1, 2, 0).
    EXPECT_EQ(matrix * Point::origin, Point(1, 2, 0));
    EXPECT_EQ(XoGeMatrix3d().setScaling(3, {1, 1, 1}) * Point(2, 1, 0), Point(4, 1, -2));
    EXPECT_EQ(XoGeMatrix3d().setRotationAbout(2 * pi / 3, {1, 1, 1}) * Vector(1, 2, 3), Vector(3, 1, 2));

    XoGeMatrix3d halving = matrix;
    halving(3, 3) = 2;
    // The point (1, 2, 0) is divided by w = 2, whereas the vector is not.
    EXPECT_EQ(halving * Point::origin, Point(0.5, 1, 0));
    EXPECT_EQ(halving * Vector::xAxis, Vector::yAxis);
    EXPECT_TRUE(halving.isEqualTo(matrix));
}

TEST(KernelMatrix, ReflectsAndProjectsByASkewPlane) {
    Random random;
    const XoGePlane plane(random.point(), random.point(), random.point());
    const Point point = random.point();
    const Vector direction = random.vector();

    const Point foot = point - plane.normal() * plane.signedDistanceTo(point);
    EXPECT_EQ(point.orthoProject(plane), foot);
    EXPECT_EQ(XoGeMatrix3d().setReflection(plane) * point, foot + (foot - point));

    const Point image = XoGeMatrix3d().setParallelProjection(plane, direction) * point;
    EXPECT_TRUE(plane.isOn(image));
    EXPECT_TRUE((image - point).isAlignedWith(direction));
    EXPECT_EQ(point.projectAlong(plane, direction), image);
    // This direction lies in the plane and never meets it, so the point is returned as it was.
    EXPECT_EQ(point.projectAlong(plane, plane.normal().orthogonalUnit()), point);

    Point origin;
    Vector u, v;
    plane.axesAndOrigin(origin, u, v);
    const XoGePoint2d coordinates = point.planeCoordinates(plane);
    EXPECT_EQ(origin + u * coordinates.x + v * coordinates.y, foot);
}

TEST(KernelArray, DoublesWhileSmallThenGrowsBy64KiB) {
    XoGePoint3dArray points(0, 8);
    std::vector<int> capacities;
    for (int index = 0; index < 7000; ++index) {
        // The appended value is read from the array itself, so it must survive the moment when
        // growth replaces the storage.
        ASSERT_EQ(points.append(index ? points[0] : Point(1, 2, 3)), index);
        if (capacities.empty() || capacities.back() != points.physicalLength())
            capacities.push_back(points.physicalLength());
    }
    // 64 KiB hold 2730 points of 24 bytes, so after 4096 come 4096 + 2730 = 6826 and then 9556.
    EXPECT_THAT(capacities, testing::ElementsAre(8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 6826, 9556));
    EXPECT_THAT(points, testing::Each(Point(1, 2, 3)));
}

TEST(KernelArray, InsertsRemovesAndResizes) {
    XoGeIntArray values;
    // Removing from an empty array does nothing.
    values.removeAt(0);
    for (const int value : {1, 2, 3, 2})
        values.append(value);
    values.insertAt(1, 9);
    values.removeAt(0);
    EXPECT_THAT(values, testing::ElementsAre(9, 2, 3, 2));
    // The search starts at index 2 and so passes over the 2 at index 1.
    EXPECT_EQ(values.findIndex(2, 2), 3);
    EXPECT_EQ(values.findIndex(1), -1);
    EXPECT_TRUE(values.contains(9));
    EXPECT_FALSE(values.contains(9, 1));

    XoGeIntArray copy;
    copy = values;
    EXPECT_EQ(copy.physicalLength(), 4);
    // A capacity below the count cuts off the tail; a negative count below acts as zero and keeps
    // the storage.
    values.setCapacity(2);
    EXPECT_THAT(values, testing::ElementsAre(9, 2));
    values.setCount(-5);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(values.physicalLength(), 2);
    EXPECT_THAT(copy, testing::ElementsAre(9, 2, 3, 2));
}

TEST(KernelRange, ComparesWithinItsToleranceAndKnowsOpenSides) {
    const XoGeRange unit(0, 1);
    const XoGeRange ray = XoGeRange().setHalfBounded(true, 0.5);
    EXPECT_TRUE(unit.contains(1 + 1e-13));
    EXPECT_FALSE(unit.contains(1 + 1e-11));
    EXPECT_TRUE(unit.overlaps({1 + 1e-13, 2}));
    EXPECT_TRUE(unit.precedes({1.1, 2}));
    EXPECT_FALSE(ray.precedes({7, 8}));
    EXPECT_EQ(ray.length(), -1);
    // The ray is open above, so 9 changes nothing and -1 only moves the lower end.
    EXPECT_EQ(XoGeRange(ray).extendTo(9).extendTo(-1), XoGeRange().setLower(-1));
    EXPECT_NE(ray, XoGeRange(0.5, 0.5));

    XoGeRange common;
    EXPECT_TRUE(unit.commonPart(ray, common));
    EXPECT_EQ(common, XoGeRange(0.5, 1));
    EXPECT_FALSE(unit.commonPart({2, 3}, common));
    // Without a common part the result is still written, with its ends inverted, so callers must
    // look at the returned value.
    EXPECT_EQ(common, XoGeRange(2, 1));
}

static_assert(XoGeReleaseLevel(3, 2, 9, 9) < XoGeReleaseLevel(3, 200, 0, 0));
static_assert(!(XoGeReleaseLevel::current() < XoGeReleaseLevel::current()));

TEST(LocaleHelper, WritesDecimalPointsForItsLifetime) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // A new stream takes on the global locale of that moment, which makes the current decimal mark
    // visible.
    const auto half = [] { return (std::ostringstream() << 0.5).str(); };
    const std::locale original = std::locale::global(std::locale(std::locale::classic(), new Comma));
    {
        const LocaleHelper outer;
        { const LocaleHelper inner; }
        // The end of the inner helper must not bring the comma back while the outer one lives.
        EXPECT_EQ(half(), "0.5");
    }
    EXPECT_EQ(half(), "0,5");
    std::locale::global(original);
}

} // namespace
} // namespace kernel_test
