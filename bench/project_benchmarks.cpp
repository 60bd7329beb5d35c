/*
 * Sets culling, drawing and picking through the project against plain loops: projecting each
 * block's corners, drawing one joined array, and projecting each loaded point. Each benchmark
 * builds a host with its own synthetic scan, aims the view at all of it, and checks the result of
 * the engine's side before judging the times. Drawing and picking first run a frame with reduction
 * off, so that both sides work on the full set of points.
 */
#include "comparison.h"

#include <support/host.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/point_shaders.h>
#include <vistrane/voxel/point_arrays.h>
#include <vistrane/voxel/raw_point_converter.h>

#include <cmath>
#include <string>

using namespace support;

namespace {

void showEveryPoint(Host& host) {
    host.project().setUseReduction(false);
    host.lookAtEverything();
    host.setDetail(1e-5f);
    host.runFrame();
}

VISTRANE_BENCHMARK(Culling) {
    constexpr int columns = 400, rows = 250, pointsPerBlock = 2;
    // Puts two points near opposite corners of each 4.096 wide cell, so that the bounds of a block
    // nearly fill it. Index 803 is the second point of cell 401, in column 1 and row 1, and lands
    // at (8.096, 8.096, 4).
    const auto cornersOfEachCell = [](std::size_t index) {
        const std::size_t cell = index / pointsPerBlock;
        const double inset = index % pointsPerBlock ? 4.0 : 0.1;
        return ScanPoint{.position = {cell % columns * 4.096 + inset, cell / columns * 4.096 + inset, inset}};
    };
    Host host(Graphics::Without, 1920, 1080);
    const VoxelTreeRunTime& scan =
        host.addScan(columns * rows * pointsPerBlock, cornersOfEachCell, {.rotation = {0, 0, 30}});
    host.lookAtEverything();

    const VqProjection toClip = host.view().getCombinedMatrix() * scan.getTransform();
    const auto projectCorners = [&] {
        for (const VoxelContainer* block : scan.getVoxelContainerList()) {
            VqBox onScreen;
            for (const VqVector3d& corner : getCorners(block->getSVOBound()))
                onScreen.updateBounds(toClip.transformPoint(corner));
            benchmark::DoNotOptimize(onScreen);
        }
    };
    const auto [engine, baseline] = bench::timeBoth([&] { host.cull(); }, projectCorners, 15);
    bench::require(host.visible().size() == columns * rows, "every block is listed");
    bench::expectCostAtMost("cull 100,000 blocks / project their corners", engine, baseline, 3.0);
}

/// All loaded points in one array, counted from the scan's origin.
template <LoadedPoint Point>
std::vector<Point> joinedPoints(const VoxelTreeRunTime& scan) {
    std::vector<Point> joined;
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        // With an empty minimum the corner is counted from the scan's origin, in raw units. Adding
        // it moves a point from its block's frame to the one frame that all joined points share.
        const VqVector3d cell = RawPointConverter::scanCoordToRawPoint({}, block->getSVOBound().getMin());
        // The conversion may miss a whole unit by a hair, and rounding puts it back: 4095.9999
        // shifts by 4096.
        const VqVector3f shift(std::round(cell.x), std::round(cell.y), std::round(cell.z));
        for (const Point& point : block->points<Point>())
            joined.emplace_back(point).setRawCoord(point.getRawCoord() + shift);
    }
    return joined;
}

template <LoadedPoint Point>
void compareDrawing(const std::string& kind, const wchar_t* programName) {
    constexpr std::size_t pointCount = 2'000'000;
    Host host(Graphics::Offscreen, 1280, 800);
    // No wider than one terrestrial cell, so that one array can hold the same points.
    const VoxelTreeRunTime& scan = host.addScan(
        pointCount, landscape(4), {.lidar = std::same_as<Point, VoxelLidarPoint>, .maxBlockPoints = 20'000});
    showEveryPoint(host);
    const std::vector<Point> joined = joinedPoints<Point>(scan);

    alHardwareRenderer& renderer = *host.getHardwareRenderer();
    // Throws if the name belongs to a shader of another type, since the baseline sets this type's
    // uniforms itself.
    auto& program = dynamic_cast<PointShaderOGL&>(*renderer.getShader(programName));
    const auto drawThroughProject = [&] {
        bench::require(host.draw().m_pointsDrawn == pointCount, "every point is drawn");
        // Waits for the GPU, so that the time covers the drawing and not just the handing over of
        // commands.
        glFinish();
    };
    const auto drawOneArray = [&] { // The other uniforms stay as the project set them.
        renderer.beginFrame();
        host.viewport().beginDeferredUsage();
        program.beginUse();
        program.setSampler(program.normalLookUpTable, renderer.getNormalTexture(), true);
        // The joined points already count from the scan's origin, so no block offset may be added
        // to them.
        program.setVector3h(program.lowerLeftOffset, {});
        PointArrays<Point>(program).draw(joined);
        program.endUse();
        host.viewport().endDeferredUsage();
        renderer.endFrame();
        glFinish();
    };
    // Counts the pixels left at the default colour. The two counts may differ by fewer than 100
    // out of 1280 x 800, about one pixel in ten thousand.
    const auto emptyPixelsAfter = [&](const auto& draw) {
        draw();
        return host.colours().count({});
    };
    bench::require(std::abs(emptyPixelsAfter(drawThroughProject) - emptyPixelsAfter(drawOneArray)) < 100,
                   "both cover the same pixels");
    const auto [engine, baseline] = bench::timeBoth(drawThroughProject, drawOneArray);
    bench::expectCostAtMost("draw 2 million " + kind + " points / one glDrawArrays", engine, baseline, 1.15);
}

VISTRANE_BENCHMARK(Drawing) {
    compareDrawing<VoxelTerrestialPoint>("terrestrial", ShaderName::TerrestrialPoints);
    compareDrawing<VoxelLidarPoint>("LiDAR", ShaderName::LidarPoints);
}

VISTRANE_BENCHMARK(PixelPick) {
    constexpr int width = 1920, height = 1080, x = 950, y = 560, size = 5;
    Host host(Graphics::Without, width, height);
    const VoxelTreeRunTime& scan = host.addScan(20'000'000, landscape(100));
    showEveryPoint(host);

    std::vector<IntersectionPixelInformation> hits;
    const auto pick = [&] {
        hits.clear();
        host.project().getIntersection(host.view(), x, y, size, size, host.visible(), &hits, false);
    };
    std::size_t inWindow = 0;
    const VqProjection toClip = host.view().getCombinedMatrix() * scan.getTransform();
    const auto projectAll = [&] {
        std::size_t count = 0;
        for (const VoxelContainer* block : scan.getVoxelContainerList()) {
            const VqVector3d minimum = block->getSVOBound().getMin();
            for (const VoxelTerrestialPoint& point : block->points<VoxelTerrestialPoint>()) {
                const VqVector3d device = toClip.transformPoint(RawPointConverter::rawPointToScanCoord(minimum, point));
                const double column = (1 + device.x) * (width / 2.0) + 0.5, row = (1 - device.y) * (height / 2.0) + 0.5;
                // The window is half open: column 954.9 counts and 955 does not, so adjoining
                // windows never share a point.
                count += column >= x && column < x + size && row >= y && row < y + size;
            }
        }
        inWindow = count;
    };
    const auto [engine, baseline] = bench::timeBoth(pick, projectAll);
    // Equal counts alone would also pass for a window without points, hence the first test.
    bench::require(inWindow > 0 && hits.size() == inWindow, "the pick finds every point in its window");
    bench::expectSpeedAtLeast("pick 5 x 5 pixels among 20 million points / project them all", engine, baseline, 20.0);
}

} // namespace
