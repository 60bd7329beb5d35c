#pragma once

#include <vistrane/edit/operation_tree.h>

#include <utility>

namespace Calvenor::Vistrane::Engine {

class CvqpDeleteRegionManager;

/// The deletion region: every selection that is marked for deletion but not yet removed from the scan files.
class PointDeletionManager {
public:
    PointDeletionManager() = default;
    /// The copy refers to the parts that `other` shares with the regions, as `other` does, so that a snapshot copied
    /// back after each commit saves no more than the region that it was taken from. Changing either never changes the
    /// other, but an offset update places the tools of a shared part for both (see `OperationTree::shareNodesOf`).
    PointDeletionManager(const PointDeletionManager& other)
        : m_tree(other.m_tree, OperationTree::SharingParts{}), m_mayHaveShrunk(other.m_mayHaveShrunk) {}
    /// The same; the region is left as it was when a tool of `other` does not read back, as by `setImpOperationTree`.
    PointDeletionManager& operator=(const PointDeletionManager& other);

    /// Joins a copy of `tree` to the region. False, with the region as it was, for a tree that holds a tool that is
    /// never saved (see `OperationTree::mergeTree`).
    bool mergeSelectionNode(const OperationTree& tree, OperationTreeNode::OperationFlag flag) {
        return (flag == OperationTreeNode::OperationFlag::Union ? m_tree : treeToShrink()).mergeTree(tree, flag);
    }
    bool mergeSelectionNode(OperationTree&& tree, OperationTreeNode::OperationFlag flag) {
        return (flag == OperationTreeNode::OperationFlag::Union ? m_tree : treeToShrink())
            .mergeTree(std::move(tree), flag);
    }
    /// Undoes the last commit. A subtraction at the root goes together with the node before it.
    void popSelectionNode() { treeToShrink().popCommit(); }
    /// Nothing needs preparing: every merge stands alone.
    void beginNewSelection() {}
    void clear() {
        if (!isEmpty())
            treeToShrink().clear();
    }
    bool isEmpty() const { return m_tree.isEmpty(); }
    /// Whether anything but adding to the region has ever been done, writable access to its tree included. From then
    /// on a point that is marked as deleted may be one that the user has taken back.
    bool mayHaveShrunk() const { return m_mayHaveShrunk; }

    /// Never null. A tool enters the writable tree, as any tree, only if it reads back (see `OperationTree::addNode`).
    const OperationTree* getImpOperationTree() const { return &m_tree; }
    OperationTree* getImpOperationTree() { return &treeToShrink(); }
    /// Replaces the region by a copy of `tree`. False, with the region as it was, when a tool of `tree` does not read
    /// back (see `alPointSelect::readsBack`).
    bool setImpOperationTree(const OperationTree& tree);

    void updateSelectionVolumeByOffset(const VqTransform& offset) { m_tree.updateSelectionVolumeByOffset(offset); }

    /// False, with `element` as it was, when the tree holds a tool that is never saved, which a host can only have
    /// linked in by hand (see `SharedPartsOnSave::holdsToolNeverSaved`); true for a null element.
    bool onSave(CvqpDeleteRegionManager* element) const;
    /// The same, as one of the trees that `parts` has counted; false too when one of those holds such a tool.
    bool onSave(CvqpDeleteRegionManager* element, SharedPartsOnSave& parts) const;
    /// Replaces the region, and leaves the record as it is. A deletion that rests on an incomplete tool (see
    /// `alPointSelect::isIncomplete`) is not loaded: its points come back rather than others going with them.
    /// A record that refers to parts that it does not hold, as one taken from a whole editing state may (the parts of
    /// hidden and locked regions that its commits spared), is refused with false and the region left as it was:
    /// read without them, it would delete what those commits spared. If memory runs out, throws `std::bad_alloc` and
    /// leaves the region as it was.
    bool onLoad(VqEngineState* state, OperationTreeIntermNode* record);
    /// Loads a tree for `takeLoaded`, its parts found by `parts.resolve()`; the record is left as it is.
    static OperationTree load(VqEngineState* state, const OperationTreeIntermNode& record, SharedPartsOnLoad& parts);
    /// Replaces the region by the part of a loaded tree that `onLoad` keeps.
    void takeLoaded(OperationTree& loaded);

    void swap(PointDeletionManager& other) noexcept {
        m_tree.swapNodes(other.m_tree);
        std::swap(m_mayHaveShrunk, other.m_mayHaveShrunk);
    }

private:
    OperationTree& treeToShrink() {
        m_mayHaveShrunk = true;
        return m_tree;
    }

    OperationTree m_tree;
    bool m_mayHaveShrunk = false;
};

} // namespace Calvenor::Vistrane::Engine
