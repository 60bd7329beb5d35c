#include <bench/comparison.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/memory/populate_pages.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <support/scan_builder.h>
#include <support/scratch_folder.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

using namespace Calvenor::Vistrane::Engine;

constexpr std::size_t pointCount = 20'000'000;

struct Record {
    std::uint64_t position, attributes;
};

struct Terrestrial {
    std::uint32_t words[3];
    static Terrestrial from(Record r) {
        return {{static_cast<std::uint32_t>((r.position & 0xFFF) | (r.position >> 18 & 0xFFF) << 12),
                 static_cast<std::uint32_t>((r.position >> 36 & 0xFFF) | (r.attributes >> 32 & 0x3FFF) << 12 |
                                            r.position >> 63 << 26),
                 static_cast<std::uint32_t>(r.attributes)}};
    }
};

struct Lidar {
    float x, y, z;
    std::uint32_t color, attributes;
    static Lidar from(Record r) {
        const auto axis = [&](int first) {
            return static_cast<float>(static_cast<int>(r.position >> first & 0x3FFFF));
        };
        return {axis(0), axis(18), axis(36), __builtin_bswap32(static_cast<std::uint32_t>(r.attributes)),
                static_cast<std::uint32_t>((r.attributes >> 32 & 0x3FFF) | (r.position >> 54 & 0xFF) << 14 |
                                           r.position >> 63 << 30)};
    }
};

/// The least a loader can do: one `pread` for each block into one reused buffer, and a loop that unpacks it. It has the
/// system bring in the pages of each block's points in one call, as the engine does, so that the ratio does not hang
/// on what a machine's page faults cost.
template <class Point>
std::vector<std::unique_ptr<Point[]>> readAndUnpack(const std::filesystem::path& path,
                                                    const support::BuiltScan& built) {
    const int file = ::open(path.c_str(), O_RDONLY);
    std::vector<Record> records;
    std::vector<std::unique_ptr<Point[]>> blocks;
    for (const support::BuiltBlock& block : built.blocks) {
        const std::size_t count = block.pointIndices.size();
        records.resize(std::max(records.size(), count));
        bench::require(::pread(file, records.data(), count * sizeof(Record), block.leafOffset) > 0,
                       "the baseline reads");
        blocks.push_back(std::make_unique_for_overwrite<Point[]>(count));
        populatePages(blocks.back().get(), count * sizeof(Point));
        std::transform(records.data(), records.data() + count, blocks.back().get(),
                       [](Record r) { return Point::from(r); });
    }
    ::close(file);
    return blocks;
}

void loadEveryBlock(VoxelTreeRunTime& scan, int level) {
    VqMemoryMapFile file(scan.getFileName());
    file.createFileHandleOnlyRead();
    for (VoxelContainer* block : scan.getVoxelContainerList())
        bench::require(block->loadLevel(level, &file, true), "a block loads");
}

/// As a viewer that zooms in asks for them: every block's coarsest level, then each finer one in turn.
void loadLevelByLevel(VoxelTreeRunTime& scan) {
    for (int level = 0; level <= finestLevel; ++level)
        loadEveryBlock(scan, level);
}

double bytesRead() {
    std::string label;
    double bytes = 0;
    std::ifstream("/proc/self/io") >> label >> bytes;
    return bytes;
}

double bytesAllocated() {
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

/// Loads every block level by level, as the viewer does, and weighs what the points take beside their records.
void expectMemoryPerPoint(const std::string& kind, VoxelTreeRunTime& scan, std::size_t recordSize,
                          std::size_t sideValuesSize) {
    const double allocatedBefore = bytesAllocated();
    loadLevelByLevel(scan);
    bench::require(scan.getAllocatedMemory() == pointCount * recordSize, "every point is loaded");
    bench::expectCostAtMost("memory of a " + kind + " point / its record and side values",
                            (bytesAllocated() - allocatedBefore) / pointCount,
                            static_cast<double>(recordSize + sideValuesSize), 1.05, "B");
}

template <class BaselinePoint>
void measure(const std::string& kind, const support::ScanOptions& options, double width) {
    const support::ScratchFolder folder;
    const support::BuiltScan built =
        support::buildScan(folder / "a.scan", pointCount, support::landscape(width), options);

    VoxelTreeRunTime scan(nullptr);
    const double readBefore = bytesRead();
    bench::require(scan.loadFromMedium(built.path) == VqCode::Success, "the scan opens");
    const double structureSize = static_cast<double>(built.chunks.at(1).offset + built.chunks.at(11).size);
    bench::expectCostAtMost("open " + kind + " scan / its header and tables", bytesRead() - readBefore, structureSize,
                            1.01, "B");

    // Both sides start from memory that the system has yet to hand over, as a first load does.
    std::vector<std::unique_ptr<BaselinePoint[]>> baselinePoints;
    const auto release = [&] {
        baselinePoints.clear();
        for (VoxelContainer* block : scan.getVoxelContainerList())
            block->releasePoints();
        ::malloc_trim(0);
    };
    double engine = INFINITY, byLevel = INFINITY, baseline = INFINITY;
    for (int run = 0; run < 5; ++run) {
        engine = std::min(engine, bench::timeBest([&] { loadEveryBlock(scan, finestLevel); }, 1, release));
        byLevel = std::min(byLevel, bench::timeBest([&] { loadLevelByLevel(scan); }, 1, release));
        baseline = std::min(
            baseline, bench::timeBest([&] { baselinePoints = readAndUnpack<BaselinePoint>(folder / "a.scan", built); },
                                      1, release));
    }
    bench::expectSpeedAtLeast("load 20 million " + kind + " points / pread and unpack", engine, baseline, 0.9);
    bench::expectSpeedAtLeast("load them level by level / pread and unpack", byLevel, baseline, 0.85);

    release();
    // Neither scan has segment ids, and the LiDAR one has no time stamps: nothing beside a point needs room.
    expectMemoryPerPoint(kind, scan, sizeof(BaselinePoint), 0);
}

} // namespace

VISTRANE_BENCHMARK(TerrestrialLoading) {
    measure<Terrestrial>("terrestrial", {}, 60);
}

VISTRANE_BENCHMARK(LidarLoading) {
    measure<Lidar>("LiDAR", {.lidar = true, .blockSize = 65.536}, 1000);
}

VISTRANE_BENCHMARK(TimeStampMemory) {
    const support::ScratchFolder folder;
    const support::BuiltScan built = support::buildScan(folder / "a.scan", pointCount, support::landscape(1000),
                                                        {.lidar = true, .timeStamps = true, .blockSize = 65.536});
    VoxelTreeRunTime scan(nullptr);
    bench::require(scan.loadFromMedium(built.path) == VqCode::Success && scan.hasTimeStamp(), "the scan opens");
    expectMemoryPerPoint("time-stamped LiDAR", scan, sizeof(Lidar), sizeof(double));
}
