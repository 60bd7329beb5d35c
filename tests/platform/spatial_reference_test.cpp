/*
 * Converts points, boxes and planes between coordinate systems named by text and compares them
 * with known or separately computed values. A reference is first given its source and target, then
 * converts in place, forwards by default and backwards when the last argument is false. Results
 * come back as codes, and a call that fails is expected to leave both the reference and the point
 * as they were.
 */
#include <vistrane/geometry/plane.h>
#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/platform/math/kernel_conversions.h>

#include <support/matchers.h>
#include <support/random.h>

#include <thread>

namespace {

using namespace Calvenor::Vistrane::Foundation;
using support::IsNear;

// The same place in the source and the target system of the first test. The height is 123 in both,
// as both measure it in metres.
constexpr VqVector3d lambert(193853, 258755, 123);
constexpr VqVector3d utm(494121.357, 4877417.392, 123);

TEST(SpatialReferenceThreads, ConvertsAKnownPointOnEightThreadsAtOnce) {
    // Declared before the threads, so that they are joined before the reference they share is
    // destroyed.
    VqSpatialReference reference;
    ASSERT_EQ(reference.setCoordinateSystem("EPSG:2993", "EPSG:3740", false), VqCode::Success);
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            std::vector<VqVector3d> points(500, lambert);
            EXPECT_EQ(reference.transform(points), VqCode::Success);
            EXPECT_THAT(points, testing::Each(IsNear(utm, 0.001)));
            EXPECT_EQ(reference.transform(points[0], false), VqCode::Success);
            EXPECT_THAT(points[0], IsNear(lambert, 1e-6));
        });
    }
}

TEST(SpatialReference, BoxesAndPlanesFollowTheirPoints) {
    VqSpatialReference reference;
    ASSERT_EQ(reference.setCoordinateSystem("EPSG:2993", "EPSG:2994", true), VqCode::Success); // metres to feet
    // The second argument is half the edge: the box measures 40 m, which becomes about 131.23
    // feet.
    const VqBox box(lambert, 20.0);
    const XoGePlane plane(toXoGePoint(lambert), XoGeVector3d(1, -2, 2));
    VqBox convertedBox = box;
    XoGePlane convertedPlane = plane;
    ASSERT_EQ(reference.transformBounds(convertedBox), VqCode::Success);
    ASSERT_EQ(reference.transformPlane(convertedPlane), VqCode::Success);
    EXPECT_THAT(convertedBox.getSize(), IsNear(box.getSize() / 0.3048, 1e-5));

    support::Random random;
    for (int i = 0; i < 50; ++i) {
        VqVector3d p = random.pointIn(box);
        // Measured before the conversion, which overwrites the point. The same distance in feet is
        // then expected from the converted plane.
        const double distance = plane.signedDistanceTo(toXoGePoint(p));
        reference.transform(p);
        EXPECT_TRUE(convertedBox.contains(p));
        EXPECT_NEAR(convertedPlane.signedDistanceTo(toXoGePoint(p)), distance / 0.3048, 1e-4);
    }
}

TEST(SpatialReference, HeightsChangeUnitWithTheSystemHoweverItIsNamed) {
    struct Case {
        const char* source;
        const char* target;
        double height; // what 123 becomes
    };
    constexpr double foot = 0.3048;
    const char* const feetWithDatumShift = "+proj=utm +zone=10 +ellps=GRS80 +towgs84=0,0,0 +units=ft";
    // A vertical system after the plus sign decides the unit of the height; without one the height
    // follows the unit of the horizontal system. So 123 becomes about 403.54 going from metres to
    // feet and about 37.49 the other way, but stays 123 in the fourth case, where the target is in
    // feet and its heights are in metres.
    const Case cases[] = {{"EPSG:2993", feetWithDatumShift, 123 / foot},
                          {"EPSG:2994+8228", "EPSG:2993", 123 * foot},
                          {"EPSG:2993+5703", "EPSG:2994", 123 / foot},
                          {"EPSG:2993", "EPSG:2994+5703", 123},
                          {"EPSG:2994+8228", "EPSG:2993+5703", 123 * foot}};
    for (const auto& [source, target, height] : cases) {
        SCOPED_TRACE(std::string(source) + " to " + target);
        VqSpatialReference reference;
        ASSERT_EQ(reference.setCoordinateSystem(source, target, true), VqCode::Success);
        VqVector3d point = lambert;
        ASSERT_EQ(reference.transform(point), VqCode::Success);
        EXPECT_NEAR(point.z, height, 1e-6);
        ASSERT_EQ(reference.transform(point, false), VqCode::Success);
        EXPECT_THAT(point, IsNear(lambert, 1e-5));
    }
}

TEST(SpatialReference, FailuresGiveACodeAndChangeNothing) {
    VqSpatialReference reference;
    // This pair has to survive the failing calls below. The last conversion of the test proves it,
    // as it still reads degrees and gives metres.
    ASSERT_EQ(reference.setCoordinateSystem("EPSG:4326", "EPSG:3740", false), VqCode::Success);
    EXPECT_EQ(reference.setCoordinateSystem("", "EPSG:3740", false), VqCode::EmptyCoordinateSystem);
    for (const char* unknown : {"EPSG:999999", "foo", "+proj=nothing"})
        EXPECT_EQ(reference.setCoordinateSystem("EPSG:2993", unknown, false), VqCode::Failure) << unknown;

    // Longitude comes first. A latitude of 100 does not exist, while the second point lies where
    // the zone's central meridian, with its easting of 500,000 m, meets the equator.
    VqVector3d beyondThePole(0, 100, 0), onTheCentralMeridian(-123, 0, 0);
    EXPECT_EQ(reference.transform(beyondThePole), VqCode::Failure);
    EXPECT_EQ(beyondThePole, VqVector3d(0, 100, 0));
    EXPECT_EQ(reference.transform(onTheCentralMeridian), VqCode::Success);
    EXPECT_THAT(onTheCentralMeridian, IsNear(VqVector3d(500'000, 0, 0), 3.0));
}

} // namespace
