/*
 * Draws small known clouds offscreen and compares pixels, read-back positions and draw counts with
 * values worked out beforehand. The picture tests add a scan through the host, change a setting,
 * run a frame, then read single pixels or count the covered ones. The wall fixture runs its tests
 * once for each kind of point, and its camera puts every grid point on a known pixel. The
 * statistics fixture keeps two loaded blocks and calls draw directly, so that a test can alter the
 * visible list between draws.
 */
#include <tests/project/fixtures.h>
#include <vistrane/platform/math/normals.h>
#include <vistrane/project/point_lookup.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/scene/limit_box.h>

#include <future>
#include <map>

namespace {

// Background of the pictures. A point that came out as exactly this value would count as
// uncovered.
constexpr Rgba nothing{0, 0, 0, 0};

int coveredPixels(Host& host) {
    const Picture picture = host.colours();
    return static_cast<int>(picture.pixels.size()) - picture.count(nothing);
}

TEST(Drawing, PutsEachPointWhereAProjectionOnTheProcessorDoes) {
    MovedScans host(Graphics::Offscreen, 1500);
    host.project().setUseReduction(false);
    host.viewport().setPointSize(1);
    host.lookAtEverything();
    host.camera().setCameraNearPlane(1);
    EXPECT_EQ(host.showEveryPoint().m_pointsDrawn, host.points.size());
    EXPECT_FALSE(glFailed());

    // Which pixel takes a point on its border is up to the rasteriser, so such pixels prove nothing.
    std::map<std::pair<int, int>, std::vector<const KnownPoint*>> candidates;
    // Every point is entered four times, shifted by a hundredth of a pixel each way. Away from
    // borders all four land in one pixel; at x = 10.995 two go to column 10 and two to column 11,
    // and neither pixel reaches the four entries asked for below.
    for (const KnownPoint& point : host.points) {
        // Throws if a point is outside the view volume, so the camera has to take in everything.
        // onScreen counts rows from the top and the picture from the bottom, hence 150 - y.
        const VqVector3d screen = host.onScreen(point.position).value();
        for (const double dx : {-0.01, 0.01}) {
            for (const double dy : {-0.01, 0.01})
                candidates[{static_cast<int>(screen.x + dx), static_cast<int>(150 - screen.y + dy)}].push_back(&point);
        }
    }
    const Picture picture = host.colours();
    std::array<int, 2> checked{};
    for (const auto& [pixel, points] : candidates) {
        const KnownPoint* front =
            std::ranges::min(points, {}, [&](const KnownPoint* point) { return host.onScreen(point->position)->z; });
        if (std::ranges::count(points, front) < 4)
            continue;
        const auto& [red, green, blue] = front->source.color;
        ASSERT_EQ(picture.at(pixel.first, pixel.second), (Rgba{red, green, blue, front->source.intensity}));
        ASSERT_THAT(host.positionAt(pixel.first, pixel.second), Optional(IsNear(front->position, 1e-4)));
        ++checked[front->scan];
    }
    EXPECT_THAT(checked, Each(Gt(300)));
    // Border pixels were entered too, so the candidates are an upper bound; a covered pixel beyond
    // them would belong to no point.
    EXPECT_LE(coveredPixels(host), std::ssize(candidates));
}

/// A wall of either kind of point in the plane y = 1, from (0, 0) to (4, 4), seen squarely.
struct DrawingAWall : TestWithParam<bool> {
    // Wall point (x, z) lands at column 100 + 10 * (x - 2.02) = 79.8 + 10x and at row 54.8 + 10z
    // from the bottom. The extra 0.02 keeps points off the pixel borders.
    DrawingAWall() {
        host.project().setUseReduction(false);
        host.viewport().setPointSize(1);
        host.camera().setOrtho(true);
        host.lookAt({2.02, -9, 2.02}, {2.02, 1, 2.02}); // Ten pixels a metre.
        host.setDetail(1e-4f);
    }

    // Gives 25 points, since the grid leaves out its upper end. The test parameter overrides the
    // kind of point in the options, and the normal lies within the wall, along x.
    VoxelTreeRunTime& addWall(ScanOptions options = {}) {
        std::vector<ScanPoint> points = gridPoints({0, 1, 0}, {5, 1, 5}, 1);
        for (ScanPoint& point : points) {
            point.color = {200, 100, 50};
            point.intensity = 255;
            point.normal = static_cast<std::uint16_t>(NormalUtils::indexForNormal(VqVector3d(1, 0, 0)));
        }
        options.lidar = GetParam();
        return host.addScan(points, options);
    }

    // Runs a frame first, so that settings changed since the last call take effect. Point (2, 2)
    // is read at column 99, row 74.
    Rgba drawnAt(int x, int z) {
        host.runFrame();
        return host.colours().at(79 + 10 * x, 54 + 10 * z);
    }
    int drawnPixels() {
        host.runFrame();
        return coveredPixels(host);
    }

    Host host{Graphics::Offscreen};
    const Rgba own{200, 100, 50, 255};
};

INSTANTIATE_TEST_SUITE_P(BothKinds, DrawingAWall, Bool());

MATCHER_P(IsColour, expected, "") {
    return std::abs(arg[0] - expected[0]) + std::abs(arg[1] - expected[1]) + std::abs(arg[2] - expected[2]) <= 12;
}

TEST_P(DrawingAWall, ColoursByTheViewportsDisplayType) {
    addWall().setNodeColor({0, 1, 0, 1});
    EXPECT_EQ(drawnAt(0, 0), own);
    host.viewport().setPointCloudDisplayType(alViewport::DisplaySegments);
    EXPECT_EQ(drawnAt(0, 0), own);
    host.viewport().setPointCloudDisplayType(alViewport::DisplayScanColor);
    EXPECT_EQ(drawnAt(0, 0), (Rgba{0, 255, 0, 255}));
    host.viewport().setColorDisplayType4VSTransition(3'500); // Halfway from its own colour to the scan's.
    EXPECT_THAT(drawnAt(0, 0), IsColour(Rgba{100, 177, 25}));
}

TEST_P(DrawingAWall, TurnsNormalsWithTheScanAndGivesNoneToAScanWithout) {
    // Turning by 180 degrees and moving by (4, 2) takes (x, 1) to (4 - x, 1), so the wall covers
    // itself while its normal becomes (-1, 0, 0). Mapping -1 to 1 onto 0 to 255 gives (0, 127,
    // 127).
    addWall({.translation = {4, 2, 0}, .rotation = {0, 0, 180}});
    addWall({.hasNormals = false, .translation = {5, 0, 0}});
    host.viewport().setPointCloudDisplayType(alViewport::DisplayNormals);
    EXPECT_THAT(drawnAt(0, 0), IsColour(Rgba{0, 127, 127}));
    EXPECT_THAT(drawnAt(5, 0), IsColour(Rgba{255, 255, 255}));
}

TEST_P(DrawingAWall, SpreadsTheRampOverElevationsOrOverAVisibleLimitBox) {
    GradientPreset::instance()->reset(); // It is process-wide.
    addWall({.translation = {0, 0, 1000}});
    // The geo reference takes the 1000 off again, which keeps the wall in front of the camera
    // while the ramp still works with full elevations.
    host.setFrames({0, 0, 1000});
    alColorRamp& ramp = host.useColorRamp();
    host.viewport().setPointCloudDisplayType(alViewport::DisplayElevation);
    ramp.setRangeMinMax(1000, 1002);
    const Rgba low = drawnAt(0, 0), high = drawnAt(0, 2);
    EXPECT_THAT(drawnAt(0, 1), IsColour(Rgba{0, 255, 0}));
    EXPECT_THAT(low, Not(IsColour(high)));
    EXPECT_EQ(drawnAt(0, 4), high);

    ramp.setElevationRangeStart(1000.5);
    ramp.setElevationRangeEnd(1001.5);
    ramp.setOutRangePointDisplayMode(OUT_RANGE_POINT_DISPLAY_MODE::Hidden);
    EXPECT_EQ(drawnPixels(), 5);

    ramp.setRangeRelative(true);
    host.getActiveLimitBox()->setVisible(true);
    // The ramp now spans the box around the wall, 1000 to 1004, so green moves from 1001 to 1002.
    EXPECT_THAT(drawnAt(0, 2), IsColour(Rgba{0, 255, 0}));
    EXPECT_THAT(drawnAt(0, 4), IsColour(high));
}

TEST_P(DrawingAWall, ObeysTheLimitBoxWhichOnlyAddingAScanRefits) {
    addWall();
    EXPECT_EQ(drawnPixels(), 25);
    host.project().setGeoReference({1.5, 0, 0});
    // The wall moves 1.5 to the left and the box stays. Columns 0 and 1 end up outside it at -1.5
    // and -0.5, which leaves three columns of five points.
    EXPECT_EQ(drawnPixels(), 15);
    host.getActiveLimitBox()->clear();
    EXPECT_EQ(drawnPixels(), 25);
}

TEST_P(DrawingAWall, TakesRegionAndSelectionFromTheScanThenTheBlockThenThePoint) {
    VoxelTreeRunTime& scan = addWall();
    VoxelContainer& block = *scan.getVoxelContainerAt(0);
    host.loadEverything();
    addRegion(host, false);
    alLayer& blue = addRegion(host, true);
    blue.setLayerColor({0, 0, 1});
    blue.setLayerSelected(true);
    changePoints(block, [](auto& point) {
        point.setLayerInfo(point.getRawCoord().z == 0 ? 0 : 1);
        point.setInTempSelection(true);
    });
    scan.setInTempSelectionFlagInvalid();
    block.setInTempSelectionFlagInvalid();
    // A quarter of the wall's own colour and three quarters of white: 200 / 4 + 255 * 3 / 4 = 241.
    const Rgba selected{241, 216, 204};

    EXPECT_EQ(drawnPixels(), 5);
    EXPECT_THAT(drawnAt(0, 0), IsColour(selected));
    block.setIsInTempSelection(false);
    // The block now answers for its points. Row 3, hidden so far by its points' value 1, appears
    // as an even mix of its own colour and the blue of region 2.
    block.setRegionIndex(2);
    EXPECT_THAT(drawnAt(0, 3), IsColour(Rgba{100, 50, 152}));
    scan.setIsInTempSelection(true);
    scan.setRegionIndex(0);
    EXPECT_THAT(drawnAt(0, 3), IsColour(selected));
}

TEST_P(DrawingAWall, EnlargesOnlyTerrestrialPointsWhileReducingAndHidesOnlyLidarClasses) {
    const bool lidar = GetParam();
    addWall();
    host.project().setUseReduction(true);
    EXPECT_EQ(drawnPixels(), lidar ? 25 : 100);
    for (unsigned short lidarClass = 0; lidarClass <= 6; ++lidarClass)
        host.editing().getPointClassificationManager()->setClassificationVisible(lidarClass, false);
    EXPECT_EQ(drawnPixels(), lidar ? 0 : 100);
}

TEST_P(DrawingAWall, SizesSplatsByTheLevelOfTheirBlock) {
    // Takes (x, 1, z) to (1, x + 2, z), a wall in the plane x = 1 centred on (1, 4, 2), which the
    // camera below faces.
    addWall({.translation = {2, 2, 0}, .rotation = {0, 0, 90}});
    host.getHardwareRenderer()->setRenderingSplats(true);
    for (const bool orthographic : {true, false}) {
        host.camera().setOrtho(orthographic);
        host.lookAt({-9, 4, 2}, {1, 4, 2}, {0, 0, 1});
        host.runFrame();
        // Overwrites the level in the list that the frame has filled, then draws without running
        // another frame, so that the changed level is the one used.
        const auto coveredAtLevel = [&](int level) {
            host.visible().at(0).m_lodRecords[0].m_lod = static_cast<std::uint8_t>(level);
            host.draw();
            return coveredPixels(host);
        };
        host.getHardwareRenderer()->setRenderingDynamicSizes(false);
        const int fixed = coveredAtLevel(1);
        EXPECT_EQ(coveredAtLevel(3), fixed);
        host.getHardwareRenderer()->setRenderingDynamicSizes(true);
        EXPECT_GT(coveredAtLevel(1), 2 * fixed);
    }
}

TEST_P(DrawingAWall, LeavesPositionsThatPicksFindFromTheTopLeft) {
    addWall();
    host.runFrame();
    const int x = 79 + 10 * 4, y = 150 - (54 + 10 * 4);
    const auto isCorner = IsNear(VqVector3d(4, 1, 4), 1e-5);
    VqVector3d hit, origin, direction;
    ASSERT_TRUE(host.intersectWithGlobalTransform(x, y, hit, origin, direction, 1));
    EXPECT_THAT(hit, isCorner);
    EXPECT_THAT(direction, IsNear(VqVector3d(0, 1, 0), 1e-9));
    ASSERT_TRUE(host.getWorldCoordFromPickWithGlobalTransform(x + 1, y - 1, 3, 0.5, hit = {}));
    EXPECT_THAT(hit, isCorner);

    // Each pixel of a ring picks within four more.
    EXPECT_EQ(ScreenCoordConverter::convertScreenCoord2WorldCoord(x + 4, y, &host, hit = {}, -1), pointFound);
    // A reach of 9 gets to 9 + 4 = 13 pixels and misses at 14, where 10 + 4 hits. Asking for 20
    // still misses at 15, so the rings stop at 10.
    EXPECT_EQ(ScreenCoordConverter::convertScreenCoord2WorldCoord(x + 14, y, &host, hit = {}, 9), pointNotFound);
    EXPECT_EQ(ScreenCoordConverter::convertScreenCoord2WorldCoord(x + 15, y, &host, hit = {}, 20), pointNotFound);
    EXPECT_EQ(ScreenCoordConverter::convertScreenCoord2WorldCoord(x + 14, y, &host, hit = {}, 10), pointFound);
    EXPECT_THAT(hit, isCorner);
}

/// A terrestrial and a LiDAR block of 100 points each, loaded and listed.
struct DrawStatistics : Test {
    DrawStatistics() {
        host.lookAtEverything();
        host.setDetail(1e-4f);
        host.runFrame();
    }

    Host host{Graphics::Offscreen};
    VoxelContainer& terrestrial = *host.addScan(randomPoints(100, oneBlock)).getVoxelContainerAt(0);
    VoxelContainer& lidar = *host.addScan(randomPoints(100, oneBlock), {.lidar = true}).getVoxelContainerAt(0);
};

TEST_F(DrawStatistics, ShowEveryBlockThinnedAlikeToTheBudget) {
    EXPECT_THAT(host.draw(), FieldsAre(200, 200, 2, 0));
    host.viewport().setMaxDisplayPointsAdaptive(101);
    host.viewport().setMaxDisplayPointsStatic(20);
    lidar.releasePoints();
    // The budget of 101 for 200 wanted points splits into 51 and 50. The released block draws
    // nothing, but its share still counts in the second field.
    EXPECT_THAT(host.draw(), FieldsAre(51, 51 + 50, 1, 1));
    host.project().setUseReduction(false);
    EXPECT_THAT(host.draw(), FieldsAre(10, 20, 1, 1));

    for (ScanContainerID& entry : host.visible())
        entry.m_lodRecords[0].m_wantedPoints = 1u << 31; // Together 0, in 32 bits.
    EXPECT_THAT(host.draw(), FieldsAre(10, 20, 1, 1));
}

TEST_F(DrawStatistics, LeaveOutABlockThatIsBeingLoaded) {
    // Declared before the future so that they outlive it: the destructor of a future from
    // std::async waits for the loader, which uses both.
    std::promise<void> locked, drawn;
    const auto loader = std::async(std::launch::async, [&] {
        const std::scoped_lock lock(terrestrial.getBufferMutex());
        locked.set_value();
        drawn.get_future().wait();
    });
    locked.get_future().wait();
    // The loader lets go of the mutex after this call returns, so a draw that waited for the
    // buffer would hang here instead of skipping the block.
    EXPECT_THAT(host.draw(), FieldsAre(100, 100, 1, 0));
    drawn.set_value();
}

TEST_F(DrawStatistics, AreZeroForAnUnknownViewAndUntouchedByAFailure) {
    PointCloudProject::DrawStats stats{1, 2, 3, 4};
    host.getHardwareRenderer()->removeShader(ShaderName::lidarPoints);
    EXPECT_FALSE(host.project().drawPoints(host.view(), host.visible(), &stats));
    EXPECT_THAT(stats, FieldsAre(1, 2, 3, 4));
    // A copy of the view is an object the project does not know. There is nothing to draw for it,
    // which counts as success even without the shader.
    EXPECT_TRUE(host.project().drawPoints(alCameraView(host.view()), host.visible(), &stats));
    EXPECT_THAT(stats, FieldsAre(0, 0, 0, 0));
}

TEST(Drawing, FailsWithoutARenderer) {
    Host host;
    host.addScan(randomPoints(100, oneBlock));
    host.lookAtEverything();
    EXPECT_FALSE(host.project().drawPoints(host.view(), host.cull()));
}

} // namespace
