/*
 * Follows a project through a change of its coordinate system. Scans are added with a system of
 * their own, the project is given a target, either one for all or a map from scan to system, and
 * the tests look at what moves along: bounds, camera, loaded points, regions and scans added
 * later. Refused targets and a failure partway through are covered as well.
 */
#include <tests/project/fixtures.h>

namespace {

const std::wstring oregon = L"EPSG:2993";
const std::wstring utm = L"EPSG:3740";
/// One place, in each of the two.
const VqVector3d inOregon(193853, 258755, 123);
// Heights are equal, as both systems use metres.
const VqVector3d inUtm(494121.357, 4877417.392, 123);

struct CoordinateSystems : Test {
    VoxelTreeRunTime& add(const std::string& id, const std::string& system, bool lidar = true) {
        // The points lie near their own origin and the translation takes them to the known place,
        // so after a conversion the low corner of the bounds is expected there.
        return host.addScan(gridPoints({}, {3, 3, 3}, 1),
                            {.lidar = lidar, .translation = inOregon, .id = id, .coordinateSystem = system});
    }

    Host host;
    PointCloudProject& project = *host.getPointCloudProject();
};

TEST_F(CoordinateSystems, AreTheProjectsOnlyWhenAllScansAgree) {
    EXPECT_EQ(project.getProjectOriginalCoordinateSystem(), L"");
    add("a", "epsg:2993");
    add("b", "EPSG:2993");
    // Names are compared without regard to case, and the spelling of the first scan is the one
    // returned.
    EXPECT_EQ(project.getProjectOriginalCoordinateSystem(), L"epsg:2993");

    add("c", "EPSG:3740");
    ASSERT_EQ(project.setTargetCoordinateSystem(utm, true), VqCode::Success);
    EXPECT_EQ(project.getProjectOriginalCoordinateSystem(), L"");
    EXPECT_EQ(project.getVantrelTransformation(), nullptr);
    EXPECT_EQ(host.getProjectCurrentCoordinateSystem(), utm);

    // The stale entry shows that the map is replaced and not added to. Its keys are the padded
    // scan identifiers.
    PointCloudProject::CoordinateSystemMap systems{{L"stale", L""}};
    project.getOriginalCoordinateSystem(systems);
    EXPECT_THAT(systems,
                ElementsAre(Pair(padded(L"a"), L"epsg:2993"), Pair(padded(L"b"), oregon), Pair(padded(L"c"), utm)));
    project.getTargetCoordinateSystem(systems);
    EXPECT_THAT(systems, AllOf(SizeIs(3), Each(Pair(_, utm))));
}

TEST_F(CoordinateSystems, ATargetMovesBoundsCameraPointsAndLaterScans) {
    add("a", "EPSG:2993");
    host.loadEverything();
    ASSERT_EQ(project.setTargetCoordinateSystem(utm, true), VqCode::Success);
    // Points in memory belong to the old system, so the change drops them.
    EXPECT_EQ(project.getAllocatedMemory(), 0u);
    EXPECT_THAT(project.getBoundingBox().getMin(), IsNear(inUtm, 0.2));
    EXPECT_EQ(host.camera().getCenter(), project.getBoundingBox().getCenter());
    EXPECT_TRUE(host.camera().getCoordinateSystemChanged());
    EXPECT_FALSE(project.getVisibleVoxelExtents().isEmpty());

    host.lookAtEverything();
    // With no points left after the change, a frame has to run before the picks below.
    host.runFrame();
    VqVector3d closest;
    ASSERT_TRUE(project.findClosestPoint(host.view(), host.visible(), {}, inUtm, &closest));
    EXPECT_THAT(closest, IsNear(inUtm, 0.5));
    EXPECT_TRUE(project.getIntersection(host.view(), 0, 0, 200, 150, host.visible(), nullptr, true));

    EXPECT_EQ(add("b", "EPSG:2993").getTargetCoordinateSystem(), utm);
}

TEST_F(CoordinateSystems, AGeoReferenceBringsReprojectedScansToTheOrigin) {
    add("a", "EPSG:2993");
    ASSERT_EQ(project.setTargetCoordinateSystem(utm, true), VqCode::Success);
    // The geo-reference equals the place of the scan in the target system, so their difference is
    // near zero.
    host.setFrames(inUtm);
    EXPECT_THAT(project.getBoundingBox().getMin(), IsNear(VqVector3d(), 0.2));
}

TEST_F(CoordinateSystems, ARegionThatCannotFollowIsRemoved) {
    struct Stubborn : alLayer {
        bool updateAfterChangeCS(VqEngineState*, const std::wstring& original, PartsFollowingASystem&) override {
            // Answers false when the change starts from the first system, which tells the project
            // that this region cannot follow.
            return original != oregon;
        }
    };
    add("a", "EPSG:2993");
    const alLayer& following = addRegion(host, false);
    alLayer& stubborn = addRegion(host, false, std::make_unique<Stubborn>());
    // Locked beforehand, to show that removal also unlocks. It makes the region visible too,
    // whereas the other one, added with the same argument, stays hidden.
    stubborn.setLayerLocked(true);

    ASSERT_EQ(project.setTargetCoordinateSystem(utm, true), VqCode::Success);
    EXPECT_FALSE(following.isLayerRemoved() || following.getLayerVisible());
    EXPECT_TRUE(stubborn.isLayerRemoved() && stubborn.getLayerVisible() && !stubborn.isLayerLocked());
}

TEST_F(CoordinateSystems, BadArgumentsChangeNothing) {
    using Map = PointCloudProject::CoordinateSystemMap;
    EXPECT_EQ(project.setTargetCoordinateSystem(utm, true), VqCode::Success);
    // With no scans one target for all succeeds, but a map that names a scan fails.
    EXPECT_EQ(project.setTargetCoordinateSystem(Map{{padded(L"a"), utm}}, true), VqCode::Failure);
    add("a", "EPSG:2993");
    add("b", "EPSG:2993");
    EXPECT_EQ(project.setTargetCoordinateSystem(L"", true), VqCode::EmptyCoordinateSystem);
    EXPECT_EQ(project.setTargetCoordinateSystem(Map{}, true), VqCode::EmptyCoordinateSystem);
    EXPECT_EQ(project.setTargetCoordinateSystem(L"nowhere", true), VqCode::Failure);
    EXPECT_EQ(project.setTargetCoordinateSystem(Map{{padded(L"a"), utm}}, true), VqCode::Failure);
    // The valid entry for the first scan must not be applied when the second is bad: the project
    // still reports the old system below. A map that leaves out a scan, as in the call above, is
    // refused too.
    EXPECT_EQ(project.setTargetCoordinateSystem(Map{{padded(L"a"), utm}, {padded(L"b"), L"nowhere"}}, true),
              VqCode::Failure);
    EXPECT_EQ(project.getProjectCurrentCoordinateSystem(), oregon);

    EXPECT_EQ(project.setTargetCoordinateSystem(Map{{padded(L"a"), utm}, {padded(L"b"), utm}}, true), VqCode::Success);
    EXPECT_EQ(project.getProjectCurrentCoordinateSystem(), utm);
    EXPECT_FALSE(project.getCoordinateSystemChanged()) << "this form leaves the rest to the host";
}

TEST_F(CoordinateSystems, AFailureHalfwayLeavesNoScanWithPointsOfTwoSystems) {
    const VoxelTreeRunTime& changed = add("a", "EPSG:2993");
    // Not lidar, so it refuses a new system, after the first scan has already changed.
    const VoxelTreeRunTime& terrestrial = add("b", "EPSG:2993", false);
    host.loadEverything();
    EXPECT_EQ(project.setTargetCoordinateSystem(utm, true), VqCode::NotLidarData);
    EXPECT_EQ(changed.getTargetCoordinateSystem(), utm);
    // The changed scan has dropped its points, while the other keeps its own because its system is
    // the same as before.
    EXPECT_EQ(changed.getAllocatedMemory(), 0u);
    EXPECT_GT(terrestrial.getAllocatedMemory(), 0u);

    // Loads the first scan again, now in the new system. The way back fails at the second scan as
    // well, and again the first must not keep points of the system it left.
    host.loadEverything();
    EXPECT_EQ(project.setTargetCoordinateSystem({{padded(L"a"), oregon}, {padded(L"b"), oregon}}, true),
              VqCode::NotLidarData);
    EXPECT_EQ(changed.getAllocatedMemory(), 0u);
}

TEST_F(CoordinateSystems, NameAndMeasureUnits) {
    EXPECT_EQ(project.getUnitInMeters(VqUnitType::Foot), 0.3048);
    EXPECT_EQ(project.getUnitIdentifier(VqUnitType::Meter), L"m");
    // A unit that is not known has an empty name and is no error.
    EXPECT_EQ(project.getUnitIdentifier(VqUnitType::Unknown), L"");
}

} // namespace
