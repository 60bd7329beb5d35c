/*
 * Cuts spans of points into octants in place, and from that builds a block's octree level by
 * level. Turning the nodes of one level into words yields the nodes of the next, until a level has
 * no children. A point enters the order when the first node that it stands for appears, so the
 * order runs from coarse to fine and the words can name points by place. The block must hold at
 * least one point, and its span of items is reordered on the way.
 */
#include <support/scan_blocks.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>

namespace support::scan_blocks {
namespace {

// node word: [unused:4][leaf:1][child mask:8][first child, or a leaf's point:19]
constexpr int childMaskShift = 19;
constexpr std::uint32_t leafFlag = 1u << 27;

/// The octree inside one block. Each node is stood for by one of its points, and a child that holds its parent's
/// point keeps it: so the points that a level adds are those of its other nodes.
class BlockOctree {
public:
    explicit BlockOctree(Block& block) : m_block(block) {
        const std::span<Item> items = block.cell.items;
        m_order.reserve(items.size());
        std::vector<Node> level{nodeWithNewPoint(items)};
        while (!level.empty()) {
            // Points on the same millimetre cost extra levels: two of them in a cell of 12 bits
            // are dealt out at level 12 and become leaves at level 13, which makes 14 levels.
            if (m_block.levelCount == mostLevels)
                throw std::invalid_argument("a block's points need more levels than a block may have");
            level = addLevel(level);
        }
    }

    /// Coarse to fine.
    std::vector<Item> takeOrder() { return std::move(m_order); }

private:
    struct Node {
        std::span<Item> items;
        std::uint32_t point; ///< A place in `m_order`.
    };

    Node nodeWithNewPoint(std::span<Item> items) {
        m_order.push_back(items[items.size() / 2]);
        return {items, static_cast<std::uint32_t>(m_order.size() - 1)};
    }

    std::vector<Node> addLevel(const std::vector<Node>& nodes) {
        const int level = m_block.levelCount++;
        const std::size_t firstNewPoint = m_order.size();
        std::vector<Node> children;
        for (const Node& node : nodes) {
            if (node.items.size() == 1) {
                ++m_block.leafNodes[level];
                m_block.nodeWords.put(std::uint32_t{leafFlag | node.point});
            } else {
                ++m_block.innerNodes[level];
                const auto firstChild = static_cast<std::uint32_t>(children.size());
                const std::uint32_t childMask = addChildren(node, m_block.cell.bits - level, children);
                // Children in octants 0 and 5 give the mask 33. The first child is counted within
                // the next level, and the others follow it in octant order.
                m_block.nodeWords.put(std::uint32_t{childMask << childMaskShift | firstChild});
            }
        }
        // The children's words are written by the next call, so their points may still change
        // places here.
        shuffleNewPoints(firstNewPoint, children);
        return children;
    }

    std::uint32_t addChildren(const Node& node, int bits, std::vector<Node>& children) {
        // The split moves items about, so the point is recognised by its index and not by its
        // position in the span.
        const std::uint32_t kept = m_order[node.point].index;
        const auto parts = splitIntoOctants(node.items, bits, m_scratch);
        std::uint32_t mask = 0;
        for (int octant = 0; octant < octantCount; ++octant) {
            const std::span<Item> part = parts[octant];
            if (part.empty())
                continue;
            mask |= 1u << octant;
            const bool keepsPoint = std::ranges::find(part, kept, &Item::index) != part.end();
            children.push_back(keepsPoint ? Node{part, node.point} : nodeWithNewPoint(part));
        }
        return mask;
    }

    /// Drawing may stop within a level; the part that it draws should still cover the whole block.
    void shuffleNewPoints(std::size_t first, std::vector<Node>& nodes) {
        std::vector<Node*> owners;
        for (Node& node : nodes)
            if (node.point >= first)
                owners.push_back(&node);
        // A Fisher-Yates shuffle. Items and places are swapped together, so each node keeps its
        // own item and only that item's place in the order changes.
        for (std::size_t i = 1; i < owners.size(); ++i) {
            Node& other = *owners[m_random() % (i + 1)];
            std::swap(m_order[owners[i]->point], m_order[other.point]);
            std::swap(owners[i]->point, other.point);
        }
    }

    Block& m_block;
    std::vector<Item> m_order;
    std::vector<Item> m_scratch;
    // Starts from the default seed in each block, so the order is repeatable and threads share no
    // generator.
    std::minstd_rand m_random;
};

} // namespace

std::array<std::span<Item>, octantCount> splitIntoOctants(std::span<Item> items, int bits, std::vector<Item>& scratch) {
    std::size_t starts[octantCount + 1] = {};
    if (bits > 0) {
        // Tests one bit of the position without subtracting the cell's minimum, which works
        // because that minimum is a multiple of the cell's width.
        const auto octantOf = [shift = bits - 1](const Item& item) {
            const auto [x, y, z] = item.position;
            return (x >> shift & 1) | (y >> shift & 1) << 1 | (z >> shift & 1) << 2;
        };
        scratch.assign(items.begin(), items.end());
        // A counting sort: counts go one slot up, so that the running sum turns them into the
        // start of each octant, with the total in the last slot.
        for (const Item& item : scratch)
            ++starts[octantOf(item) + 1];
        std::partial_sum(std::begin(starts), std::end(starts), starts);
        std::size_t next[octantCount];
        std::memcpy(next, starts, sizeof next);
        for (const Item& item : scratch)
            items[next[octantOf(item)]++] = item;
    } else {
        // Three items give the starts 0, 0, 0, 1, 1, 1, 2, 2, 3, so octants 2, 5 and 7 get one
        // each. Two or more items never stay together in one part, so repeated splitting ends.
        for (std::size_t octant = 0; octant <= octantCount; ++octant)
            starts[octant] = items.size() * octant / octantCount;
    }

    std::array<std::span<Item>, octantCount> parts;
    for (int octant = 0; octant < octantCount; ++octant)
        parts[octant] = items.subspan(starts[octant], starts[octant + 1] - starts[octant]);
    return parts;
}

std::vector<Item> buildOctree(Block& block) {
    return BlockOctree(block).takeOrder();
}

} // namespace support::scan_blocks
