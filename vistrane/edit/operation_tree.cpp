#include <vistrane/edit/operation_tree.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/overlap.h>
#include <vistrane/edit/tree_walks.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <ranges>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

using Flag = OperationTreeNode::OperationFlag;

/// Where the evaluation of one chain of left children stands. What the right children passed so far leave open is a
/// range: the chain's answer is at least `least` and at most `most`, in the order outside, intersects, inside.
struct ChainEvaluation {
    const OperationTreeNode* node;
    FilterResult least = FilterResult::Outside;
    FilterResult most = FilterResult::Inside;

    FilterResult withinRange(FilterResult result) const { return unionOf(least, intersectionOf(most, result)); }

    /// Takes the answer of the node's right child and moves on to its left child. False when that decides the chain,
    /// whose answer is then `least`.
    bool takeRight(FilterResult right) {
        switch (node->getOperationFlag()) {
        case Flag::Union:
            least = withinRange(right);
            break;
        case Flag::Subtraction:
            most = withinRange(complementOf(right));
            break;
        case Flag::Intersection:
            most = withinRange(right);
            break;
        default:
            least = most;
            return false;
        }
        node = node->getLeftChild();
        return least != most;
    }

    /// Goes down the chain until it is decided, and then gives null, or until a right child is a subtree of its own,
    /// which it gives. A right child that is a leaf is asked at once.
    template <class Test>
    const OperationTreeNode* run(const Test& test) {
        while (least != most) {
            if (node->isLeaf()) {
                least = most = withinRange(test(*node->getImpFilter()));
            } else if (!node->isJoin()) {
                most = least;
            } else if (const OperationTreeNode& newer = *node->getRightChild(); !newer.isLeaf()) {
                return &newer;
            } else {
                takeRight(test(*newer.getImpFilter()));
            }
        }
        return nullptr;
    }
};

/// The chains that wait for the answer of a right child.
using EvaluationStack = InlineStack<ChainEvaluation>;

/// Walks down the left children and asks each right child first. A right child that is a subtree of its own is
/// evaluated on a stack, so that a tree of any depth on either side needs no recursion.
template <class Test>
FilterResult evaluate(const OperationTreeNode& start, const Test& test) {
    if (start.isLeaf())
        return test(*start.getImpFilter());
    ChainEvaluation outermost{&start};
    const OperationTreeNode* nested = outermost.run(test);
    if (!nested)
        return outermost.least; // Its right children are leaves, as in a tree built tool by tool: no stack is needed.

    EvaluationStack chains;
    chains.push(outermost);
    chains.push({nested});
    for (;;) {
        if (const OperationTreeNode* subtree = chains.back().run(test)) {
            chains.push({subtree});
            continue;
        }
        FilterResult answer = chains.back().least;
        chains.pop();
        while (!chains.empty() && !chains.back().takeRight(answer)) {
            answer = chains.back().least;
            chains.pop();
        }
        if (chains.empty())
            return answer;
    }
}

template <class Node>
auto toolsBelow(Node* root) {
    std::vector<decltype(root->getTool())> tools;
    forEachLeaf(root, [&](Node& leaf) {
        if (auto* tool = leaf.getTool())
            tools.push_back(tool);
    });
    return tools;
}

using ToolList = std::vector<OwnedFilter<alPointSelect>>;

/// Makes the groups of a flattening. Each takes its tools over, so that a group nested in many others is not copied
/// again at each of them.
class GroupMaker {
public:
    explicit GroupMaker(VqEngineState* state) : m_state(state) {}

    /// The tools of a right subtree as one tool that joins by `flag`. A new group stands in the layer of its first
    /// tool.
    OwnedFilter<alPointSelect> asOneTool(ToolList tools, Flag flag) {
        if (tools.size() == 1) {
            tools.front()->setSelectionType(static_cast<int>(flag));
            return std::move(tools.front());
        }
        const int layer = tools.front()->getLayerIndex();
        OwnedFilter<alPointSelect> group(new MultiPointSelect(m_state, static_cast<int>(flag), std::move(tools)));
        group->alPointSelect::setLayerIndex(layer);
        m_groups.insert(group.get());
        return group;
    }

    /// Puts every tool below a group in the layer of the outermost group that holds it, as if each group had set
    /// the layer of all its tools when it was made: once for each tool, however deep the groups nest.
    void setLayers(const ToolList& tools) const {
        for (const auto& tool : tools)
            if (m_groups.contains(tool.get()))
                tool->setLayerIndex(tool->getLayerIndex());
    }

private:
    VqEngineState* m_state;
    std::unordered_set<const alPointSelect*> m_groups;
};

/// The tools of one chain of left children so far, and the joins above them whose right subtrees are still to come.
struct PendingTools {
    explicit PendingTools(const OperationTreeNode& top) : chain(top) {
        if (const alPointSelect* first = chain.bottom->getTool())
            tools.emplace_back(first->copy());
    }

    LeftChain chain;
    std::size_t joined = 0;
    ToolList tools;
};

/// Each right subtree is flattened in turn on a stack, with no recursion, and then joins the tools before it as one
/// tool.
ToolList flatten(VqEngineState* state, const OperationTreeNode& start) {
    GroupMaker groups(state);
    std::vector<PendingTools> pending;
    pending.emplace_back(start);
    for (;;) {
        if (PendingTools& top = pending.back(); top.joined < top.chain.joins.size()) {
            const OperationTreeNode& right = *top.chain.joins[top.joined]->getRightChild();
            pending.emplace_back(right);
            continue;
        }
        ToolList right = std::move(pending.back().tools);
        pending.pop_back();
        if (pending.empty()) {
            groups.setLayers(right);
            return right;
        }
        PendingTools& below = pending.back();
        const Flag flag = below.chain.joins[below.joined++]->getOperationFlag();
        if (!right.empty())
            below.tools.push_back(groups.asOneTool(std::move(right), flag));
    }
}

} // namespace

OperationTreeNode::OperationTreeNode(OperationFlag flag) : m_flag(flag) {}

OperationTreeNode::OperationTreeNode(const EngineSpatialFilter& filter) : m_filter(filter.copy()), m_flag(Flag::None) {}

OperationTreeNode::OperationTreeNode(const OperationTreeNode& other)
    : m_filter(other.m_filter ? other.m_filter->copy() : nullptr), m_flag(other.m_flag) {}

OperationTreeNode& OperationTreeNode::operator=(const OperationTreeNode& other) {
    if (this != &other)
        swap(*other.cloneSubtree());
    return *this;
}

OperationTreeNode::~OperationTreeNode() {
    // Rotates each subtree into a list along the right children, so that no destructor finds a child to recurse into.
    for (Pointer* subtree : {&m_left, &m_right}) {
        for (Pointer node = std::move(*subtree); node;) {
            if (Pointer left = std::move(node->m_left)) {
                node->m_left = std::move(left->m_right);
                left->m_right = std::move(node);
                node = std::move(left);
            } else {
                node = std::move(node->m_right);
            }
        }
    }
}

const alPointSelect* OperationTreeNode::getTool() const {
    return dynamic_cast<const alPointSelect*>(m_filter.get());
}

alPointSelect* OperationTreeNode::getTool() {
    return dynamic_cast<alPointSelect*>(m_filter.get());
}

void OperationTreeNode::setLeftChild(OperationTreeNode* child) {
    std::ignore = m_left.release();
    m_left.reset(child);
}

void OperationTreeNode::setRightChild(OperationTreeNode* child) {
    std::ignore = m_right.release();
    m_right.reset(child);
}

bool OperationTreeNode::intersect(const EngineSpatialFilter* filter) const {
    return TreeOverlap(filter).intersect(*this);
}

void OperationTreeNode::convertToSelectionList(VqEngineState* state, std::vector<alPointSelect*>& list) const {
    ToolList tools = flatten(state, *this);
    list.reserve(list.size() + tools.size());
    for (auto& tool : tools)
        list.push_back(tool.release());
}

void OperationTreeNode::updateSelectionVolumeByOffset(const VqTransform& offset) {
    for (alPointSelect* tool : toolsBelow(this))
        tool->updateSelectionVolumesByOffset(offset);
}

OperationTreeNode::Pointer OperationTreeNode::join(Pointer left, OperationFlag flag, Pointer right) {
    auto node = std::make_unique<OperationTreeNode>(flag);
    node->m_left = std::move(left);
    node->m_right = std::move(right);
    return node;
}

OperationTreeNode::Pointer OperationTreeNode::cloneSubtree() const {
    Pointer root;
    std::vector<std::pair<const OperationTreeNode*, Pointer*>> pending{{this, &root}};
    while (!pending.empty()) {
        const auto [source, place] = pending.back();
        pending.pop_back();
        *place = std::make_unique<OperationTreeNode>(*source);
        if (source->m_left)
            pending.emplace_back(source->m_left.get(), &(*place)->m_left);
        if (source->m_right)
            pending.emplace_back(source->m_right.get(), &(*place)->m_right);
    }
    return root;
}

void OperationTreeNode::swap(OperationTreeNode& other) noexcept {
    std::swap(m_filter, other.m_filter);
    std::swap(m_left, other.m_left);
    std::swap(m_right, other.m_right);
    std::swap(m_flag, other.m_flag);
}

TreeOverlap::TreeOverlap(const EngineSpatialFilter* tool)
    : m_filter(tool), m_tool(dynamic_cast<const alPointSelect*>(tool)) {}

bool TreeOverlap::intersect(const OperationTreeNode& node) {
    if (!m_tool)
        return m_filter != nullptr;
    std::vector<const OperationTreeNode*> pending{&node};
    while (!pending.empty()) {
        if (const OperationTreeNode* child = decideOrAskChild(*pending.back()))
            pending.push_back(child);
        else
            pending.pop_back();
    }
    return m_answers.at(&node);
}

// The region may overlap where any part that adds to it does: a leaf's tool, either side of a union and the left side
// of a subtraction, since what is taken away adds no overlap. Any other join may overlap.
const OperationTreeNode* TreeOverlap::decideOrAskChild(const OperationTreeNode& node) {
    if (m_answers.contains(&node))
        return nullptr;
    const auto known = [&](const OperationTreeNode* child) -> std::optional<bool> {
        const auto answer = m_answers.find(child);
        return answer == m_answers.end() ? std::nullopt : std::optional(answer->second);
    };
    std::optional<bool> answer;
    const OperationTreeNode* toAsk = nullptr;
    if (!node.isJoin()) {
        const alPointSelect* leafTool = node.getTool();
        answer = leafTool ? mayOverlap(*m_tool, *leafTool) : node.isLeaf();
    } else if (node.getOperationFlag() == Flag::Subtraction) {
        answer = known(node.getLeftChild());
        toAsk = node.getLeftChild();
    } else if (node.getOperationFlag() == Flag::Union) {
        // The newer side first, as the evaluation asks it.
        answer = known(node.getRightChild());
        toAsk = node.getRightChild();
        if (answer == false) {
            answer = known(node.getLeftChild());
            toAsk = node.getLeftChild();
        }
    } else {
        answer = true;
    }
    if (!answer)
        return toAsk;
    m_answers.emplace(&node, *answer);
    return nullptr;
}

OperationTree::OperationTree() = default;

OperationTree::OperationTree(const OperationTree& other)
    : EngineSpatialFilter(other), m_root(other.m_root ? other.m_root->cloneSubtree() : nullptr) {}

OperationTree& OperationTree::operator=(const OperationTree& other) {
    if (this != &other)
        m_root = other.m_root ? other.m_root->cloneSubtree() : nullptr;
    return *this;
}

OperationTree::~OperationTree() = default;

FilterResult OperationTree::checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const {
    return m_root ? checkScanWithLeaf(box, scan, *m_root) : FilterResult::Outside;
}

FilterResult OperationTree::checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const {
    return m_root ? checkVoxelWithLeaf(box, container, *m_root) : FilterResult::Outside;
}

FilterResult OperationTree::checkPoint(const VqVector3d& point, const VoxelContainer* container, bool) const {
    return m_root ? checkPointWithLeaf(point, container, *m_root) : FilterResult::Outside;
}

FilterResult OperationTree::checkScanWithLeaf(const VqBox& box, const VoxelTreeRunTime* scan,
                                              const OperationTreeNode& node) {
    return evaluate(node, [&](const EngineSpatialFilter& filter) { return filter.checkScan(box, scan); });
}

FilterResult OperationTree::checkVoxelWithLeaf(const VqBox& box, const VoxelContainer* container,
                                               const OperationTreeNode& node) {
    return evaluate(node,
                    [&](const EngineSpatialFilter& filter) { return filter.checkVoxelContainer(box, container); });
}

FilterResult OperationTree::checkPointWithLeaf(const VqVector3d& point, const VoxelContainer* container,
                                               const OperationTreeNode& node) {
    return evaluate(node,
                    [&](const EngineSpatialFilter& filter) { return filter.checkPoint(point, container, false); });
}

EngineSpatialFilter* OperationTree::getTransformed(const VqTransform&) const {
    return nullptr;
}

OperationTree* OperationTree::copy() const {
    return new OperationTree(*this);
}

void OperationTree::free() {
    delete this;
}

void OperationTree::setRootNode(const EngineSpatialFilter& filter) {
    m_root = std::make_unique<OperationTreeNode>(filter);
}

void OperationTree::addNode(const EngineSpatialFilter& filter, OperationFlag flag) {
    attach(std::make_unique<OperationTreeNode>(filter), flag);
}

void OperationTree::mergeTree(const OperationTree& other, OperationFlag flag) {
    if (other.m_root)
        mergeSubtree(*other.m_root, flag);
}

void OperationTree::mergeSubtree(const OperationTreeNode& node, OperationFlag flag) {
    attach(node.cloneSubtree(), flag);
}

void OperationTree::attach(OperationTreeNode::Pointer subtree, OperationFlag flag) {
    m_root = m_root ? OperationTreeNode::join(std::move(m_root), flag, std::move(subtree)) : std::move(subtree);
}

void OperationTree::mergeTreeToMostRightLeafNode(const OperationTree& other, OperationFlag flag) {
    constexpr int depthLimit = 5;
    if (other.isEmpty())
        return;

    std::vector<std::pair<OperationTreeNode::Pointer*, int>> pending{{&m_root, 0}};
    while (!pending.empty()) {
        const auto [place, depth] = pending.back();
        pending.pop_back();
        if (!*place || depth == depthLimit)
            continue;
        if ((*place)->isLeaf()) {
            auto addition = other.m_root->cloneSubtree();
            *place = OperationTreeNode::join(std::move(*place), flag, std::move(addition));
            return;
        }
        pending.emplace_back(&(*place)->m_right, depth + 1);
        pending.emplace_back(&(*place)->m_left, depth + 1);
    }
    mergeTree(other, flag);
}

void OperationTree::popNode() {
    if (m_root)
        m_root = std::move(m_root->m_left);
}

void OperationTree::popLeftNode() {
    if (m_root)
        m_root = std::move(m_root->m_right);
}

void OperationTree::popCommit() {
    if (m_root && m_root->m_flag == Flag::Subtraction)
        popNode();
    popNode();
}

void OperationTree::clear() {
    m_root.reset();
}

const OperationTreeNode* OperationTree::getBackNode() const {
    return !m_root || m_root->isLeaf() ? m_root.get() : m_root->getRightChild();
}

std::vector<const EngineSpatialFilter*> OperationTree::getFilters() const {
    std::vector<const EngineSpatialFilter*> filters;
    forEachLeaf(getRootNode(), [&](const OperationTreeNode& leaf) { filters.push_back(leaf.getImpFilter()); });
    return filters;
}

std::vector<const alPointSelect*> OperationTree::getTools() const {
    return toolsBelow(getRootNode());
}

std::vector<alPointSelect*> OperationTree::getTools() {
    return toolsBelow(getRootNode());
}

void OperationTree::getAllRelatedScans(std::vector<VoxelTreeRunTime*>& scans) const {
    const auto tools = getTools();
    for (const alPointSelect* tool : tools | std::views::reverse)
        for (const alPointEditCloudSave& entry : tool->getAllPointCloudEditTrees())
            if (entry.scan && std::ranges::find(scans, entry.scan) == scans.end())
                scans.push_back(entry.scan);
}

void OperationTree::convertToSelectionList(VqEngineState* state, std::vector<alPointSelect*>& list) const {
    if (m_root)
        m_root->convertToSelectionList(state, list);
}

void OperationTree::updateSelectionVolumeByOffset(const VqTransform& offset) {
    if (m_root)
        m_root->updateSelectionVolumeByOffset(offset);
}

bool OperationTree::followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem) {
    return std::ranges::all_of(
        getTools(), [&](alPointSelect* tool) { return tool->followCoordinateSystem(state, originalSystem); });
}

} // namespace Calvenor::Vistrane::Engine
