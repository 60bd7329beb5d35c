#pragma once

#include <vistrane/edit/operation_tree.h>

#include <set>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alLimitBox;

/// The selection that the user is still building, and what a commit of it would take.
/// `alPointSelectionManager::computeTempSelectionStatistic` fills the statistics.
class PointTempSelectionManger {
public:
    /// Never null.
    const OperationTree* getImpOperationTree() const { return &m_tree; }
    OperationTree* getImpOperationTree() { return &m_tree; }
    void setImpOperationTree(const OperationTree& tree) { m_tree = tree; }
    bool isEmpty() const { return m_tree.isEmpty(); }

    /// Joins a copy of `tool` to the selection, unless it does not read back where it is saved (see
    /// `OperationTree::addNode`), as a commit of it would be refused. The selection is never saved, so it takes the
    /// tool of unassigned points, which no commit takes, and a group that holds one.
    void addSelectionNode(const alPointSelect& tool, OperationTreeNode::OperationFlag flag);
    void popSelectionNode() { m_tree.popNode(); }
    /// Empties the selection and the statistics.
    void clear();

    /// The tools in the order in which they were added; null for an entry that is not a single tool.
    std::vector<const alPointSelect*> getSelectionList() const;
    /// The flag by which each entry of that list joined; union for the first.
    std::vector<OperationTreeNode::OperationFlag> getSelectionListOperationFlag() const;

    void updateSelectionVolumeByOffset(const VqTransform& offset) { m_tree.updateSelectionVolumeByOffset(offset); }
    /// Shows or hides `scan` to every listed tool. Nothing changes for a null scan, not even the entries of scans
    /// that were missing at load.
    void setPointCloudEditTreeVisibility(const VoxelTreeRunTime* scan, bool visible);
    /// Sets the thickness of every plane tool of the list, those inside a multi-point tool included.
    void updatePlaneSelection(double thickness);
    /// Bounds every tool by `box` and brings the points of the project up to date.
    void updateWithLimitBoxChange(VqEngineState* state, alLimitBox* box);

    void resetStatisticInfo();
    /// Some shown point of the selection lies where a commit can take it.
    bool getHasPointInTempSelection() const { return m_hasPoint; }
    void setHasPointInTempSelection(bool hasPoint) { m_hasPoint = hasPoint; }
    /// One of the overlapped regions would lose points to a commit.
    bool getHasOverlapWithExistingLayers() const { return m_hasOverlap; }
    void setHasOverlapWithExistingLayers(bool hasOverlap) { m_hasOverlap = hasOverlap; }
    /// The values of the user regions that hold points of the selection, ascending.
    std::vector<int> getOverlapLayerIndices() const { return {m_overlapped.begin(), m_overlapped.end()}; }
    std::set<int> getOverlapLayerIndicesSet() const { return m_overlapped; }
    void setOverlapLayerIndices(const std::set<int>& values) { m_overlapped = values; }
    void addOverlayLayerIndices(int value) { m_overlapped.insert(value); }

private:
    /// The tools of the selection list.
    std::vector<alPointSelect*> listedTools();

    OperationTree m_tree{OperationTree::Saving::NeverSaved};
    bool m_hasOverlap = false;
    bool m_hasPoint = false;
    std::set<int> m_overlapped;
};

} // namespace Calvenor::Vistrane::Engine
