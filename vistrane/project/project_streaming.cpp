// Bringing points into memory, and giving the memory back.

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/memory/free_memory.h>
#include <vistrane/platform/services/timer.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Keeps a scan's file open for as long as the requests stay with that scan.
class CurrentScanFile {
public:
    /// A file that cannot be opened fails every read.
    VqMemoryMapFile& of(const VoxelTreeRunTime& scan) {
        // Scans are told apart by address, so requests that alternate between two scans reopen a
        // file at each change.
        if (!m_file || &scan != m_scan) {
            // Replacing the optional's content destroys the previous file object before the new
            // one is built.
            m_file.emplace(scan.getFileName()).createFileHandleOnlyRead();
            m_scan = &scan;
        }
        return *m_file;
    }

private:
    const VoxelTreeRunTime* m_scan = nullptr;
    std::optional<VqMemoryMapFile> m_file;
};

// One load serves all views, so the highest level among them counts. Levels 2, 5 and 4 give 5; no
// records give 0, which never asks for a load.
int finestWantedLevel(const ScanContainerID& request) {
    int level = 0;
    for (const LodRecord& record : request.m_lodRecords)
        level = std::max<int>(level, record.m_lod);
    return level;
}

void noteViewsThatWantMore(const ScanContainerID& request, int loadedLevel, std::vector<bool>& views) {
    // Stops at the shorter of the two lists, as a request may know a different number of views
    // than the project has.
    for (std::size_t view = 0; view < std::min(views.size(), request.m_lodRecords.size()); ++view) {
        if (request.m_lodRecords[view].m_lod > loadedLevel)
            views[view] = true;
    }
}

/// Answers whether the file had to be read.
bool serve(ScanContainerID& request, VoxelContainer& block, CurrentScanFile& file, std::vector<bool>* refinedViews) {
    const int wantedLevel = finestWantedLevel(request);
    // Taken before the load, because both the marking of views and the return value compare with
    // the level the block had then. With level 3 loaded and views wanting 2, 5 and 4, the second
    // and third are marked.
    const int loadedLevel = block.getLoadedLevel();
    if (wantedLevel > loadedLevel) {
        if (refinedViews)
            noteViewsThatWantMore(request, loadedLevel, *refinedViews);
        block.loadLevel(wantedLevel, &file.of(*block.getTree()), true);
    }
    // Done even when nothing was read, so that the records follow the block's present state.
    // Capping by the loaded count covers a read that fell short: 800 points up to the level but
    // 500 loaded gives 500.
    for (LodRecord& record : request.m_lodRecords)
        record.m_availablePoints = std::min(block.getCumulativeCount(record.m_lod), block.getLoadedPointCount());
    return wantedLevel > loadedLevel;
}

struct LoadedBlock {
    double lastUse; ///< A copy: culling stamps the blocks anew while they are sorted.
    VoxelContainer* block;
};

std::vector<LoadedBlock> loadedBlocksOldestFirst(const std::vector<VoxelTreeRunTime*>& scans) {
    std::vector<LoadedBlock> loaded;
    for (const VoxelTreeRunTime* scan : scans) {
        for (VoxelContainer* block : scan->getVoxelContainerList()) {
            // Blocks without points have nothing to give back and stay out of the sort.
            if (block->getLoadedPointCount() > 0)
                loaded.push_back({block->getLastUse(), block});
        }
    }
    std::ranges::sort(loaded, {}, &LoadedBlock::lastUse);
    return loaded;
}

/// Returns the bytes of the point records and of the segment ids that the block holds of its own. Time stamps are
/// freed too, but count in no budget.
std::uint64_t release(VoxelContainer& block) {
    const std::scoped_lock lock(block.getBufferMutex());
    // Measured before the release, which drops the buffers that are being counted.
    const std::uint64_t bytes = block.getAllocatedMemory() + block.getSegmentIdMemory();
    block.releasePoints();
    return bytes;
}

} // namespace

// Returns 1 when there is nothing to do, 0 when stopped or out of time, and otherwise the handled
// share. If refinement is switched off when 4 of 10 requests are handled, the result is 0.4.
float PointCloudProject::refineVoxels(std::vector<ScanContainerID>& requests, int timeLimitMs,
                                      const std::atomic<bool>& stop, std::vector<bool>* refinedViews,
                                      const std::function<void(double)>& progress) {
    constexpr float interrupted = 0.0f;
    if (requests.empty() || !m_world->refinePointsEnabled())
        return 1.0f;
    // Cleared only once a pass really begins; after the early return above, the caller's flags are
    // as they were.
    if (refinedViews)
        refinedViews->assign(m_views.size(), false);

    const double start = getTimeSinceEpochinMilliSec();
    // A limit of zero or less means no limit. Elapsed time is rounded down, so with a limit of 100
    // a pass at 100.9 ms goes on and one at 101 ms is overdue.
    const auto isOverdue = [&] {
        return timeLimitMs > 0 && std::floor(getTimeSinceEpochinMilliSec() - start) > timeLimitMs;
    };
    const auto fraction = [&](std::size_t count) { return static_cast<double>(count) / requests.size(); };

    // Shared by the whole pass, so neighbouring requests for the same scan read through one open
    // file.
    CurrentScanFile file;
    std::size_t handled = 0;
    for (; handled < requests.size(); ++handled) {
        if (progress)
            progress(fraction(handled));
        if (stop)
            return interrupted;
        if (!m_world->refinePointsEnabled())
            break;
        VoxelContainer* block = findContainer(requests[handled]);
        // Missing blocks and those already fine enough count as handled and skip the clock. Time
        // is checked only after a load, so even a very short limit lets one block through.
        if (!block || !serve(requests[handled], *block, file, refinedViews))
            continue;
        // Asked again because the load may have taken long. Leaving here does not count the block
        // just served, since the counter has not yet moved on.
        if (!m_world->refinePointsEnabled())
            break;
        if (isOverdue())
            return interrupted;
    }
    // Reached when the loop ends or is broken off, but not by the returns for a stop or a passed
    // time limit.
    if (progress)
        progress(1.0);
    return static_cast<float>(fraction(handled));
}

double PointCloudProject::voxelLoadProgress(const alView& view, const std::vector<ScanContainerID>& visible) const {
    if (visible.empty())
        return 1.0;
    const int viewIndex = getViewIndex(view);
    // A block that cannot be found counts as incomplete, so it holds the progress below 1. Three
    // complete blocks out of four give 0.75.
    const auto complete = std::ranges::count_if(visible, [&](const ScanContainerID& entry) {
        const VoxelContainer* block = findContainer(entry);
        return block && block->isComplete(entry.recordOrEmpty(viewIndex).m_lod);
    });
    return static_cast<double>(complete) / static_cast<double>(visible.size());
}

// Frees nothing until the budget is exceeded, then releases the least recently used blocks until
// the requested amount is reached. Returns the bytes released, which may be fewer than requested
// when blocks are in use.
std::uint64_t PointCloudProject::freeLRUCache() {
    if (getAllocatedMemory() <= getMaximumMemory())
        return 0;

    constexpr int log2OfMebibyte = 20;
    const std::uint64_t mebibytesToFree = getAmountOfMemoryToBeFreed();
    std::uint64_t released = 0;
    for (const LoadedBlock& loaded : loadedBlocksOldestFirst(m_scans)) {
        if (loaded.block->isInUse())
            continue;
        released += release(*loaded.block);
        // The shift rounds down to whole mebibytes: with 2 wanted, 2097151 bytes still count as 1
        // and the loop goes on. The test follows the release, so a request for 0 still frees one
        // block if one is idle.
        if ((released >> log2OfMebibyte) >= mebibytesToFree)
            break;
    }
    returnFreeMemory();
    return released;
}

// Unlike freeLRUCache, this also releases blocks that are in use, and returns the memory allocated
// beforehand.
std::uint64_t PointCloudProject::freeAllCache(bool invalidateRegions) {
    const std::uint64_t used = getAllocatedMemory();
    for (VoxelTreeRunTime* scan : m_scans) {
        if (invalidateRegions)
            scan->setRegionFlagInvalid();
        for (VoxelContainer* block : scan->getVoxelContainerList()) {
            const std::scoped_lock lock(block->getBufferMutex());
            block->releasePoints();
            // Changed under the same lock as the points, so a holder of the mutex sees both
            // changes or neither.
            if (invalidateRegions)
                block->setRegionFlagInvalid();
        }
    }
    returnFreeMemory();
    return used;
}

// Added up anew at each call, so the cost grows with the number of scans.
std::uint64_t PointCloudProject::getAllocatedMemory() const {
    std::uint64_t bytes = 0;
    for (const VoxelTreeRunTime* scan : m_scans)
        bytes += scan->getAllocatedMemory();
    return bytes;
}

// In mebibytes, whereas the maximum is in bytes.
void PointCloudProject::setAmountOfMemoryToBeFreed(std::uint64_t mebibytes) {
    m_mebibytesToFree = mebibytes;
}

std::uint64_t PointCloudProject::getAmountOfMemoryToBeFreed() const {
    return m_mebibytesToFree;
}

void PointCloudProject::setMaximumMemory(std::uint64_t bytes) {
    m_maximumMemory = bytes;
}

std::uint64_t PointCloudProject::getMaximumMemory() const {
    return m_maximumMemory;
}

} // namespace Calvenor::Vistrane::Engine
