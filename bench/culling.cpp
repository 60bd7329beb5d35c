/*
 * Compares culling a flat grid of 100,000 small blocks with projecting the corners of each block's
 * bounds to the screen. The check on the visible list comes after the timing and sees what the
 * last cull left.
 */
#include <bench/comparison.h>
#include <support/host.h>

using namespace support;

namespace {

VISTRANE_BENCHMARK(Culling) {
    constexpr int columns = 400, rows = 250, pointsPerBlock = 2;
    const auto cornersOfEachCell = [](std::size_t index) {
        // Two points near opposite corners stretch a block across its cell: index 803 is the
        // second point of cell 401, column 1 and row 1, and lies at (8.096, 8.096, 4).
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
            // Without this the compiler could drop the projection as unused.
            benchmark::DoNotOptimize(onScreen);
        }
    };
    const auto [engine, baseline] = bench::timeBoth([&] { host.cull(); }, projectCorners, 15);
    bench::require(host.visible().size() == columns * rows, "every block is listed");
    bench::expectCostAtMost("cull 100,000 blocks / project their corners", engine, baseline, 3.0);
}

} // namespace
