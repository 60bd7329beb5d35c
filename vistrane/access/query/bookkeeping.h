#pragma once

// What a query notes about its scans and their blocks.
//
// A block *survives* when the filters do not reject it. It is then *inside*, so that all its points pass, or
// *intersecting*, so that they are tested one by one. Its *amount* at a level is the number of its points up to that
// level that pass. It delivers its amount at its *wanted level*, unless thinning gives it an *expectation*: then it
// delivers that many, again from the front. Its *real level* is its level less an offset for its size, so that blocks
// of equal real level are about equally dense.

#include <vistrane/access/stored_points.h>
#include <vistrane/platform/math/vector.h>
#include <vistrane/voxel/file/block_records.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;
class VoxelTreeRunTime;

using QueryScans = std::vector<const VoxelTreeRunTime*>;
/// One file for each scan, open for reading and not owned.
using PreparedFiles = std::vector<VqMemoryMapFile*>;

class ScanFileContainer {
public:
    /// No scan may be null. Where `files` has no file for a scan, or is null, the query opens one by itself.
    ScanFileContainer(QueryScans scans, const PreparedFiles* files);

    void clearTempMember();

protected:
    const QueryScans& scans() const { return m_scans; }
    ScanFileReading fileOf(std::size_t scanIndex) const;

private:
    QueryScans m_scans;
    PreparedFiles m_files;
};

class TreeStructureContainer {
public:
    /// Which points of an intersecting block pass.
    struct IntersectVoxelInfo {
        /// For each record that was tested. Empty when the query only counts.
        std::vector<bool> passes;
        /// Of the records that pass, in their order. Empty when they were not worth keeping.
        std::vector<VqVector3d> positions;
        std::array<int, maxLevelCount> cumulativeCounts{};
        /// The last level that has its count.
        int level = -1;
    };

    void clearTempMember();

protected:
    using Blocks = std::span<const VoxelContainer* const>;

    /// Forgets all blocks.
    void resetBlockLists(std::size_t scanCount);
    void addSurvivingBlock(std::size_t scanIndex, const VoxelContainer* block, bool intersecting, int level);
    /// In the scan's own order. Nothing here depends on where blocks lie in memory.
    Blocks survivingBlocks(std::size_t scanIndex) const;
    std::vector<const VoxelContainer*> allSurvivingBlocks() const;
    /// Null unless the block is intersecting.
    const IntersectVoxelInfo* intersectInfo(const VoxelContainer* block) const;
    IntersectVoxelInfo* intersectInfo(const VoxelContainer* block);
    bool checkPointInfoInsideList(const VoxelContainer* block, std::size_t index) const;

    // Levels. For a block that does not survive, the wanted level and the offset are -1 and the setters do nothing.

    int getWantedLevelOfVoxel(const VoxelContainer* block) const;
    /// Holds `level` within the block's levels.
    void setWantedLevelOfVoxel(const VoxelContainer* block, int level);
    /// How often the smallest surviving block of its scan must be doubled to be as wide; -1 until it is computed.
    int getVoxelLevelOffset(const VoxelContainer* block) const;
    void computeOffsetToLeafNodeMap();
    int getRealLeafLevelOfVoxel(const VoxelContainer* block) const;
    void setRealLeafLevelOfVoxel(const VoxelContainer* block, int realLevel);

    // Amounts, which are -1 for a block that does not survive.

    /// 0 below level 0. An intersecting block gains nothing past the last level that was counted.
    int getVoxelAmountAtSpecifiedLevel(const VoxelContainer* block, int level) const;
    int getWantedVoxelAmount(const VoxelContainer* block) const;
    int getVoxelPointAmountRealLeafLevel(const VoxelContainer* block, int realLevel) const;
    /// The amounts at the real levels from 0 to `depth`.
    std::vector<int> getVoxelPointAmountRealLeafLevelList(const VoxelContainer* block, int depth) const;
    /// What the block delivers.
    int getExpectationVoxelAmount(const VoxelContainer* block) const;
    void setExpectation(const VoxelContainer* block, std::optional<int> expectation);
    /// What the scan delivers.
    std::uint64_t involvedTotalPointAmount(std::size_t scanIndex) const;

private:
    struct Survivor {
        int wantedLevel = 0;
        std::optional<int> levelOffset;
        std::optional<int> expectation;
        std::optional<IntersectVoxelInfo> intersection;
    };

    const Survivor* find(const VoxelContainer* block) const;
    Survivor* find(const VoxelContainer* block);

    std::vector<std::vector<const VoxelContainer*>> m_blockLists;
    std::unordered_map<const VoxelContainer*, Survivor> m_survivors;
    bool m_offsetsComputed = false;
};

} // namespace Calvenor::Vistrane::Engine
