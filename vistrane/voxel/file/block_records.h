#pragma once

// The stored records that describe a scan's blocks and the octree above them.

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/vector.h>

#include <array>
#include <cstdint>
#include <type_traits>

namespace Calvenor::Vistrane::Engine {

inline constexpr int maxLevelCount = 32;
/// Loading this level loads a whole block.
inline constexpr int finestLevel = maxLevelCount - 1;

/// One number for each level of an octree.
using LevelTable = std::array<std::uint32_t, maxLevelCount>;

/// The stored record of one block.
///
/// A wholly deleted block is cut: its level count is 1 while its tables, point count and node data stay whole. So
/// sizes come from the whole tables, and only the levels of detail from the level count.
struct OctreeLeafSaveData {
    VqBox svoBounds; ///< The block's cell; raw coordinates count from its minimum.
    VqBox bounds;    ///< Of its points.
    std::int32_t levelCount = 0;
    std::int32_t pointCount = 0;
    std::uint32_t nodeDataSize = 0; ///< Written, but never relied on.
    LevelTable innerNodes{};
    LevelTable leafNodes{};
    std::uint32_t reserved = 0;

    /// How many `VoxelInteriorNode` words and `VoxelLeafNode` records the block has in the node data.
    std::uint64_t storedNodeWords() const;
    std::uint64_t storedLeaves() const;
};
static_assert(sizeof(OctreeLeafSaveData) == 368 && std::is_trivially_copyable_v<OctreeLeafSaveData>);

/// Where a block's data lie in its scan file.
struct BlockOffsets {
    std::uint64_t record = 0;       ///< Its `OctreeLeafSaveData`.
    std::uint64_t nodeWords = 0;    ///< Its first `VoxelInteriorNode`.
    std::uint64_t leaves = 0;       ///< Its first `VoxelLeafNode`.
    std::uint64_t segmentIds = 0;   ///< A u16 for each point; 0 when there are none, or they were not looked for.
    std::uint64_t timeStamps = 0;   ///< A double for each point; likewise.
    std::uint64_t pointsBefore = 0; ///< In the earlier blocks: its place among the values of a side chunk.
};

/// One node of the umbrella octree, which groups the blocks of a scan.
struct UmbrellaOctreeData {
    static constexpr std::uint32_t noBlock = 0xFFFFFFFF;

    VqVector4T<unsigned char> color;
    std::uint16_t nodeValue = 0;
    std::uint16_t childMask = 0; ///< Bit k of the low byte is set when octant k has a child.
    VqBox bounds;                ///< In scan coordinates.
    std::uint32_t reserved0 = 0;
    std::uint32_t blockIndex = 0; ///< The block this node stands for, or `noBlock`.
    std::uint32_t firstChild = 0; ///< Counted within the next level; the other children follow in octant order.
    std::uint32_t reserved1 = 0;
};
static_assert(sizeof(UmbrellaOctreeData) == 72 && std::is_trivially_copyable_v<UmbrellaOctreeData>);

} // namespace Calvenor::Vistrane::Engine
