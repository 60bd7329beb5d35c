#include <vistrane/edit/passes/block_region.h>

#include <vistrane/edit/tools/point_select.h>
#include <vistrane/edit/tree_walks.h>

#include <optional>
#include <utility>
#include <vector>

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

int BlockRegion::addSubtree(const OperationTreeNode& top, int ifInside, int ifOutside) {
    using Flag = OperationTreeNode::OperationFlag;
    /// A chain of left children whose joins are being added from the bottom up, `older` being where the test of the
    /// part below the next join begins.
    struct OpenChain {
        LeftChain nodes;
        std::size_t joined;
        int ifInside;
        int ifOutside;
        int older;
    };
    // Each right subtree opens a chain of its own, so that a tree of any depth on either side needs no recursion.
    std::vector<OpenChain> open;
    std::optional<int> begins; // Where the test of the subtree last added begins.
    const auto add = [&](const OperationTreeNode& node, int ifIn, int ifOut) {
        if (ifIn == ifOut) {
            begins = ifIn;
            return;
        }
        LeftChain nodes(node);
        const int older = nodes.bottom->isLeaf() ? addLeaf(*nodes.bottom, ifIn, ifOut) : ifOut;
        open.push_back({std::move(nodes), 0, ifIn, ifOut, older});
    };

    add(top, ifInside, ifOutside);
    while (!open.empty()) {
        OpenChain& chain = open.back();
        if (begins) {
            chain.older = *std::exchange(begins, std::nullopt);
            ++chain.joined;
        }
        if (chain.joined == chain.nodes.joins.size()) {
            begins = chain.older;
            open.pop_back();
            continue;
        }
        const OperationTreeNode& join = *chain.nodes.joins[chain.joined];
        const OperationTreeNode& newer = *join.getRightChild();
        switch (join.getOperationFlag()) {
        case Flag::Union:
            add(newer, chain.ifInside, chain.older);
            break;
        case Flag::Subtraction:
            add(newer, chain.ifOutside, chain.older);
            break;
        case Flag::Intersection:
            add(newer, chain.older, chain.ifOutside);
            break;
        default:
            begins = chain.ifInside;
        }
    }
    return *begins;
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
