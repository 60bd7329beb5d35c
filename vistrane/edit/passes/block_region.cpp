#include <vistrane/edit/passes/block_region.h>

#include <vistrane/edit/tools/point_select.h>
#include <vistrane/edit/tree_walks.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Points are rounded to millimetres, which can leave them just outside the bounds that their file states.
constexpr double roundingMargin = 0.002;

/// The shared parts that the nodes of `top`, up to the parts that they refer to, refer to.
std::vector<const OperationTreeNode*> partsReferredToBy(const OperationTreeNode& top) {
    std::vector<const OperationTreeNode*> parts, pending{&top};
    while (!pending.empty()) {
        const OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (const OperationTreeNode* part = sharedJoin(*node); part && node != &top) {
            parts.push_back(part);
        } else if (node->isJoin()) {
            pending.push_back(node->getLeftChild());
            pending.push_back(node->getRightChild());
        }
    }
    return parts;
}

} // namespace

BlockRegion::BlockRegion(const OperationTree& tree, const VoxelContainer& block, const VqBox& box)
    : m_block(&block), m_box(VqBox(box).expand(roundingMargin)) {
    if (tree.isEmpty())
        return;
    addSharedParts(*tree.getRootNode());
    m_first = addSubtree(*tree.getRootNode(), inside, outside);
}

void BlockRegion::addSharedParts(const OperationTreeNode& root) {
    struct Open {
        const OperationTreeNode* part;
        std::vector<const OperationTreeNode*> referred;
    };
    std::vector<Open> open{{&root, partsReferredToBy(root)}};
    std::unordered_map<const OperationTreeNode*, bool> seen;
    while (!open.empty()) {
        if (Open& top = open.back(); !top.referred.empty()) {
            const OperationTreeNode* part = top.referred.back();
            top.referred.pop_back();
            if (seen.emplace(part, true).second)
                open.push_back({part, partsReferredToBy(*part)});
            continue;
        }
        const OperationTreeNode* done = open.back().part;
        open.pop_back();
        if (!open.empty()) {
            m_parts.emplace(done, static_cast<int>(m_partStarts.size()));
            m_partStarts.push_back(addSubtree(*done, inside, outside));
        }
    }
}

int BlockRegion::addPart(const OperationTreeNode& part, int ifInside, int ifOutside) {
    const int index = m_parts.at(&part);
    if (const int start = m_partStarts[index]; start < 0)
        return start == inside ? ifInside : ifOutside; // The part holds all of the block or none of it.
    m_steps.push_back({nullptr, ifInside, ifOutside, false, index});
    return static_cast<int>(m_steps.size()) - 1;
}

bool BlockRegion::containsWithParts(const VqVector3d& point) const {
    // For each part: 0 not asked yet, else 1 + whether it holds the point.
    constexpr std::size_t inlineParts = 64;
    std::array<std::uint8_t, inlineParts> inlineAnswers{};
    std::vector<std::uint8_t> moreAnswers(m_partStarts.size() > inlineParts ? m_partStarts.size() : 0);
    std::uint8_t* answers = moreAnswers.empty() ? inlineAnswers.data() : moreAnswers.data();
    InlineStack<int> calls; // The steps that wait for the answer of their part.
    int next = m_first;
    for (;;) {
        while (next >= 0) {
            const Step& step = m_steps[next];
            if (step.part >= 0) {
                if (const std::uint8_t known = answers[step.part]) {
                    next = known == 2 ? step.ifInside : step.ifOutside;
                } else {
                    calls.push(next);
                    next = m_partStarts[step.part];
                }
                continue;
            }
            const FilterResult result = step.filter->checkPoint(point, m_block, step.skipCommonChecks);
            next = result == FilterResult::Outside ? step.ifOutside : step.ifInside;
        }
        if (calls.empty())
            return next == inside;
        const Step& call = m_steps[calls.back()];
        calls.pop();
        answers[call.part] = next == inside ? 2 : 1;
        next = next == inside ? call.ifInside : call.ifOutside;
    }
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
        if (const OperationTreeNode* part = sharedJoin(node); part && &node != &top) {
            begins = addPart(*part, ifIn, ifOut);
            return;
        }
        LeftChain nodes(node, true);
        // A bottom that is the node itself is no part below it: a top that stands for a part that is no join holds
        // what that part holds, an empty region.
        const OperationTreeNode* part = nodes.bottom != &node ? sharedJoin(*nodes.bottom) : nullptr;
        const int older = part                     ? addPart(*part, ifIn, ifOut)
                          : nodes.bottom->isLeaf() ? addLeaf(*nodes.bottom, ifIn, ifOut)
                                                   : ifOut;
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
