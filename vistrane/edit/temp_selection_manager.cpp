/*
 * Keeps the selection in progress as one operation tree, with its statistics beside it. The list
 * methods unroll the tree into its tools in the order they joined, and the setters for visibility
 * and plane thickness walk that list. A change of the limit box rewrites the tools and then the
 * state of the points, through the engine's selection manager.
 */
#include <vistrane/edit/temp_selection_manager.h>

#include <vistrane/edit/selection_manager.h>
#include <vistrane/edit/tools/limit_planes.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tree_walks.h>
#include <vistrane/project/engine_state.h>

namespace Calvenor::Vistrane::Engine {

void PointTempSelectionManger::addSelectionNode(const alPointSelect& tool, OperationTreeNode::OperationFlag flag) {
    m_tree.addNode(tool, flag);
}

void PointTempSelectionManger::clear() {
    m_tree.clear();
    resetStatisticInfo();
}

void PointTempSelectionManger::resetStatisticInfo() {
    m_overlapped.clear();
    m_hasOverlap = false;
    m_hasPoint = false;
}

std::vector<const alPointSelect*> PointTempSelectionManger::getSelectionList() const {
    if (isEmpty())
        return {};
    const LeftChain chain(*m_tree.getRootNode());
    // The bottom of the chain is the first tool, and each join adds its right child: ((A, B), C)
    // gives A, B, C.
    std::vector<const alPointSelect*> tools{chain.bottom->getTool()};
    for (const OperationTreeNode* join : chain.joins)
        tools.push_back(join->getRightChild()->getTool());
    return tools;
}

std::vector<OperationTreeNode::OperationFlag> PointTempSelectionManger::getSelectionListOperationFlag() const {
    if (isEmpty())
        return {};
    const LeftChain chain(*m_tree.getRootNode());
    // Starting with one flag keeps both lists in step: a bottom and two joins give three entries
    // in each.
    std::vector flags{OperationTreeNode::OperationFlag::Union};
    for (const OperationTreeNode* join : chain.joins)
        flags.push_back(join->getOperationFlag());
    return flags;
}

std::vector<alPointSelect*> PointTempSelectionManger::listedTools() {
    // Null entries are dropped, so positions here can differ from those of getSelectionList.
    std::vector<alPointSelect*> tools;
    for (const alPointSelect* tool : getSelectionList())
        if (tool)
            tools.push_back(const_cast<alPointSelect*>(tool));
    return tools;
}

void PointTempSelectionManger::setPointCloudEditTreeVisibility(const VoxelTreeRunTime* scan, bool visible) {
    if (!scan)
        return;
    for (alPointSelect* tool : listedTools())
        tool->setPointCloudEditTreeVisibility(scan, visible);
}

void PointTempSelectionManger::updatePlaneSelection(double thickness) {
    for (alPointSelect* tool : listedTools()) {
        if (auto* plane = dynamic_cast<alPlaneSelect*>(tool))
            plane->setPlaneThickness(thickness);
        else if (auto* group = dynamic_cast<MultiPointSelect*>(tool))
            group->updatePlaneSelectThickness(thickness);
    }
}

void PointTempSelectionManger::updateWithLimitBoxChange(VqEngineState* state, alLimitBox* box) {
    if (isEmpty() || !state || !box)
        return;
    const auto updatePointsWithin = [&](const OperationTree& region) {
        state->getPointSelectionManager()->applySelectionEffect(*state->getPointCloudProject(), &region, nullptr,
                                                                {.applyTempSelection = true, .applyLayers = true});
    };

    // The old area is copied before the tree is emptied, since the first pass needs it as its
    // filter. With no selection left, that pass deselects the old points; without it, points cut
    // off by the new box would stay selected.
    const OperationTree previous = m_tree;
    clear();
    updatePointsWithin(previous);

    m_tree = previous;
    const std::vector<XoGePlane> planes = facePlanesOf(*box);
    for (alPointSelect* tool : m_tree.getToolsToChange()) {
        tool->setLimitBoxPlanes(planes);
        tool->setLayerIndex(SELECTION_LAYER);
    }
    updatePointsWithin(m_tree);
}

} // namespace Calvenor::Vistrane::Engine
