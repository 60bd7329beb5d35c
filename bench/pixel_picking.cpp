/*
 * Times a pick of the points under a 5 x 5 pixel window against a loop that projects each loaded
 * point of the scan. One frame without reduction runs first, so that both sides work on the same
 * loaded points through the same view. Their counts have to agree before the times are judged.
 */
#include <bench/comparison.h>
#include <bench/full_detail.h>
#include <support/host.h>
#include <vistrane/voxel/raw_point_converter.h>

#include <vector>

using namespace support;

namespace {

VISTRANE_BENCHMARK(PixelPick) {
    constexpr int width = 1920, height = 1080, x = 950, y = 560, size = 5;
    Host host(Graphics::Without, width, height);
    const VoxelTreeRunTime& scan = host.addScan(20'000'000, landscape(100));
    bench::showEveryPoint(host);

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
                // Device y points up while rows count down, hence 1 - y. A device position of
                // (-0.01, -0.04) falls in column 950.9 and row 562.1, inside the window that runs
                // from 950 to 955 and from 560 to 565.
                const double column = (1 + device.x) * (width / 2.0) + 0.5, row = (1 - device.y) * (height / 2.0) + 0.5;
                count += column >= x && column < x + size && row >= y && row < y + size;
            }
        }
        inWindow = count;
    };
    const auto [engine, baseline] = bench::timeBoth(pick, projectAll);
    bench::require(inWindow > 0 && hits.size() == inWindow, "the pick finds every point in its window");
    bench::expectSpeedAtLeast("pick 5 x 5 pixels among 20 million points / project them all", engine, baseline, 20.0);
}

} // namespace
