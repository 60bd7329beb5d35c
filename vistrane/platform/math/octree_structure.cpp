/*
 * Builds, checks and queries a region stored as a breadth-first octree. The builder grows a linked
 * tree of cells and flattens it; the constructor then verifies the flat elements and derives the
 * index that finds children. Queries start at the root cube and descend one child cell at a time,
 * so they must split cells by the same rule as the builder, which is why both go through octantOf
 * and childCell.
 */
#include <vistrane/platform/math/octree_structure.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Calvenor::Vistrane::Foundation {
namespace {

constexpr int octantCount = 8;

VqBox cube(const VqVector3d& minPoint, double size) {
    return {minPoint, minPoint + VqVector3d(size, size, size)};
}

// With the centre at (4, 4, 4), the point (4, 1, 7) gives 1 + 0 + 4 = 5. Each axis keeps its own
// bit, which intersectCell relies on.
int octantOf(const VqBox& cell, const VqVector3d& point) {
    const VqVector3d centre = cell.getCenter();
    return (point.x >= centre.x ? 1 : 0) | (point.y >= centre.y ? 2 : 0) | (point.z >= centre.z ? 4 : 0);
}

// The child spans from the centre to the parent's corner of the same number, whichever way that
// corner lies. This needs getCorner to number corners by the same bits as octantOf.
VqBox childCell(const VqBox& cell, int octant) {
    const VqVector3d centre = cell.getCenter(), corner = cell.getCorner(octant);
    return {componentMin(centre, corner), componentMax(centre, corner)};
}

} // namespace

VqOctreeStructureVec::Builder::Builder(const VqVector3d& minPoint, double size, int maxDepth)
    : m_minPoint(minPoint), m_size(size), m_maxDepth(std::clamp(maxDepth, 0, depthLimit)), m_cells(1) {}

void VqOctreeStructureVec::Builder::addCell(const VqVector3d& point, int depth) {
    VqBox cell = cube(m_minPoint, m_size);
    if (!cell.contains(point))
        return;
    std::size_t index = 0;
    // An included cell ends the descent early, as it already covers everything below it.
    for (int level = 0; level < std::min(depth, m_maxDepth) && !m_cells[index].included; ++level) {
        const int octant = octantOf(cell, point);
        if (m_cells[index].children[octant] == 0) {
            // Cells are addressed by index throughout, since emplace_back may move the whole
            // vector and would leave a reference dangling.
            m_cells.emplace_back();
            m_cells[index].children[octant] = static_cast<std::uint32_t>(m_cells.size() - 1);
        }
        index = m_cells[index].children[octant];
        cell = childCell(cell, octant);
    }
    // Clearing the children drops any finer cells added before. They stay in m_cells, but no index
    // leads to them any more, so build passes them over.
    m_cells[index] = {{}, true};
}

std::unique_ptr<VqOctreeStructureVec> VqOctreeStructureVec::Builder::build() const {
    std::vector<std::uint32_t> elements;
    std::vector<std::uint32_t> queue{0};
    // The queue grows while it is read, which yields breadth-first order: the children of one cell
    // follow each other by octant, as childOf expects.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const Cell& cell = m_cells[queue[next]];
        std::uint32_t element = cell.included ? includedBit : 0;
        for (int octant = 0; octant < octantCount; ++octant) {
            if (cell.children[octant] != 0) {
                element |= 1U << octant;
                queue.push_back(cell.children[octant]);
            }
        }
        elements.push_back(element);
    }
    return std::make_unique<VqOctreeStructureVec>(m_minPoint, m_size, m_maxDepth, std::move(elements));
}

std::uint64_t VqOctreeStructureVec::maxElementCount(int maxDepth) {
    if (maxDepth < 0 || maxDepth > depthLimit)
        return 0;
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t count = 0, level = 1;
    for (int depth = 0; depth <= maxDepth; ++depth) {
        // Compared before adding, so that the sum cannot wrap. Depth 2 gives 1 + 8 + 64 = 73; from
        // depth 22 on, where a level alone has 2^66 cells, the result is the largest value.
        if (count > most - level)
            return most;
        count += level;
        level = level > most / octantCount ? most : level * octantCount;
    }
    return count;
}

VqOctreeStructureVec::VqOctreeStructureVec(const VqVector3d& minPoint, double size, int maxDepth,
                                           std::vector<std::uint32_t> elements)
    : m_minPoint(minPoint), m_size(size), m_maxDepth(maxDepth) {
    if (size < 0 || !cube(minPoint, size).getCenter().isFinite() || maxDepth < 0 || maxDepth > depthLimit)
        throw std::invalid_argument("not a valid octree structure");
    if (elements.empty())
        return;
    auto cells = std::make_shared<Cells>();
    cells->elements = std::move(elements);
    if (!linkChildren(*cells, maxDepth))
        throw std::invalid_argument("not a valid octree structure");
    // Stored only after the check has passed, and as const, so that copies can share the cells.
    m_cells = std::move(cells);
}

std::unique_ptr<VqOctreeStructureVec> VqOctreeStructureVec::fromElements(const VqVector3d& minPoint, double size,
                                                                         int maxDepth,
                                                                         std::vector<std::uint32_t> elements) {
    try {
        return std::make_unique<VqOctreeStructureVec>(minPoint, size, maxDepth, std::move(elements));
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
}

/// Checks that the elements are one tree, level by level, and notes where the children of each element begin.
bool VqOctreeStructureVec::linkChildren(Cells& cells, int maxDepth) {
    const std::vector<std::uint32_t>& elements = cells.elements;
    const std::size_t count = elements.size();
    // Bounds the count before anything is reserved, and keeps every index within 32 bits.
    if (count > std::numeric_limits<std::uint32_t>::max() || count > maxElementCount(maxDepth))
        return false;

    cells.groupFirstChild.reserve((count + groupSize - 1) / groupSize);
    cells.childOffset.reserve(count);
    std::size_t announced = 1; // elements that the parents so far have called for, the root included
    std::size_t levelEnd = 1;
    int depth = 0;
    for (std::size_t index = 0; index < count; ++index) {
        // All elements of a level have been read here, so the announced count marks the end of the
        // next one.
        if (index == levelEnd) {
            if (announced == levelEnd) // elements beyond the tree
                return false;
            levelEnd = announced;
            ++depth;
        }
        const std::uint32_t element = elements[index];
        if (depth > maxDepth || element > includedBit) // too deep, unused bits, or an included cell with children
            return false;
        if (index % groupSize == 0)
            cells.groupFirstChild.push_back(static_cast<std::uint32_t>(announced));
        // For the elements 0x81, 0x100, 0x100 the group starts at 1 and the offsets are 0, 2, 2,
        // while announced goes from 1 to 3 and matches the count.
        cells.childOffset.push_back(static_cast<std::uint8_t>(announced - cells.groupFirstChild.back()));
        announced += std::popcount(element & childMask);
        if (announced > count)
            return false;
    }
    return announced == count;
}

std::optional<std::uint32_t> VqOctreeStructureVec::childOf(std::uint32_t index, int octant) const {
    const std::vector<std::uint32_t>& elements = m_cells->elements;
    const std::uint32_t bit = 1U << octant;
    if ((elements[index] & bit) == 0)
        return std::nullopt;
    // Children lie in octant order, so the set bits below this one tell how many siblings come
    // first. For mask 0x92 and octant 4 only bit 1 is lower, which makes it the second child.
    return m_cells->groupFirstChild[index / groupSize] + m_cells->childOffset[index] +
           std::popcount(elements[index] & (bit - 1));
}

/// The walk of `childOf` with the arrays at hand, as each point of a block takes it.
bool VqOctreeStructureVec::contains(const VqVector3d& point) const {
    VqBox cell = cube(m_minPoint, m_size);
    if (!m_cells || !cell.contains(point))
        return false;
    const std::uint32_t* const elements = m_cells->elements.data();
    const std::uint32_t* const groupFirstChild = m_cells->groupFirstChild.data();
    const std::uint8_t* const childOffset = m_cells->childOffset.data();
    // Needs no depth check: linkChildren has made sure that children lie after their parent and
    // within the array.
    for (std::uint32_t index = 0;;) {
        const std::uint32_t element = elements[index];
        if (element == includedBit)
            return true;
        const int octant = octantOf(cell, point);
        const std::uint32_t bit = 1U << octant;
        if ((element & bit) == 0)
            return false;
        index = groupFirstChild[index / groupSize] + childOffset[index] + std::popcount(element & (bit - 1));
        cell = childCell(cell, octant);
    }
}

VqOctreeStructureVec::Overlap VqOctreeStructureVec::intersect(const VqBox& box) const {
    const VqBox root = cube(m_minPoint, m_size);
    if (!m_cells || !root.intersectWith(box))
        return Overlap::Outside;
    const Overlap overlap = intersectCell(0, root, box);
    // The walk judges only what lies within the root, so a box that sticks out of it is partial at
    // best.
    return overlap == Overlap::Inside && !root.contains(box) ? Overlap::Partial : overlap;
}

/// Judges the part of the box that lies in the cell.
VqOctreeStructureVec::Overlap VqOctreeStructureVec::intersectCell(std::uint32_t index, const VqBox& cell,
                                                                  const VqBox& box) const {
    if (m_cells->elements[index] == includedBit)
        return Overlap::Inside;

    const int lowest = octantOf(cell, box.getMin());
    const int highest = octantOf(cell, box.getMax());
    std::optional<Overlap> verdict;
    for (int octant = lowest; octant <= highest; ++octant) {
        // An octant is reached if it has every upper bit of the box's minimum and none that the
        // maximum lacks. From 1 to 5 these are 1 and 5; 3 is skipped because it sets the y bit.
        const bool reached = (octant & lowest) == lowest && (octant | highest) == highest;
        if (!reached)
            continue;
        const auto child = childOf(index, octant);
        const Overlap overlap = child ? intersectCell(*child, childCell(cell, octant), box) : Overlap::Outside;
        // Differing verdicts mean that the box is partly in, and no further child can change that.
        if (overlap == Overlap::Partial || overlap != verdict.value_or(overlap))
            return Overlap::Partial;
        verdict = overlap;
    }
    return verdict.value_or(Overlap::Outside);
}

} // namespace Calvenor::Vistrane::Foundation
