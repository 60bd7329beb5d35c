#pragma once

#include <vistrane/voxel/rebuild/block_temp_files.h>
#include <vistrane/voxel/rebuild/import_point.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::ImportExport {

/// Stored positions are whole millimetres, so no two of them share a cell a millimetre wide. In metres.
inline constexpr double millimetreLeafSize = 0.001;

/// One cell of the creator's octree. Cells lie on the millimetre grid of the block's cell: at depth d it is cut into
/// 2^d cells along each axis, numbered from its minimum. Bits 0, 1 and 2 of an octant select the upper half in x, y and
/// z.
struct VoxelHelperNode {
    static constexpr int octantCount = 8;
    using Children = std::array<std::unique_ptr<VoxelHelperNode>, octantCount>;

    std::array<std::uint32_t, 3> place{}; ///< The cell's number along x, y and z among the cells of its depth.
    std::uint32_t depth = 0;
    bool isLeaf = false;
    Children children{};
    std::vector<std::uint32_t> points{}; ///< Indices of records; only a leaf has any.

    /// Makes the child, as a leaf, if it is not there yet.
    VoxelHelperNode& childAt(int octant);
    int childMask() const;
};

/// Builds one block from points: an octree with one point in each leaf, and the points from coarse to fine, so that
/// every level of detail holds one point of each of its cells, as the scan file promises. Which point stands for a cell
/// is a random choice, from a shuffle that the same records always repeat: they always give the same bytes.
///
/// Every point is kept. Cells are split by the millimetres that the records store, exactly as the scan file's grid cuts
/// them, so that the cells of each level are those that a reader of the file finds; a position on the middle of a cell
/// belongs to its upper half, and one beyond a side of the block's cell to the cell at that side. Below the leaf size,
/// the points that still share a cell are dealt out among its octants, as many levels down as it takes. A step that
/// cannot place them all within 32 levels answers false, as does one that was cancelled.
///
///     VoxelOctreeCreator<BasicOctreeImportPoint> creator(records, stem, folder, cell, millimetreLeafSize,
///                                                        millimetreLeafSize, {});
///     const bool written = creator.build() && creator.writeTempFiles(summary);
template <class ImportPoint>
class VoxelOctreeCreator {
public:
    /// Polled between points and between passes; true stops the work. It may be empty.
    using Cancel = std::function<bool()>;

    /// `records` must outlive the creator, which reorders them. `box` is the block's cell, whose width on each axis
    /// counts in whole millimetres. A leaf is at most the larger of `leafSize` and `secondSize` wide on every axis, in
    /// metres, and splits further only to deal out its points. See `BlockTempFiles` for `stem` and `folder`.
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
    /// Splits until every leaf holds one point. False for a box that describes no millimetre grid, and when 32 levels
    /// are too few.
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

    /// Millimetres, along x, y and z.
    using Millimetres = std::array<std::uint64_t, 3>;

    bool isCancelled() const { return m_cancel && m_cancel(); }
    int octantOf(const Cell& cell, std::uint32_t index) const;
    bool hasLeafSize(const Cell& cell) const;
    std::vector<Cell*> collectNodes(Collect mode) const;
    bool splitLeaf(Cell& cell);
    static void mergeNode(Cell& cell);
    void orderCoarseToFine(std::span<Cell* const> cells, std::span<const std::size_t> levelEnds);

    std::vector<ImportPoint>& m_records;
    BlockTempFiles m_files;
    double m_leafMillimetres;
    Cancel m_cancel;
    std::unique_ptr<Cell> m_root;
    VqVector3d m_minimum;
    std::optional<Millimetres> m_width; ///< Of the block's cell; none when its box describes no grid.
    /// The stored position of each record, from the block's minimum, as `insertPoint` found it.
    std::vector<std::array<std::uint32_t, 3>> m_millimetres;

    // What `flattenTree` leaves.
    std::vector<VoxelInteriorNode> m_nodeWords;
    LevelTable m_innerNodes{};
    LevelTable m_leafNodes{};
    std::uint32_t m_levelCount = 0;
};

extern template class VoxelOctreeCreator<BasicOctreeImportPoint>;

} // namespace Calvenor::Vistrane::ImportExport
