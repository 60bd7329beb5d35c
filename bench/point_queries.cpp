/*
 * Times point queries through PointCloudDataFactory against one plain thread that reads and
 * decodes the scan's file. The benchmark derives its queries from one that asks for everything: a
 * box, a spacing, and colours. `compare` first runs the query once to learn its count, which sizes
 * the baseline's arrays, then times both and checks that each kept about the intended share. The
 * loop need not pick the same points, only about as many.
 */
#include <bench/comparison.h>
#include <support/host.h>
#include <vistrane/access/data_factory.h>
#include <vistrane/access/placement.h>
#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/filters/box_filter.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace support;

namespace {

constexpr std::size_t pointCount = 20'000'000;
constexpr double width = 100;

/// One thread reads, decodes and tests every record, and keeps those that `wanted(position, index in block)` accepts.
/// It is even told beforehand how many those are.
template <class Wanted>
std::size_t plainLoop(const VoxelTreeRunTime& scan, std::size_t expected, bool withColors, Wanted wanted) {
    VqMemoryMapFile file(scan.getFileName());
    file.createFileHandleOnlyRead();
    std::vector<VqVector3d> points;
    std::vector<VqVector4ub> colors;
    points.reserve(expected);
    colors.reserve(withColors ? expected : 0);

    std::vector<VoxelLeafNode> records;
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        records.resize(block->getPointCount());
        file.readAt(block->getFileOffsets().leaves, records.data(), records.size() * sizeof(VoxelLeafNode));
        const BlockPlacement placement(*block);
        for (std::size_t index = 0; index < records.size(); ++index) {
            VqVector3d position = placement.position(records[index]);
            // Forces each position to be decoded even when `wanted` looks at the index alone, as
            // it does for the thinned query.
            benchmark::DoNotOptimize(position);
            if (!wanted(position, index))
                continue;
            points.push_back(position);
            if (withColors)
                colors.push_back(records[index].getRGBA());
        }
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(colors.data());
    return points.size();
}

std::size_t fetch(const DataFactoryDetailOption& query) {
    VqIPointCloudData* data = nullptr;
    bench::require(PointCloudDataFactory::generatePointCloudData(data, query) == VqCode::Success, "the query succeeds");
    // Takes over the result and frees it at the end of this statement, so freeing is part of the
    // timed query.
    return std::unique_ptr<VqIPointCloudData>(data)->GetPoints().size();
}

template <class Wanted>
void compare(const std::string& what, const DataFactoryDetailOption& query, double share, double target,
             Wanted wanted) {
    const std::size_t fetched = fetch(query);
    // With a share of 0.1, counts between 1.8 and 2.2 million of the 20 million points pass.
    const auto isAboutTheShare = [&](std::size_t kept) { return std::abs(kept / (share * pointCount) - 1) < 0.1; };
    std::size_t kept = 0;
    const auto [engine, baseline] = bench::timeBoth(
        [&] { fetch(query); },
        [&] { kept = plainLoop(*query.scans[0], fetched + fetched / 8, query.require.getIfReqColor(), wanted); });
    bench::require(isAboutTheShare(fetched) && isAboutTheShare(kept), "both keep the intended share of the points");
    bench::expectSpeedAtLeast(what + " / read, decode and test every record", engine, baseline, target);
}

// Bisects between 0.001 and 1 on a logarithmic scale, relying on a wider spacing to keep fewer
// points. The first try is the geometric mean, about 0.032, and twenty halvings of a thousandfold
// range leave the two ends less than 0.001 percent apart. `query` is a copy, so the caller's
// spacing stays as it was.
double spacingThatKeeps(double share, DataFactoryDetailOption query) {
    double fine = 0.001, coarse = 1.0;
    for (int step = 0; step < 20; ++step) {
        query.controller.spacing = std::sqrt(fine * coarse);
        std::uint64_t count = 0;
        PointCloudDataFactory::getPointDataCount(query, count);
        (count > share * pointCount ? fine : coarse) = query.controller.spacing;
    }
    return fine;
}

VISTRANE_BENCHMARK(PointQueries) {
    Host host;
    const VoxelTreeRunTime& scan = host.addScan(pointCount, landscape(width));
    const DataFactoryDetailOption all{.scans = {&scan}, .maxPointAmount = std::numeric_limits<std::uint64_t>::max()};

    // A square of 31.6 by 31.6 is a tenth of one of 100 by 100. The tall z range of the box leaves
    // height out of the choice.
    const double side = width * std::sqrt(0.1);
    const VqBoxSpatialFilter box(VqBox({30, 30, -1000}, {30 + side, 30 + side, 1000}));
    const PointCloudSpatialFilter filter(box);
    DataFactoryDetailOption boxed = all;
    boxed.spatialFilter = &filter;
    compare("a box around a tenth of 20 million points", boxed, 0.1, 4.0,
            [&](const VqVector3d& position, std::size_t) { return box.checkPoint(position) != FilterResult::Outside; });

    DataFactoryDetailOption thinned = all;
    thinned.controller.spacing = spacingThatKeeps(0.05, all);
    compare("a spacing that keeps a twentieth", thinned, 0.05, 5.0,
            [](const VqVector3d&, std::size_t index) { return index % 20 == 0; });

    DataFactoryDetailOption colored = all;
    colored.require.setIfReqColor(true);
    compare("all points with colours", colored, 1.0, 1.0, [](const VqVector3d&, std::size_t) { return true; });
}

} // namespace
