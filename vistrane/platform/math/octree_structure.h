#pragma once

#include <vistrane/platform/math/box.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Foundation {

/// A region of space as the included cells of an octree over a cube. Immutable, so any thread may query it, and copies
/// share the cells: a copy or a clone allocates nothing in proportion to them.
///
/// The cells are stored breadth first, one element each: [unused:23][included:1][child mask:8]. Bits 0, 1 and 2 of a
/// child's number select the upper half in x, y and z. An included cell belongs to the region whole and has no
/// children. A point on the border between two cells belongs to the upper one.
///
/// Beside the elements it keeps an index of a byte and an eighth a cell, by which a child is found in constant time.
class VqOctreeStructureVec {
public:
    enum class Overlap : std::uint32_t { Inside = 0, Outside = 1, Partial = 2 };

    static constexpr std::uint32_t childMask = 0xFF;
    static constexpr std::uint32_t includedBit = 0x100;
    static constexpr int depthLimit = 32;
    /// Elements that share one word of the index; within a group each has a byte, and 31 cells of 8 children fit one.
    static constexpr std::size_t groupSize = 32;
    static_assert((groupSize - 1) * 8 <= 0xFF);

    /// The most elements that a tree within `maxDepth` can have: every cell above the deepest level split in eight.
    /// Saturates at the largest `std::uint64_t`; 0 for a depth outside 0..depthLimit.
    static std::uint64_t maxElementCount(int maxDepth);

    /// Collects cells in any order.
    class Builder {
    public:
        /// The root, at depth 0, spans `size` from `minPoint`. `maxDepth` is clamped to 0..depthLimit.
        Builder(const VqVector3d& minPoint, double size, int maxDepth);

        /// Includes the cell at `depth` (at most the maximum depth) that holds the point, if the cube holds it.
        void addCell(const VqVector3d& point, int depth);
        void addPoint(const VqVector3d& point) { addCell(point, m_maxDepth); }

        std::unique_ptr<VqOctreeStructureVec> build() const;

    private:
        struct Cell {
            std::array<std::uint32_t, 8> children{}; // 0, the root's index, stands for none
            bool included = false;
        };

        VqVector3d m_minPoint;
        double m_size;
        int m_maxDepth;
        std::vector<Cell> m_cells;
    };

    /// Holds nothing.
    VqOctreeStructureVec() = default;
    /// Throws `std::invalid_argument` unless the cube is finite and the elements are exactly one tree within
    /// `maxDepth`, or none at all.
    VqOctreeStructureVec(const VqVector3d& minPoint, double size, int maxDepth, std::vector<std::uint32_t> elements);
    /// The same for stored input: null instead of the exception.
    static std::unique_ptr<VqOctreeStructureVec> fromElements(const VqVector3d& minPoint, double size, int maxDepth,
                                                              std::vector<std::uint32_t> elements);

    /// Shares the cells.
    std::unique_ptr<VqOctreeStructureVec> clone() const { return std::make_unique<VqOctreeStructureVec>(*this); }

    const VqVector3d& minPoint() const { return m_minPoint; }
    double size() const { return m_size; }
    int maxDepth() const { return m_maxDepth; }
    std::span<const std::uint32_t> elements() const {
        return m_cells ? std::span<const std::uint32_t>(m_cells->elements) : std::span<const std::uint32_t>();
    }

    bool contains(const VqVector3d& point) const;
    /// `Inside` when every point of the box is contained, `Outside` when none is.
    Overlap intersect(const VqBox& box) const;

private:
    // The children of element i begin at groupFirstChild[i / groupSize] + childOffset[i].
    struct Cells {
        std::vector<std::uint32_t> elements;
        std::vector<std::uint32_t> groupFirstChild;
        std::vector<std::uint8_t> childOffset;
    };

    static bool linkChildren(Cells& cells, int maxDepth);
    std::optional<std::uint32_t> childOf(std::uint32_t index, int octant) const;
    Overlap intersectCell(std::uint32_t index, const VqBox& cell, const VqBox& box) const;

    VqVector3d m_minPoint;
    double m_size = 0;
    int m_maxDepth = 0;
    std::shared_ptr<const Cells> m_cells; // null when there are none
};

} // namespace Calvenor::Vistrane::Foundation
