// A project of one billion points, with the default memory maximum and load limit.

#include <bench/comparison.h>

#include <support/host.h>
#include <vistrane/platform/memory/free_memory.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace support;

namespace {

constexpr std::size_t pointsPerScan = 20'000'000;
constexpr int columns = 10, rows = 5;
constexpr double scanWidth = 100;
constexpr int screenWidth = 1920, screenHeight = 1080;
constexpr double mebibyte = 1 << 20;

/// A file of rolling hills whose blocks are the cells of one grid, however many points it has.
struct Hills {
    explicit Hills(std::size_t pointCount)
        : blockCount(buildScan(path, pointCount, landscape(scanWidth), {.maxBlockPoints = 500'000}).blocks.size()) {
        returnFreeMemory(); // What the builder used is not the engine's.
    }

    /// Makes the next read of any of its points go to the disk.
    void dropFromPageCache() const {
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        bench::require(::fdatasync(descriptor) == 0 && ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0,
                       "the file leaves the page cache");
        ::close(descriptor);
    }

    ScratchFolder folder;
    std::filesystem::path path = folder / "hills.scan";
    std::size_t blockCount;
};

void placeSideBySide(Host& host, const Hills& hills) {
    for (int i = 0; i < columns * rows; ++i) {
        auto scan = std::make_unique<VoxelTreeRunTime>(&host);
        bench::require(scan->loadFromMedium(hills.path.wstring()) == VqCode::Success, "the scan loads");
        const VqVector3d place(i % columns * scanWidth, i / columns * scanWidth, 0);
        scan->setId(L"placement " + std::to_wstring(i));
        scan->setOriginalTranslation(place);
        scan->setPosition(place);
        scan->updateAll();
        bench::require(host.project().addScan(scan.release()), "the scan is added");
    }
    host.lookAtEverything();
}

/// What the process has had read from the disk so far, page cache aside.
double bytesFromDisk() {
    std::ifstream io("/proc/self/io");
    double bytes = 0;
    for (std::string word; io >> word;)
        if (word == "read_bytes:")
            io >> bytes;
    return bytes;
}

/// A low flight along each row of scans in turn; `progress` runs from 0 to below 1.
void flyTo(Host& host, double progress) {
    const double row = std::floor(progress * rows);
    const VqVector3d eye((progress * rows - row) * columns * scanWidth, (row + 0.5) * scanWidth,
                         host.project().getBoundingBox().getMax().z + 10);
    host.lookAt(eye, eye + VqVector3d(30, 0, -20));
}

/// From opening the first file to a whole picture of everything.
double secondsToFirstPicture(const Hills& hills) {
    Host host(Graphics::Offscreen, screenWidth, screenHeight);
    return bench::timeOnce([&] {
        placeSideBySide(host, hills);
        const Host::DrawStats stats = host.runFrame();
        bench::require(stats.m_pointsDrawn > 0 && stats.m_incompleteContainers == 0, "the picture is whole");
        host.positionAt(0, 0); // Waits for the drawing.
    });
}

VISTRANE_BENCHMARK(FirstPicture) {
    const Hills all(pointsPerScan), tenth(pointsPerScan / 10);
    bench::require(all.blockCount < tenth.blockCount * 21 / 20, "both have the same blocks, give or take a sliver");
    double engine = HUGE_VAL, baseline = HUGE_VAL;
    for (int run = 0; run < 3; ++run) {
        engine = std::min(engine, secondsToFirstPicture(all));
        baseline = std::min(baseline, secondsToFirstPicture(tenth));
    }
    bench::expectCostAtMost("first picture of a billion points / of a tenth of them", engine, baseline, 2.0);
}

VISTRANE_BENCHMARK(FlightMemory) {
    constexpr int frames = 80;
    // The cache gives back a fixed amount at a time, so the peaks of successive flights go round a cycle, here four
    // flights long. Each side of the comparison covers one cycle.
    constexpr int flightsCompared = 4;
    constexpr double shareOfFlight = 0.4;
    constexpr double bytesPerPoint = sizeof(VoxelTerrestialPoint); // The scans have no segment ids, which take none.

    const Hills hills(pointsPerScan);
    // The builder's threads keep freed pages of their own, and earlier benchmarks leave some: neither is the engine's.
    const double withoutEngine = bench::residentMemory();
    Host host(Graphics::Without, screenWidth, screenHeight);
    placeSideBySide(host, hills);
    PointCloudProject& project = host.project();

    int releases = 0;
    const auto fly = [&] {
        for (int frame = 0; frame < flightsCompared * frames; ++frame) {
            const std::uint64_t before = project.getAllocatedMemory();
            flyTo(host, shareOfFlight * (frame % frames) / frames);
            host.runFrame();
            releases += project.getAllocatedMemory() < before ? 1 : 0;
        }
    };
    const double first = bench::peakMemoryDuring(fly) - withoutEngine;
    const double later = bench::peakMemoryDuring(fly) - withoutEngine;
    bench::require(releases >= 8, "the flights load far more than the maximum");

    const double allowed = (project.getMaximumMemory() + project.getMaxPointsLoad() * 1e6 * bytesPerPoint) / mebibyte;
    bench::expectCostAtMost("peak resident memory of the engine in flight / the maximum plus what one pass may load",
                            std::max(first, later), allowed, 1.15, "MiB");
    bench::expectCostAtMost("peak of flights 5 to 8 / of flights 1 to 4", later, first, 1.05, "MiB");
}

VISTRANE_BENCHMARK(FrameLatency) {
    constexpr int frames = 600;
    constexpr double shareOfFlight = 0.015; // What this part shows fits in memory.
    constexpr std::chrono::milliseconds drawingTime(4);

    const Hills hills(pointsPerScan);
    Host host(Graphics::Without, screenWidth, screenHeight);
    placeSideBySide(host, hills);

    const auto slowestPercentile = [&](const bench::Action& afterHandOver) {
        std::vector<double> seconds;
        for (int frame = 0; frame < frames; ++frame) {
            flyTo(host, shareOfFlight * frame / frames);
            seconds.push_back(bench::timeOnce([&] {
                host.cull();
                host.startLoading();
            }));
            afterHandOver();
        }
        host.finishPointLoading();
        std::ranges::sort(seconds);
        return seconds[frames * 99 / 100];
    };
    const auto draw = [&] { std::this_thread::sleep_for(drawingTime); };
    const double readBefore = bytesFromDisk();
    const double streaming = slowestPercentile([&] {
        hills.dropFromPageCache();
        draw();
    });
    const double streamed = bytesFromDisk() - readBefore;
    slowestPercentile([&] { host.finishPointLoading(); }); // Loads what the hurried flight left out.
    const std::uint64_t loaded = host.project().getAllocatedMemory();
    const double settled = slowestPercentile(draw);
    bench::require(streamed > loaded / 2, "most of what the frames show comes from the disk while they are timed");
    bench::require(loaded > 0 && host.project().getAllocatedMemory() == loaded, "the last flight loads nothing");
    bench::expectCostAtMost("99th percentile of cull and hand-over while streaming / with everything loaded", streaming,
                            settled, 3.0);
}

} // namespace
