#include <vistrane/edit/operation_tree.h>
#include <vistrane/edit/tools/point_select.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_records.h>

#include <memory>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

void OperationTreeNode::onSave(CvqpRootNode* root) const {
    if (!root)
        return;
    std::vector<std::pair<const OperationTreeNode*, TreeNodeElement*>> pending{{this, root}};
    while (!pending.empty()) {
        const auto [node, element] = pending.back();
        pending.pop_back();
        element->LeafNode = node->isLeaf();
        if (node->isLeaf()) {
            auto& filter = element->add<CvqpImpFilter>();
            if (const alPointSelect* tool = node->getTool())
                tool->onSave(&filter);
            continue;
        }
        element->OperationFlag = static_cast<std::uint32_t>(node->m_flag);
        if (node->m_left)
            pending.emplace_back(node->m_left.get(), &element->add<CvqpLeftChildNode>());
        if (node->m_right)
            pending.emplace_back(node->m_right.get(), &element->add<CvqpRightChildNode>());
    }
}

namespace {

using Record = OperationTreeNodeIntermNode;

/// A record's chain of left children, loaded from the bottom up: the subtree so far, and the joins above it that are
/// still to come, the lowest last.
struct PendingChain {
    std::unique_ptr<OperationTreeNode> subtree;
    std::vector<const Record*> joins;
};

} // namespace

OperationTreeNode::Pointer OperationTreeNode::load(VqEngineState* state, OperationTreeNodeIntermNode* top) {
    const auto startChain = [state](const Record* record) {
        PendingChain chain;
        for (; record && !record->leaf; record = record->leftChild.get())
            chain.joins.push_back(record);
        if (auto tool = record ? loadTool(state, *record->leaf) : nullptr) {
            chain.subtree = std::make_unique<OperationTreeNode>(record->operationFlag);
            chain.subtree->m_filter.reset(tool.release());
        }
        return chain;
    };
    // A part that is missing or holds no tool is an empty region, which a union or a subtraction may pass over.
    const auto joinAbove = [](PendingChain& chain, Pointer right) {
        const OperationFlag flag = chain.joins.back()->operationFlag;
        chain.joins.pop_back();
        if (chain.subtree && right)
            chain.subtree = join(std::move(chain.subtree), flag, std::move(right));
        else if (flag == OperationFlag::Union && right)
            chain.subtree = std::move(right);
        else if (flag != OperationFlag::Union && flag != OperationFlag::Subtraction)
            chain.subtree.reset();
    };

    // Each right child starts a chain of its own, which joins the one below it in the stack once it is loaded.
    std::vector<PendingChain> chains;
    chains.push_back(startChain(top));
    for (;;) {
        if (const std::vector<const Record*>& joins = chains.back().joins; !joins.empty()) {
            chains.push_back(startChain(joins.back()->rightChild.get()));
            continue;
        }
        Pointer loaded = std::move(chains.back().subtree);
        chains.pop_back();
        if (chains.empty())
            return loaded;
        joinAbove(chains.back(), std::move(loaded));
    }
}

void OperationTreeNode::onLoad(VqEngineState* state, OperationTreeNodeIntermNode* record) {
    if (!record)
        return;
    const Pointer loaded = load(state, record);
    OperationTreeNode empty(OperationFlag::None);
    swap(loaded ? *loaded : empty);
}

namespace {

/// A join saved with this flag holds every point, as one with `None` does, which a reader would take at the root for
/// an empty tree. Any flag beyond intersection holds every point.
constexpr auto holdsEverything = static_cast<std::uint32_t>(OperationTreeNode::OperationFlag::Intersection) + 1;

/// Saves a tree that is not empty so that it reads back as the same region.
void saveRoot(const OperationTreeNode& root, CvqpRootNode& element) {
    root.onSave(&element);
    if (root.isJoin() && root.getOperationFlag() == OperationTreeNode::OperationFlag::None)
        element.OperationFlag = holdsEverything;
}

} // namespace

void OperationTree::onSave(CvqpDeleteRegion* element) const {
    if (element && m_root)
        saveRoot(*m_root, element->add<CvqpRootNode>());
}

void OperationTree::onSave(CvqpOperationTree* element) const {
    if (element && m_root)
        saveRoot(*m_root, element->add<CvqpRootNode>());
}

void OperationTree::onLoad(VqEngineState* state, OperationTreeIntermNode* record) {
    if (!record)
        return;
    const bool standsForEmpty = !record->leaf && record->operationFlag == OperationFlag::None;
    m_root = standsForEmpty ? nullptr : OperationTreeNode::load(state, record);
}

} // namespace Calvenor::Vistrane::Engine
