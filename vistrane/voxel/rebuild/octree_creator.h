#pragma once

#include <vistrane/voxel/rebuild/block_temp_files.h>
#include <vistrane/voxel/rebuild/import_point.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::ImportExport {

/// Stored positions are whole millimetres. In a cell no wider than this, no two of them meet, wherever the cell's sides
/// fall and whichever way a position on a side rounds. In metres.
inline constexpr double millimetreLeafSize = 0.0005;

/// One cell of the creator's octree. Bits 0, 1 and 2 of an octant select the upper half in x, y and z.
struct VoxelHelperNode {
    static constexpr int octantCount = 8;
    using Children = std::array<std::unique_ptr<VoxelHelperNode>, octantCount>;

    VqBox box{};
    std::uint32_t depth = 0;
    bool isLeaf = false;
    Children children{};
    std::vector<std::uint32_t> points{}; ///< Indices of records; only a leaf has any.

    /// A position on the middle of an axis belongs to the upper half.
    int octantOf(const VqVector3d& position) const;
    /// Makes the child, as a leaf, if it is not there yet.
    VoxelHelperNode& childAt(int octant);
    int childMask() const;
};

/// Builds one block from points: an octree with one point in each leaf, and the points from coarse to fine, so that
/// every level of detail holds one point of each of its cells, as the scan file promises. Which point stands for a cell
/// is a random choice, from a shuffle that the same records always repeat: they always give the same bytes.
///
/// Every point is kept. Cells are split by position down to the leaf size; the points that still share a cell of that
/// size are dealt out among its octants, as many levels down as it takes. A step that cannot place them all within 32
/// levels answers false, as does one that was cancelled.
///
///     VoxelOctreeCreator<BasicOctreeImportPoint> creator(records, stem, folder, cell, millimetreLeafSize,
///                                                        millimetreLeafSize, {});
///     const bool written = creator.build() && creator.writeTempFiles(summary);
template <class ImportPoint>
class VoxelOctreeCreator {
public:
    /// Polled between points and between passes; true stops the work. It may be empty.
    using Cancel = std::function<bool()>;

    /// `records` must outlive the creator, which reorders them. A leaf is at most the larger of `leafSize` and
    /// `secondSize` wide on every axis, and splits further only to deal out its points. See `BlockTempFiles` for `stem`
    /// and `folder`.
    VoxelOctreeCreator(std::vector<ImportPoint>& records, const std::wstring& stem, const std::wstring& folder,
                       const VqBox& box, double leafSize, double secondSize, Cancel cancel);
    virtual ~VoxelOctreeCreator();
    VoxelOctreeCreator(const VoxelOctreeCreator&) = delete;
    VoxelOctreeCreator& operator=(const VoxelOctreeCreator&) = delete;

    /// Runs the five steps below, in their order.
    virtual bool build();

    /// The same permutation on every platform.
    static void shufflePoints(std::vector<ImportPoint>& records);
    /// Sorts a record into a leaf, at most eight levels down.
    void insertPoint(std::uint32_t index);
    /// Splits until every leaf holds one point. False for a box that is not finite, and when 32 levels are too few.
    bool splitLeaves();
    /// Folds each branch that holds a single point into one leaf.
    bool mergeSparseNodes();
    /// Numbers the cells level by level, and puts the records in the order of the levels: first one for each cell of
    /// level 0, then one for each cell of level 1 that has none yet, and so on. False without points, and with more
    /// than a node word can count.
    bool flattenTree();

    /// After `flattenTree`. Fills all of `summary` but its two boxes. False when a file cannot be written.
    bool writeTempFiles(OctreeIntermediateNode<ImportPoint>& summary) const;

private:
    using Cell = VoxelHelperNode;

    enum class Collect { CrowdedLeaves, SparseParents };

    bool isCancelled() const { return m_cancel && m_cancel(); }
    bool hasLeafSize(const Cell& cell) const;
    std::vector<Cell*> collectNodes(Collect mode) const;
    bool splitLeaf(Cell& cell);
    static void mergeNode(Cell& cell);
    void orderCoarseToFine(std::span<Cell* const> cells, std::span<const std::size_t> levelEnds);

    std::vector<ImportPoint>& m_records;
    BlockTempFiles m_files;
    double m_leafSize;
    Cancel m_cancel;
    std::unique_ptr<Cell> m_root;

    // What `flattenTree` leaves.
    std::vector<VoxelInteriorNode> m_nodeWords;
    LevelTable m_innerNodes{};
    LevelTable m_leafNodes{};
    std::uint32_t m_levelCount = 0;
};

extern template class VoxelOctreeCreator<BasicOctreeImportPoint>;

} // namespace Calvenor::Vistrane::ImportExport
