#include <vistrane/edit/operation_tree.h>
#include <vistrane/edit/tools/point_select.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_records.h>

#include <ranges>
#include <utility>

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

OperationTreeNode::Pointer OperationTreeNode::load(VqEngineState* state, OperationTreeNodeIntermNode* record) {
    std::vector<OperationTreeNodeIntermNode*> joins;
    for (; record && !record->leaf; record = record->leftChild.get())
        joins.push_back(record);

    Pointer subtree;
    if (auto tool = record ? loadTool(state, *record->leaf) : nullptr) {
        subtree = std::make_unique<OperationTreeNode>(record->operationFlag);
        subtree->m_filter.reset(tool.release());
    }
    for (OperationTreeNodeIntermNode* above : joins | std::views::reverse) {
        const OperationFlag flag = above->operationFlag;
        Pointer right = load(state, above->rightChild.get());
        if (subtree && right)
            subtree = join(std::move(subtree), flag, std::move(right));
        else if (flag == OperationFlag::Union && right)
            subtree = std::move(right);
        else if (flag != OperationFlag::Union && flag != OperationFlag::Subtraction)
            subtree.reset();
    }
    return subtree;
}

void OperationTreeNode::onLoad(VqEngineState* state, OperationTreeNodeIntermNode* record) {
    if (!record)
        return;
    const Pointer loaded = load(state, record);
    OperationTreeNode empty(OperationFlag::None);
    swap(loaded ? *loaded : empty);
}

void OperationTree::onSave(CvqpDeleteRegion* element) const {
    if (element && m_root)
        m_root->onSave(&element->add<CvqpRootNode>());
}

void OperationTree::onSave(CvqpOperationTree* element) const {
    if (element && m_root)
        m_root->onSave(&element->add<CvqpRootNode>());
}

void OperationTree::onLoad(VqEngineState* state, OperationTreeIntermNode* record) {
    if (!record)
        return;
    const bool standsForEmpty = !record->leaf && record->operationFlag == OperationFlag::None;
    m_root = standsForEmpty ? nullptr : OperationTreeNode::load(state, record);
}

} // namespace Calvenor::Vistrane::Engine
