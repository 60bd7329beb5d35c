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

/// A box answer of `filter` that its points need not bear out counts as "intersects", which holds for any box.
FilterResult asHeldByPoints(const EngineSpatialFilter& filter, FilterResult answer) {
    if (answer == FilterResult::Intersects)
        return answer;
    const auto* tool = dynamic_cast<const alPointSelect*>(&filter);
    return tool && !tool->boxTestsHoldForPoints() ? FilterResult::Intersects : answer;
}

/// The answers of shared parts for one box or point, so that a part that many places refer to is evaluated once.
class PartAnswers {
public:
    std::optional<FilterResult> find(const OperationTreeNode* part) const {
        for (std::size_t i = 0; i < std::min(m_count, inlineCount); ++i)
            if (m_inline[i].part == part)
                return m_inline[i].answer;
        if (m_count > inlineCount)
            if (const auto found = m_more.find(part); found != m_more.end())
                return found->second;
        return std::nullopt;
    }
    void add(const OperationTreeNode* part, FilterResult answer) {
        if (m_count < inlineCount)
            m_inline[m_count] = {part, answer};
        else
            m_more.emplace(part, answer);
        ++m_count;
    }

private:
    static constexpr std::size_t inlineCount = 16;
    struct Answer {
        const OperationTreeNode* part;
        FilterResult answer;
    };
    std::array<Answer, inlineCount> m_inline; // Left unset: only the first `m_count` are read.
    std::size_t m_count = 0;
    std::unordered_map<const OperationTreeNode*, FilterResult> m_more;
};

/// Where the evaluation of one chain of left children stands. What the right children passed so far leave open is a
/// range: the chain's answer is at least `least` and at most `most`, in the order outside, intersects, inside.
struct ChainEvaluation {
    const OperationTreeNode* node;
    /// The shared part whose answer the chain finds, if any.
    const OperationTreeNode* part = nullptr;
    FilterResult least = FilterResult::Outside;
    FilterResult most = FilterResult::Inside;
    /// Whether the chain waits for the answer of the shared part below it rather than for that of a right child.
    bool awaitsRest = false;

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

    /// Takes the answer of what it waited for. False when that decides the chain.
    bool take(FilterResult answer) {
        if (!awaitsRest)
            return takeRight(answer);
        least = most = withinRange(answer);
        return false;
    }

    /// Goes down the chain until it is decided, and then gives null, or until a right child is a subtree of its own,
    /// or the rest of the chain a shared part that has not been answered yet, which it gives. A right child that is a
    /// leaf is asked at once.
    template <class Test>
    const OperationTreeNode* run(const Test& test, const PartAnswers& answers) {
        while (least != most) {
            if (const OperationTreeNode* rest = sharedJoin(*node); rest && rest != part) {
                if (const auto known = answers.find(rest)) {
                    least = most = withinRange(*known);
                    break;
                }
                awaitsRest = true;
                return node;
            }
            if (node->isLeaf()) {
                least = most = withinRange(test(*node->getImpFilter()));
            } else if (!node->isJoin()) {
                most = least;
            } else if (const OperationTreeNode& newer = *node->getRightChild(); !newer.isLeaf()) {
                if (const OperationTreeNode* shared = sharedJoin(newer))
                    if (const auto known = answers.find(shared)) {
                        takeRight(*known);
                        continue;
                    }
                awaitsRest = false;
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
/// evaluated on a stack, so that a tree of any depth on either side needs no recursion. A shared part is evaluated
/// once, however many places refer to it.
template <class Test>
FilterResult evaluate(const OperationTreeNode& start, const Test& test) {
    if (start.isLeaf())
        return test(*start.getImpFilter());
    PartAnswers answers;
    ChainEvaluation outermost{&start, sharedJoin(start)};
    const OperationTreeNode* nested = outermost.run(test, answers);
    if (!nested)
        return outermost.least; // Its right children are leaves, as in a tree built tool by tool: no stack is needed.

    EvaluationStack chains;
    chains.push(outermost);
    chains.push({nested, sharedJoin(*nested)});
    const auto finish = [&] {
        const ChainEvaluation& done = chains.back();
        if (done.part)
            answers.add(done.part, done.least);
        const FilterResult answer = done.least;
        chains.pop();
        return answer;
    };
    for (;;) {
        if (const OperationTreeNode* subtree = chains.back().run(test, answers)) {
            chains.push({subtree, sharedJoin(*subtree)});
            continue;
        }
        FilterResult answer = finish();
        while (!chains.empty() && !chains.back().take(answer))
            answer = finish();
        if (chains.empty())
            return answer;
    }
}

std::vector<const alPointSelect*> toolsBelow(const OperationTreeNode* root) {
    std::vector<const alPointSelect*> tools;
    forEachLeaf(root, [&](const OperationTreeNode& leaf) {
        if (const alPointSelect* tool = leaf.getTool())
            tools.push_back(tool);
    });
    return tools;
}

/// The tools to change in place: those of a shared part change for every tree that refers to it.
std::vector<alPointSelect*> toolsToChange(OperationTreeNode* root) {
    std::vector<alPointSelect*> tools;
    for (const alPointSelect* tool : toolsBelow(root))
        tools.push_back(const_cast<alPointSelect*>(tool));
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

bool hasSharedPart(const OperationTreeNode& root) {
    std::vector<const OperationTreeNode*> pending{&root};
    while (!pending.empty()) {
        const OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (node->getSharedPart())
            return true;
        for (const OperationTreeNode* child : {node->getLeftChild(), node->getRightChild()})
            if (child)
                pending.push_back(child);
    }
    return false;
}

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
    : m_filter(other.getImpFilter() ? other.getImpFilter()->copy() : nullptr), m_flag(other.getOperationFlag()) {}

OperationTreeNode& OperationTreeNode::operator=(const OperationTreeNode& other) {
    if (this != &other)
        swap(*other.cloneSubtree());
    return *this;
}

OperationTreeNode::~OperationTreeNode() {
    // Rotates each subtree into a list along the right children, so that no destructor finds a child to recurse into.
    takeSolePart();
    for (Pointer* subtree : {&m_left, &m_right}) {
        for (Pointer node = std::move(*subtree); node;) {
            node->takeSolePart();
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

void OperationTreeNode::takeSolePart() {
    while (m_shared && m_shared.use_count() == 1) {
        const Shared part = std::move(m_shared);
        m_left = std::move(part->m_left);
        m_right = std::move(part->m_right);
        m_shared = std::move(part->m_shared);
    }
}

const OperationTreeNode::Shared* OperationTreeNode::owner() const {
    const Shared* owner = nullptr;
    for (const OperationTreeNode* node = this; node->m_shared; node = node->m_shared.get())
        owner = &node->m_shared;
    return owner;
}

OperationTreeNode& OperationTreeNode::own() {
    OperationTreeNode* node = this;
    while (node->m_shared && node->m_shared->m_oneTree)
        node = node->m_shared.get();
    return node->ownTop();
}

OperationTreeNode& OperationTreeNode::ownTop() {
    if (owner()) {
        shareWhatStandsBeyondOneTree(*this); // the children come to refer to parts inside the part
        const OperationTreeNode& top = shown();
        // Whatever allocates comes first, so that running out of memory leaves the node standing for the part.
        Pointer left = top.m_left ? partOfItsOwn(top.m_left) : nullptr;
        Pointer right = top.m_right ? partOfItsOwn(top.m_right) : nullptr;
        m_filter.reset(top.m_filter ? top.m_filter->copy() : nullptr);
        m_flag = top.m_flag;
        m_left = std::move(left);
        m_right = std::move(right);
        m_shared.reset();
    }
    return *this;
}

void OperationTreeNode::shareBeyondOneTree(const OperationTreeNode& top) {
    std::vector<const OperationTreeNode*> pending{&top};
    while (!pending.empty()) {
        const OperationTreeNode* node = pending.back();
        pending.pop_back();
        node->m_oneTree = false;
        if (node->m_shared) {
            if (node->m_shared->m_oneTree)
                pending.push_back(node->m_shared.get());
            continue; // any other part is shared already, and so is all that it reaches
        }
        for (const OperationTreeNode* child : {node->m_left.get(), node->m_right.get()})
            if (child)
                pending.push_back(child);
    }
}

void OperationTreeNode::shareWhatStandsBeyondOneTree(const OperationTreeNode& place) {
    for (const OperationTreeNode* part = place.m_shared.get(); part; part = part->m_shared.get())
        if (part->m_oneTree)
            shareBeyondOneTree(*part);
}

// A node inside a part is never referred to on its own: it becomes a part of its own where it stands, which the part
// that holds it and the new place both refer to, so that every walk, save and copy that meets it from either knows it
// for one part. Both nodes that stand for it are made before it leaves its place, and the shared pointer takes it whole
// or not at all, so that running out of memory leaves the part as it was.
OperationTreeNode::Pointer OperationTreeNode::partOfItsOwn(const Pointer& child) {
    if (const Shared* deeper = child->owner())
        return standIn(*deeper);
    Pointer standing = standIn(nullptr);
    Pointer place = standIn(nullptr);
    Pointer& slot = const_cast<Pointer&>(child); // the part means what it meant: only its shape changes
    Shared part(std::move(slot));
    standing->m_shared = part;
    place->m_shared = std::move(part);
    slot = std::move(standing);
    return place;
}

OperationTreeNode::Pointer OperationTreeNode::standIn(Shared part) {
    auto standing = std::make_unique<OperationTreeNode>(OperationFlag::None);
    standing->m_shared = std::move(part);
    return standing;
}

OperationTreeNode::Pointer OperationTreeNode::takeChild(Pointer node, bool left) {
    if (node->owner()) {
        shareWhatStandsBeyondOneTree(*node); // the child comes to refer to a part inside the part
        const Pointer& child = left ? node->shown().m_left : node->shown().m_right;
        return child ? partOfItsOwn(child) : nullptr;
    }
    return std::move(left ? node->m_left : node->m_right);
}

const alPointSelect* OperationTreeNode::getTool() const {
    return dynamic_cast<const alPointSelect*>(getImpFilter());
}

alPointSelect* OperationTreeNode::getTool() {
    return dynamic_cast<alPointSelect*>(getImpFilterNonConst());
}

void OperationTreeNode::setLeftChild(OperationTreeNode* child) {
    OperationTreeNode& changed = own();
    std::ignore = changed.m_left.release();
    changed.m_left.reset(child);
}

void OperationTreeNode::setRightChild(OperationTreeNode* child) {
    OperationTreeNode& changed = own();
    std::ignore = changed.m_right.release();
    changed.m_right.reset(child);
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
    // A placement replaces the one before, so a shared tool takes it for every tree that refers to it.
    for (alPointSelect* tool : toolsToChange(this))
        tool->updateSelectionVolumesByOffset(offset);
}

OperationTreeNode::Pointer OperationTreeNode::join(Pointer&& left, OperationFlag flag, Pointer&& right) {
    auto node = std::make_unique<OperationTreeNode>(flag);
    node->m_left = std::move(left);
    node->m_right = std::move(right);
    return node;
}

template <class PlaceOf>
OperationTreeNode::Pointer OperationTreeNode::copySubtree(const PlaceOf& placeOf) const {
    std::vector<std::pair<const OperationTreeNode*, OperationTreeNode*>> pending;
    const auto copyNode = [&](const OperationTreeNode& source) {
        auto copy = std::make_unique<OperationTreeNode>(source);
        pending.emplace_back(&source, copy.get());
        return copy;
    };
    Pointer root = placeOf(*this, copyNode);
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        if (source->m_left)
            copy->m_left = placeOf(*source->m_left, copyNode);
        if (source->m_right)
            copy->m_right = placeOf(*source->m_right, copyNode);
    }
    return root;
}

OperationTreeNode::Pointer OperationTreeNode::cloneSubtree(PartCopies* copies, bool forOneTree) const {
    PartCopies ownCopies;
    PartCopies& copiedParts = copies ? *copies : ownCopies;
    // A shared part is copied once, where it is first met, and shared by every place of the copy that refers to it.
    return copySubtree([&](const OperationTreeNode& source, const auto& copyNode) -> Pointer {
        if (!source.m_shared)
            return copyNode(source);
        const OperationTreeNode& part = source.shown();
        auto& [original, copied] = copiedParts[&part];
        if (!copied) {
            original = *source.owner(); // so that no later part takes its address while the copies are made
            copied = Shared(copyNode(part));
            copied->m_oneTree = forOneTree;
        }
        return standIn(copied);
    });
}

// A part of one tree is that tree's own, which the host may be changing in place through nodes of it that it holds:
// the copy takes a copy of it, once however many places refer to it, so that such a change never shows in the copy.
OperationTreeNode::Pointer OperationTreeNode::copySharingParts() const {
    PartCopies partsOfOneTree;
    return copySubtree([&](const OperationTreeNode& source, const auto& copyNode) -> Pointer {
        if (!source.m_shared)
            return copyNode(source);
        if (source.m_shared->m_oneTree) {
            const OperationTreeNode& part = *source.m_shared;
            auto& [original, copied] = partsOfOneTree[&part];
            if (!copied) {
                original = source.m_shared;
                copied = Shared(copyNode(part));
                copied->m_oneTree = true; // only the places of the copy refer to it
            }
            return standIn(copied);
        }
        shareWhatStandsBeyondOneTree(source);
        return standIn(*source.owner());
    });
}

void OperationTreeNode::swap(OperationTreeNode& other) noexcept {
    std::swap(m_filter, other.m_filter);
    std::swap(m_left, other.m_left);
    std::swap(m_right, other.m_right);
    std::swap(m_flag, other.m_flag);
    std::swap(m_shared, other.m_shared);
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

OperationTree::OperationTree(Saving saving) : m_saving(saving) {}

OperationTree::OperationTree(const OperationTree& other)
    : EngineSpatialFilter(other), m_root(other.m_root ? other.m_root->copySharingParts() : nullptr),
      m_saving(other.m_saving) {}

OperationTree::OperationTree(const OperationTree& other, SharingParts)
    : EngineSpatialFilter(other), m_root(other.m_root ? other.m_root->copySharingParts() : nullptr),
      m_saving(other.m_saving) {}

OperationTree::OperationTree(OperationTree&& other) noexcept
    : EngineSpatialFilter(other), m_root(std::move(other.m_root)), m_saving(other.m_saving) {}

OperationTree& OperationTree::operator=(const OperationTree& other) {
    if (this != &other)
        if (auto nodes = admit(other.m_root.get(), other.m_saving, [&] { return other.m_root->copySharingParts(); }))
            place(std::move(*nodes));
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
    return evaluate(
        node, [&](const EngineSpatialFilter& filter) { return asHeldByPoints(filter, filter.checkScan(box, scan)); });
}

FilterResult OperationTree::checkVoxelWithLeaf(const VqBox& box, const VoxelContainer* container,
                                               const OperationTreeNode& node) {
    return evaluate(node, [&](const EngineSpatialFilter& filter) {
        return asHeldByPoints(filter, filter.checkVoxelContainer(box, container));
    });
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

bool OperationTree::admits(const EngineSpatialFilter& filter) const {
    const auto* tool = dynamic_cast<const alPointSelect*>(&filter);
    return !tool || (isNeverSaved() ? tool->readsBackWhereSaved() : tool->readsBack());
}

// Every tree that is saved took its nodes through here, so it holds no tool that is never saved, and only nodes from a
// tree that is never saved, or from no tree, need be looked through: the managers' commits, which merge trees that are
// saved, never walk the parts that they spare.
bool OperationTree::admits(const OperationTreeNode* nodes, Saving from) const {
    const auto isSaved = [](const alPointSelect* tool) { return tool->isSaved(); };
    return !nodes || isNeverSaved() || from == Saving::Saved || std::ranges::all_of(toolsBelow(nodes), isSaved);
}

std::optional<OperationTree::Admitted> OperationTree::admit(const EngineSpatialFilter& filter) const {
    if (!admits(filter))
        return std::nullopt;
    return Admitted(std::make_unique<OperationTreeNode>(filter));
}

template <class Make>
std::optional<OperationTree::Admitted> OperationTree::admit(const OperationTreeNode* source, Saving from,
                                                            const Make& make) const {
    if (!admits(source, from))
        return std::nullopt;
    return Admitted(source ? make() : nullptr);
}

void OperationTree::place(Admitted nodes) {
    m_root = std::move(nodes.m_nodes);
}

bool OperationTree::setRootNode(const EngineSpatialFilter& filter) {
    auto node = admit(filter);
    if (!node)
        return false;
    place(std::move(*node));
    return true;
}

bool OperationTree::addNode(const EngineSpatialFilter& filter, OperationFlag flag) {
    auto node = admit(filter);
    if (!node)
        return false;
    attach(std::move(*node), flag);
    return true;
}

bool OperationTree::shareNodesOf(const OperationTree& other) {
    if (this == &other)
        return true;
    auto nodes = admit(other.m_root.get(), other.m_saving, [&] { return other.m_root->copySharingParts(); });
    if (!nodes)
        return false;
    place(std::move(*nodes));
    return true;
}

bool OperationTree::swapNodes(OperationTree& other) {
    if (!admits(other.m_root.get(), other.m_saving) || !other.admits(m_root.get(), m_saving))
        return false;
    m_root.swap(other.m_root);
    return true;
}

bool OperationTree::mergeTree(const OperationTree& other, OperationFlag flag) {
    return !other.m_root || mergeSubtree(*other.m_root, other.m_saving, flag);
}

bool OperationTree::mergeTree(OperationTree&& other, OperationFlag flag) {
    auto nodes = admit(other.m_root.get(), other.m_saving, [&] { return std::move(other.m_root); });
    if (!nodes)
        return false;
    if (nodes->m_nodes)
        attach(std::move(*nodes), flag);
    return true;
}

OperationTree OperationTree::sharePartWithin(const alPointSelect& tool) {
    using Node = OperationTreeNode;
    OperationTree part;
    if (!m_root)
        return part;
    // The walk stops at the top of the first part that is shared already, which within the tool holds the same points
    // as the node that it would reach inside, so that every commit that spares a part refers to that part as a whole:
    // a node inside it, referred to on its own, would be saved again in full as a part of its own. `place` is where the
    // node stands while it is this tree's own, and `owner` what keeps it alive once it is a shared part.
    Node::Pointer* place = &m_root;
    const Node::Shared* owner = m_root->owner();
    const Node* node = &m_root->shown();
    Node::shareWhatStandsBeyondOneTree(*m_root);
    const auto goTo = [&](const Node::Pointer& child) {
        if (child->m_shared) {
            Node::shareWhatStandsBeyondOneTree(*child);
            owner = child->owner();
        } else {
            place = const_cast<Node::Pointer*>(&child);
        }
        node = &child->shown();
    };
    if (!node->isLeaf()) {
        TreeOverlap overlap(&tool); // Each subtree is asked about once, however many of the joins above it are passed.
        for (bool walking = true; walking && !owner && node->isJoin();) {
            const Flag flag = node->m_flag;
            if (flag != Flag::Union && flag != Flag::Subtraction)
                walking = false;
            else if (!overlap.intersect(*node->m_right))
                goTo(node->m_left);
            else if (overlap.intersect(*node->m_left))
                walking = false;
            else if (flag == Flag::Union)
                goTo(node->m_right);
            else
                return part;
        }
        if (!overlap.intersect(*node))
            return part;
    }
    if (owner) {
        part.m_root = Node::standIn(*owner);
    } else {
        // The part becomes shared where it stands. Both nodes that stand for it are made before it leaves its place,
        // and the shared pointer takes it whole or not at all, so that running out of memory leaves the tree as it was.
        Node::shareBeyondOneTree(**place);
        Node::Pointer standing = Node::standIn(nullptr);
        part.m_root = Node::standIn(nullptr);
        Node::Shared shared(std::move(*place));
        standing->m_shared = shared;
        part.m_root->m_shared = std::move(shared);
        *place = std::move(standing);
    }
    return part;
}

// A node from no tree may come from one that is never saved, so its subtree is looked through.
bool OperationTree::mergeSubtree(const OperationTreeNode& node, OperationFlag flag) {
    return mergeSubtree(node, Saving::NeverSaved, flag);
}

bool OperationTree::mergeSubtree(const OperationTreeNode& node, Saving from, OperationFlag flag) {
    auto nodes = admit(&node, from, [&] { return node.copySharingParts(); });
    if (!nodes)
        return false;
    attach(std::move(*nodes), flag);
    return true;
}

void OperationTree::attach(Admitted subtree, OperationFlag flag, OperationTreeNode::Pointer* at) {
    OperationTreeNode::Pointer& target = at ? *at : m_root;
    OperationTreeNode::Pointer& nodes = subtree.m_nodes;
    target = target ? OperationTreeNode::join(std::move(target), flag, std::move(nodes)) : std::move(nodes);
}

bool OperationTree::mergeTreeToMostRightLeafNode(const OperationTree& other, OperationFlag flag) {
    constexpr int depthLimit = 5;
    if (other.isEmpty())
        return true;
    auto addition = admit(other.m_root.get(), other.m_saving, [&] { return other.m_root->copySharingParts(); });
    if (!addition)
        return false;

    std::vector<std::pair<OperationTreeNode::Pointer*, int>> pending{{&m_root, 0}};
    while (!pending.empty()) {
        const auto [place, depth] = pending.back();
        pending.pop_back();
        if (!*place || depth == depthLimit)
            continue;
        if ((*place)->isLeaf()) {
            attach(std::move(*addition), flag, place);
            return true;
        }
        (*place)->ownTop();
        pending.emplace_back(&(*place)->m_right, depth + 1);
        pending.emplace_back(&(*place)->m_left, depth + 1);
    }
    attach(std::move(*addition), flag);
    return true;
}

void OperationTree::popNode() {
    if (m_root)
        m_root = OperationTreeNode::takeChild(std::move(m_root), true);
}

void OperationTree::popLeftNode() {
    if (m_root)
        m_root = OperationTreeNode::takeChild(std::move(m_root), false);
}

// Only a join has sides for a pop to move, and only the tops that the pops take apart are readied. A node that stands
// for a shared part otherwise stays as it is, so that it is still saved as the part it stands for.
void OperationTree::ownTopsToPop(bool forPopCommit) {
    if (!m_root || !m_root->isJoin())
        return;
    m_root->ownTop();
    if (forPopCommit && m_root->m_flag == Flag::Subtraction && m_root->m_left->isJoin())
        m_root->m_left->ownTop();
}

void OperationTree::popCommit() {
    if (m_root && m_root->getOperationFlag() == Flag::Subtraction)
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

std::vector<alPointSelect*> OperationTree::getToolsToChange() {
    takeOwnCopyOfSharedParts();
    return toolsToChange(m_root.get());
}

OperationTreeNode* OperationTree::getRootNode() {
    takeOwnCopyOfSharedParts();
    return m_root.get();
}

// Each place of the tree's own nodes that refers to a part shared beyond this tree comes to refer to a copy, which the
// copies of the other places of that part, and those of the parts that refer to it, share. Each place keeps its
// meaning at every step, so that running out of memory part way leaves the tree's meaning as it was.
void OperationTree::takeOwnCopyOfSharedParts() {
    OperationTreeNode::PartCopies copies;
    std::vector<OperationTreeNode*> pending;
    if (m_root)
        pending.push_back(m_root.get());
    while (!pending.empty()) {
        OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (node->m_shared) {
            if (!node->m_shared->m_oneTree)
                node->m_shared = node->cloneSubtree(&copies, true)->m_shared;
            continue;
        }
        for (OperationTreeNode* child : {node->m_left.get(), node->m_right.get()})
            if (child)
                pending.push_back(child);
    }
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
    PartsFollowingASystem parts;
    return followCoordinateSystem(state, originalSystem, parts);
}

bool OperationTree::followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem,
                                           PartsFollowingASystem& parts) {
    if (m_root && hasSharedPart(*m_root))
        m_root = m_root->cloneSubtree(&parts.m_copies);
    // A tool of a shared copy follows once, and answers alike for every tree that shares it.
    return std::ranges::all_of(toolsToChange(m_root.get()), [&](alPointSelect* tool) {
        const auto [followed, first] = parts.m_followed.emplace(tool, false);
        if (first)
            followed->second = tool->followCoordinateSystem(state, originalSystem);
        return followed->second;
    });
}

} // namespace Calvenor::Vistrane::Engine
