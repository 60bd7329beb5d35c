/*
 * Times the removal of one deleted point from a scan of 20 million against a flushed copy of the
 * scan's file, then measures the peak memory of such a rebuild. `prepare` goes before each timed
 * run: it reloads the scan and deletes a point again, because a rebuild leaves none to remove.
 */
#include <bench/comparison.h>

#include <support/host.h>
#include <vistrane/platform/text/string.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace support;

namespace {

void copyAndFlush(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Throws if the target exists, which is why `prepare` removes the old copy first.
    std::filesystem::copy_file(from, to);
    const int descriptor = ::open(to.c_str(), O_WRONLY);
    // A failed open gives -1, which fsync rejects, so this check covers it too.
    bench::require(::fsync(descriptor) == 0 && ::close(descriptor) == 0, "the copy is flushed");
}

void deleteOnePoint(VoxelContainer& block) {
    block.loadLevel(finestLevel, nullptr, true);
    block.getTree()->setRegionFlagInvalid();
    block.setRegionFlagInvalid();
    block.visitPoints([](auto points) { points[points.size() / 2].setLayerInfo(deletedRegion); });
}

VISTRANE_BENCHMARK(Rebuild) {
    Host host;
    VoxelTreeRunTime& scan = host.addScan(20'000'000, landscape(100), {.lidar = true, .timeStamps = true});
    const std::filesystem::path path = toUtf8(scan.getFileName());
    const std::filesystem::path copy = host.folder() / "copy.scan";
    // Looked up anew on each call, because a reload may replace the blocks.
    const auto largestBlock = [&] {
        return *std::ranges::max_element(scan.getVoxelContainerList(), {}, &VoxelContainer::getPointCount);
    };

    const auto prepare = [&] {
        std::filesystem::remove(copy);
        bench::require(scan.reloadScan() == VqCode::Success, "the scan loads");
        deleteOnePoint(*largestBlock());
    };
    const auto rebuild = [&] {
        bool allRemoved = false;
        bench::require(scan.removeDeletedPoints(allRemoved, false) == VqCode::Success, "the scan is rebuilt");
    };
    const double engine = bench::timeBest(rebuild, 3, prepare);
    const double baseline = bench::timeBest([&] { copyAndFlush(path, copy); }, 3, prepare);
    bench::expectCostAtMost("rebuild 20 million points, one block changed / a flushed copy", engine, baseline, 3.0);

    // While a block is built, each of its points has a record, an import point and a few cells of the octree.
    constexpr double mebibytesPerPoint = 1.0 / 1024;
    prepare();
    // One KiB is 1/1024 MiB, so a largest block of 20,480 points may raise memory by 20 MiB.
    bench::expectCostAtMost("peak memory of that rebuild / 1 KiB for each point of the largest block",
                            bench::memoryRiseDuring(rebuild), largestBlock()->getPointCount() * mebibytesPerPoint, 1.0,
                            "MiB");
}

} // namespace
