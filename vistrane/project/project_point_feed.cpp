// Handing loaded points to a host that draws them itself.

#include <vistrane/platform/math/math.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/view.h>
#include <vistrane/voxel/voxel_container.h>

#include <algorithm>
#include <mutex>
#include <ranges>

namespace Calvenor::Vistrane::Engine {
namespace {

/// The blocks of one kind of point.
struct Feed {
    // Points are counted before asking whether the block has any loaded, so the total stays an
    // upper bound even when the block itself is left out of the list.
    void addNewVoxelData(VoxelContainer& block, ScanContainerID& entry, std::uint32_t available) {
        points += available;
        if (block.getLoadedPointCount() > 0)
            blocks.push_back({&block, &entry});
    }

    // Holds plain pointers to blocks and list entries, so the visible list must not grow or shrink
    // while a feed is in use.
    std::vector<VoxelLoadData> blocks;
    std::uint64_t points = 0;
};

template <LoadedPoint Point>
void deliver(const std::vector<VoxelLoadData>& blocks, int viewIndex, int levelReduction, PointManager& manager) {
    constexpr auto add =
        std::same_as<Point, VoxelLidarPoint> ? &PointManager::addLidarPoints : &PointManager::addTerrestrialPoints;
    for (const auto& [block, entry] : blocks) {
        if (!block || !entry)
            continue;
        // Held from the reading of the buffer size until the manager returns, because releasing
        // points takes the same mutex and would pull the buffer away.
        const std::scoped_lock lock(block->getBufferMutex());
        // A copy, taken for reading; the result is written back through findRecord further down.
        const LodRecord wanted = entry->recordOrEmpty(viewIndex);
        // The smallest of three limits wins. With 5000 points available, 1200 up to the reduced
        // level and 5000 in the buffer, 1200 are offered; a buffer without points of this type
        // gives 0.
        std::uint32_t count =
            std::min({wanted.m_availablePoints, block->getCumulativeCount(wanted.m_lod - levelReduction),
                      static_cast<std::uint32_t>(block->template points<Point>().size())});
        (manager.*add)(block, count, entry->m_scanIndex, entry->m_containerIndex);
        // Stored after the call, since the manager takes the count by reference and may have
        // changed it. Picking with a selection reads this number.
        if (LodRecord* record = entry->findRecord(viewIndex))
            record->m_deliveredPoints = count;
    }
}

} // namespace

unsigned PointCloudProject::fillPointCloudBuffer(const alView& view, std::vector<ScanContainerID>& visible,
                                                 PointManager& manager) {
    const int viewIndex = getViewIndex(view);
    Feed lidar;
    Feed terrestrial;
    // Walks from the last entry to the first, so both feeds hold their blocks in the reverse of
    // the list's order.
    for (ScanContainerID& entry : std::views::reverse(visible)) {
        VoxelContainer* block = findContainer(entry);
        const std::uint32_t available = entry.recordOrEmpty(viewIndex).m_availablePoints;
        if (block && available > 0)
            (block->isLidarData() ? lidar : terrestrial).addNewVoxelData(*block, entry, available);
    }

    // The totals are summed in 64 bits and narrowed only here.
    manager.reservePoints(VqMath::saturate<std::uint32_t>(lidar.points),
                          VqMath::saturate<std::uint32_t>(terrestrial.points));
    updatePointManager(view, lidar.blocks, terrestrial.blocks, manager);
    // Counts what was available, not what was delivered, so a level reduction does not lower it.
    return VqMath::saturate<unsigned>(lidar.points + terrestrial.points);
}

void PointCloudProject::updatePointManager(const alView& view, const std::vector<VoxelLoadData>& lidar,
                                           const std::vector<VoxelLoadData>& terrestrial, PointManager& manager) {
    const int viewIndex = getViewIndex(view);
    deliver<VoxelLidarPoint>(lidar, viewIndex, view.getLODReduction(), manager);
    deliver<VoxelTerrestialPoint>(terrestrial, viewIndex, view.getLODReduction(), manager);
}

} // namespace Calvenor::Vistrane::Engine
