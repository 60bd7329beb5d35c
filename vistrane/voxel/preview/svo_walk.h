#pragma once

// How the operations of a sparse voxel octree get from a node to its children. For the tree's own source files.

#include <vistrane/voxel/preview/svo_tree.h>

#include <bitset>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Calls `visit(octant, slot, node)` for each child in `mask` that its slot really holds.
template <class Visit>
void forEachStoredChild(alRunTimeSlice& slice, int firstSlot, std::uint8_t mask, std::uint32_t fileFlags, Visit visit) {
    const bool compact = fileFlags & SvoFile::CompactChildren;
    for (int octant = 0, found = 0; octant < svoOctantCount; ++octant) {
        if (!(mask >> octant & 1))
            continue;
        const int slot = firstSlot + (compact ? found++ : octant);
        if (const alSVOStorageNode* node = slice.getNodeAtAsPointer(slot); node && node->isValid())
            visit(octant, slot, *node);
    }
}

/// Remembers where links have led, so that damaged ones cost no more work than a sound tree does.
class LinkGuard {
public:
    /// Null when the slice cannot be loaded; it is not tried again. `file` may be null.
    alRunTimeSlice* load(alSvoTree& tree, VqMemoryMapFile* file, int sliceId);
    /// False when the slot was reached before, which in a sound tree it never is.
    bool reach(int sliceId, std::uint16_t slot);

private:
    std::unordered_set<int> m_unloadable;
    std::unordered_map<int, std::bitset<alRunTimeSlice::slotCount + 1>> m_slices;
};

/// One walk down from the root. It hands out copies of the nodes, so slices may be unloaded at any time, and it hands
/// out no slot twice, so it ends whatever the links say.
class SvoWalk {
public:
    /// Anything deeper counts as damaged: its cells would be less than 1e-19 of the root's.
    static constexpr int maxDepth = 64;
    static constexpr int querySliceLimit = 200;
    static constexpr int noSliceLimit = std::numeric_limits<int>::max();

    enum class Unloading { Discards, WritesFirst };

    struct Step {
        alSVOStorageNode node;
        VqBox cell;
        int depth = 0;
        int sliceId = 0;
        std::uint16_t childOffset = 0;
        std::uint16_t slot = 0;
    };

    /// All slices are unloaded whenever more than `sliceLimit` are loaded.
    explicit SvoWalk(alSvoTree& tree, int sliceLimit = noSliceLimit, Unloading unloading = Unloading::Discards)
        : m_tree(tree), m_sliceLimit(sliceLimit), m_unloading(unloading) {}

    /// The root, or nothing. Like the answer of `childrenOf`, valid until the next call of either.
    std::span<const Step> root();
    /// In the order of their octants; none for a leaf.
    std::span<const Step> childrenOf(const Step& parent);

    /// Calls `visit(step)` for the root and, wherever it answers true, for the node's children, the last one first.
    template <class Visit>
    void depthFirst(Visit visit) {
        std::vector<Step> pending;
        const auto push = [&](std::span<const Step> steps) {
            pending.insert(pending.end(), steps.begin(), steps.end());
        };
        push(root());
        while (!pending.empty()) {
            const Step step = pending.back();
            pending.pop_back();
            if (visit(step))
                push(childrenOf(step));
        }
    }

    /// Follows one path. `choose(step, children)` answers the child to go on with, or null. Returns where it ended.
    template <class Choose>
    std::optional<Step> descend(Choose choose) {
        std::optional<Step> last;
        const std::span<const Step> first = root();
        for (const Step* next = first.empty() ? nullptr : &first.front(); next;) {
            last = *next;
            next = choose(*last, childrenOf(*last));
        }
        return last;
    }

    /// The leaves below the root whose transformed cells meet `region`, or the root if it is a leaf.
    std::vector<alOctreeTraversalNode> leavesMeeting(const VqBox& region);
    alOctreeTraversalNode recordOf(const Step& step) const;

    void keepSliceLimit();
    /// When a write fails, the slices stay loaded.
    void unloadSlices();
    /// Whether a branch was skipped or a write failed.
    bool hasFailed() const { return m_failed; }

private:
    alRunTimeSlice* load(int sliceId) { return m_guard.load(m_tree, nullptr, sliceId); }

    alSvoTree& m_tree;
    int m_sliceLimit;
    Unloading m_unloading;
    LinkGuard m_guard;
    std::vector<Step> m_steps;
    bool m_failed = false;
};

} // namespace Calvenor::Vistrane::Engine
