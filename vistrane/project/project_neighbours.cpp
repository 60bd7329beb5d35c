// Which blocks lie next to each other.

#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Cells count as neighbours across a gap up to this wide.
constexpr double neighbourReach = 0.01;

/// The blocks that the scan's occluder stands for.
std::span<VoxelContainer* const> occluderBlocks(const VoxelTreeRunTime& scan) {
    const std::span blocks(scan.getVoxelContainerList());
    // The count is 0 without occluder data or with a negative start index. A negative number must
    // not reach the conversion to size_t below, where it would become huge.
    const int count = scan.getOccluderData() ? std::max(scan.getNonOccluderStartIndex(), 0) : 0;
    // With a start index of 40, 100 blocks give the first 40 and 30 blocks give all 30. Asking a
    // span for more than it has is undefined.
    return blocks.first(std::min<std::size_t>(count, blocks.size()));
}

// Compares the block with every other one, so a whole scan costs the square of its block count.
// The nearest come first, and updateNeighbours relies on that when it takes only the head of the
// list.
std::vector<NeighbourInformation> findNeighbours(const VoxelContainer& block, std::span<VoxelContainer* const> blocks,
                                                 int scanIndex) {
    const VqBox reach = VqBox(block.getSVOBound()).expand(neighbourReach);
    std::vector<NeighbourInformation> neighbours;
    for (const VoxelContainer* other : blocks) {
        if (other == &block || !other->getSVOBound().intersectWith(reach))
            continue;
        const double squaredDistance = (other->getSVOBound().getCenter() - reach.getCenter()).lengthSquared();
        neighbours.push_back({scanIndex, other->getIndex(), static_cast<float>(squaredDistance)});
    }
    std::ranges::sort(neighbours, {}, [](const NeighbourInformation& neighbour) {
        // The index settles ties, which keeps the order repeatable. Squared distances 4, 1, 4 for
        // blocks 7, 9, 2 give the order 9, 2, 7.
        return std::pair(neighbour.squaredDistance, neighbour.containerIndex);
    });
    return neighbours;
}

} // namespace

bool PointCloudProject::buildNeighbourList() {
    constexpr int beyondAnyCount = 66'666'666;
    // Both start beyond any real count, so the first block replaces them. They stay like this when
    // no scan has occluder blocks.
    NeighbourStatistics statistics{.minimum = beyondAnyCount, .maximum = -beyondAnyCount};
    std::int64_t neighbourCount = 0;
    std::int64_t blockCount = 0;

    for (int scanIndex = 0; scanIndex < std::ssize(m_scans); ++scanIndex) {
        // All blocks are emptied, not only those of the occluder, so that no list from an earlier
        // build survives.
        for (VoxelContainer* block : m_scans[scanIndex]->getVoxelContainerList())
            block->getNeighbours() = std::vector<NeighbourInformation>();

        const auto blocks = occluderBlocks(*m_scans[scanIndex]);
        for (VoxelContainer* block : blocks) {
            block->getNeighbours() = findNeighbours(*block, blocks, scanIndex);
            const int count = static_cast<int>(block->getNeighbours().size());
            statistics.minimum = std::min(statistics.minimum, count);
            statistics.maximum = std::max(statistics.maximum, count);
            neighbourCount += count;
            ++blockCount;
        }
    }
    // Guards the division, which drops the fraction: 17 neighbours over 5 blocks average 3.
    if (blockCount > 0)
        statistics.average = static_cast<int>(neighbourCount / blockCount);
    m_neighbourStatistics = statistics;
    return true;
}

std::vector<int> PointCloudProject::getIntersectionContainers(std::span<const UmbrellaOctreeData> octree,
                                                              const VoxelContainer* container) {
    std::vector<int> blocks;
    std::vector<std::size_t> pending;
    // Marks nodes when they are queued, so that none is visited twice and a damaged tree with a
    // loop still ends.
    std::vector<bool> reached(octree.size());
    const auto consider = [&](std::size_t index) {
        if (index < octree.size() && !reached[index] &&
            octree[index].bounds.intersectWith(container->getTransformedSVOBound())) {
            reached[index] = true;
            pending.push_back(index);
        }
    };

    // `consider` reads the container, so a null one must not get there. An empty octree fails its
    // index check and yields an empty list.
    if (container)
        consider(0);
    while (!pending.empty()) {
        const UmbrellaOctreeData& node = octree[pending.back()];
        pending.pop_back();
        if (node.blockIndex != UmbrellaOctreeData::noBlock) {
            blocks.push_back(static_cast<int>(node.blockIndex));
            continue;
        }
        // Existing children lie side by side from firstChild, so only the number of set bits
        // matters: mask 0b10110 means three nodes. The last one queued is visited first.
        for (int child = 0; child < std::popcount(static_cast<std::uint8_t>(node.childMask)); ++child)
            consider(std::size_t{node.firstChild} + child);
    }
    return blocks;
}

} // namespace Calvenor::Vistrane::Engine
