/*
 * Compares the engine's drawing of two million loaded points with one draw of the same points
 * joined into a single array, for terrestrial and for LiDAR points. The single-array path reuses
 * the uniforms that a project draw left in the shader program, so it needs such a draw before it.
 * Before the timing, the number of empty pixels after each path is compared to confirm that both
 * paint nearly the same picture.
 */
#include <bench/comparison.h>
#include <bench/full_detail.h>
#include <support/host.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/point_shaders.h>
#include <vistrane/voxel/point_arrays.h>
#include <vistrane/voxel/raw_point_converter.h>

#include <cmath>
#include <string>
#include <vector>

using namespace support;

namespace {

/// All loaded points in one array, counted from the scan's origin.
template <LoadedPoint Point>
std::vector<Point> joinedPoints(const VoxelTreeRunTime& scan) {
    std::vector<Point> joined;
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        // The block's minimum corner in raw units from the scan's origin. Adding it changes a
        // point's base from its own block to the scan, so points of different blocks can share one
        // array.
        const VqVector3d cell = RawPointConverter::scanCoordToRawPoint({}, block->getSVOBound().getMin());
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
    bench::showEveryPoint(host);
    const std::vector<Point> joined = joinedPoints<Point>(scan);

    alHardwareRenderer& renderer = *host.getHardwareRenderer();
    auto& program = dynamic_cast<PointShaderOGL&>(*renderer.getShader(programName));
    const auto drawThroughProject = [&] {
        bench::require(host.draw().m_pointsDrawn == pointCount, "every point is drawn");
        // Waits until the drawing is done; otherwise the timing could cover little more than
        // issuing the commands.
        glFinish();
    };
    const auto drawOneArray = [&] { // The other uniforms stay as the project set them.
        renderer.beginFrame();
        host.viewport().beginDeferredUsage();
        program.beginUse();
        program.setSampler(program.normalLookUpTable, renderer.getNormalTexture(), true);
        // No offset, since the joined points already count from the scan's origin and not from a
        // block's corner.
        program.setVector3h(program.lowerLeftOffset, {});
        PointArrays<Point>(program).draw(joined);
        program.endUse();
        host.viewport().endDeferredUsage();
        renderer.endFrame();
        glFinish();
    };
    const auto emptyPixelsAfter = [&](const auto& draw) {
        draw();
        return host.colours().count({});
    };
    // The picture has 1280 * 800 = 1,024,000 pixels, and the two counts must differ by fewer than
    // 100.
    bench::require(std::abs(emptyPixelsAfter(drawThroughProject) - emptyPixelsAfter(drawOneArray)) < 100,
                   "both cover the same pixels");
    const auto [engine, baseline] = bench::timeBoth(drawThroughProject, drawOneArray);
    bench::expectCostAtMost("draw 2 million " + kind + " points / one glDrawArrays", engine, baseline, 1.15);
}

VISTRANE_BENCHMARK(Drawing) {
    compareDrawing<VoxelTerrestialPoint>("terrestrial", ShaderName::terrestrialPoints);
    compareDrawing<VoxelLidarPoint>("LiDAR", ShaderName::lidarPoints);
}

} // namespace
