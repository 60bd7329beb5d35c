#pragma once

#include <vistrane/edit/operation_tree.h>

namespace Calvenor::Vistrane::Engine {

class CvqpDeleteRegionManager;

/// The deletion region: every selection that is marked for deletion but not yet removed from the scan files.
class PointDeletionManager {
public:
    /// Joins a copy of `tree` to the region.
    void mergeSelectionNode(const OperationTree& tree, OperationTreeNode::OperationFlag flag) {
        m_tree.mergeTree(tree, flag);
    }
    /// Undoes the last commit. A subtraction at the root goes together with the node before it.
    void popSelectionNode() { m_tree.popCommit(); }
    /// Nothing needs preparing: every merge stands alone.
    void beginNewSelection() {}
    void clear() { m_tree.clear(); }
    bool isEmpty() const { return m_tree.isEmpty(); }

    /// Never null.
    const OperationTree* getImpOperationTree() const { return &m_tree; }
    OperationTree* getImpOperationTree() { return &m_tree; }
    void setImpOperationTree(const OperationTree& tree) { m_tree = tree; }

    void updateSelectionVolumeByOffset(const VqTransform& offset) { m_tree.updateSelectionVolumeByOffset(offset); }

    void onSave(CvqpDeleteRegionManager* element) const;
    /// Replaces the region, and leaves the record as it is. A deletion that rests on an incomplete tool (see
    /// `alPointSelect::isIncomplete`) is not loaded: its points come back rather than others going with them.
    void onLoad(VqEngineState* state, OperationTreeIntermNode* record);

private:
    OperationTree m_tree;
};

} // namespace Calvenor::Vistrane::Engine
