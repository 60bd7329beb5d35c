#include <bench/comparison.h>
#include <support/random.h>
#include <vistrane/platform/math/octree_structure.h>

#include <cstdint>
#include <vector>

namespace {

using Calvenor::Vistrane::Foundation::VqOctreeStructureVec;
using Calvenor::Vistrane::Foundation::VqVector3d;

// An octree tool answers for each point of each block that it is asked about. The baseline holds the same deepest
// cells as one bit each of a dense grid, which a point finds by its coordinates alone.
VISTRANE_BENCHMARK(OctreeCells) {
    constexpr int depth = 8, side = 1 << depth, cellCount = 400'000, probeCount = 2'000'000;
    support::Random random;
    VqOctreeStructureVec::Builder builder({0, 0, 0}, side, depth);
    std::vector<bool> grid(std::size_t{side} * side * side);
    const auto cellOf = [](const VqVector3d& point) {
        return (static_cast<std::size_t>(point.z) * side + static_cast<std::size_t>(point.y)) * side +
               static_cast<std::size_t>(point.x);
    };
    for (int i = 0; i < cellCount; ++i) {
        const VqVector3d point(random.real(0, side), random.real(0, side), random.real(0, side / 2.0));
        builder.addPoint(point);
        grid[cellOf(point)] = true;
    }
    const auto cells = builder.build();
    std::vector<VqVector3d> probes;
    for (int i = 0; i < probeCount; ++i)
        probes.emplace_back(random.real(0, side), random.real(0, side), random.real(0, side));

    long byTree = 0, byGrid = 0;
    const auto [engine, baseline] = bench::timeBoth(
        [&] {
            byTree = 0;
            for (const VqVector3d& point : probes)
                byTree += cells->contains(point);
        },
        [&] {
            byGrid = 0;
            for (const VqVector3d& point : probes)
                byGrid += grid[cellOf(point)];
        });
    bench::require(byTree == byGrid && byTree > 0, "both hold the same points");
    bench::expectCostAtMost("octree of 8 levels holds a point / dense grid of its cells does", engine, baseline, 24.0);
}

} // namespace
