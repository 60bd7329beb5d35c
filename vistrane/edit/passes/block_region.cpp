#include <vistrane/edit/passes/block_region.h>

#include <vistrane/edit/tools/point_select.h>
#include <vistrane/edit/tree_walks.h>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Points are rounded to millimetres, which can leave them just outside the bounds that their file states.
constexpr double roundingMargin = 0.002;

} // namespace

BlockRegion::BlockRegion(const OperationTree& tree, const VoxelContainer& block, const VqBox& box)
    : m_block(&block), m_box(VqBox(box).expand(roundingMargin)) {
    if (!tree.isEmpty())
        m_first = addSubtree(*tree.getRootNode(), inside, outside);
}

int BlockRegion::addSubtree(const OperationTreeNode& node, int ifInside, int ifOutside) {
    using Flag = OperationTreeNode::OperationFlag;
    if (ifInside == ifOutside)
        return ifInside;

    const LeftChain chain(node);
    int older = chain.bottom->isLeaf() ? addLeaf(*chain.bottom, ifInside, ifOutside) : ifOutside;
    for (const OperationTreeNode* join : chain.joins) {
        const OperationTreeNode& newer = *join->getRightChild();
        switch (join->getOperationFlag()) {
        case Flag::Union:
            older = addSubtree(newer, ifInside, older);
            break;
        case Flag::Subtraction:
            older = addSubtree(newer, ifOutside, older);
            break;
        case Flag::Intersection:
            older = addSubtree(newer, older, ifOutside);
            break;
        default:
            older = ifInside;
        }
    }
    return older;
}

int BlockRegion::addLeaf(const OperationTreeNode& leaf, int ifInside, int ifOutside) {
    const alPointSelect* tool = leaf.getTool();
    if (tool && tool->boxTestsHoldForPoints()) {
        const FilterResult whole = tool->checkVoxelContainer(m_box, m_block);
        if (whole != FilterResult::Intersects)
            return whole == FilterResult::Inside ? ifInside : ifOutside;
    }
    m_steps.push_back({leaf.getImpFilter(), ifInside, ifOutside, tool && tool->passesCommonTests(m_box, m_block)});
    return static_cast<int>(m_steps.size()) - 1;
}

} // namespace Calvenor::Vistrane::Engine
