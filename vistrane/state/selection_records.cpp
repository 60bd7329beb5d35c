/*
 * Copies, assigns and destroys the records of selection tools and operation trees.
 * Multi-selections and trees can nest deeply, so their copy constructors work through a list of
 * source and target pairs, and their destructors take the nesting apart first, which keeps the
 * call stack shallow. The copy assignments build a complete copy and then move it in, so a copy
 * that fails to build leaves the target untouched.
 */
#include <vistrane/state/selection_records.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

using TreeRecord = OperationTreeNodeIntermNode;

// Tries the kinds in the order given. A record that matches none of them is copied with its shared
// fields only.
template <typename Kind, typename... OtherKinds>
std::unique_ptr<SelectionNode> copyAsItsKind(const SelectionNode& record) {
    if (const auto* match = dynamic_cast<const Kind*>(&record))
        return std::make_unique<Kind>(*match);
    if constexpr (sizeof...(OtherKinds) > 0)
        return copyAsItsKind<OtherKinds...>(record);
    return std::make_unique<SelectionNode>(record);
}

std::unique_ptr<SelectionNode> copyLeaf(const SelectionNode& leaf) {
    return copyAsItsKind<RectangleSelectionNode, LassoSelectionNode, PlaneSelectionNode, MultiPlaneSelectionNode,
                         OctreeSelectionNode, SphereSelectionNode, MultiSelectionNode>(leaf);
}

/// Rotates left children up until a node has none, so that every node is childless when it goes.
void destroyWithoutRecursion(std::unique_ptr<TreeRecord> node) {
    while (node) {
        // Say A has children B and C, and B has a right child D: A takes D as its left child, B
        // takes A as its right child, and B becomes the current node.
        if (std::unique_ptr<TreeRecord> left = std::move(node->leftChild)) {
            node->leftChild = std::move(left->rightChild);
            left->rightChild = std::move(node);
            node = std::move(left);
        } else {
            // The right child is detached before the old node is freed, so the destructor that
            // runs for it finds no children.
            node = std::move(node->rightChild);
        }
    }
}

} // namespace

OctreeSelectionNode::OctreeSelectionNode(const OctreeSelectionNode& other)
    : SelectionNode(other), octree(other.octree ? other.octree->clone() : nullptr) {}

OctreeSelectionNode& OctreeSelectionNode::operator=(const OctreeSelectionNode& other) {
    // The temporary selects the move assignment, so this operator does not call itself.
    return *this = OctreeSelectionNode(other);
}

MultiSelectionNode::MultiSelectionNode(const MultiSelectionNode& other) {
    std::vector<std::pair<const MultiSelectionNode*, MultiSelectionNode*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        // Assigning the whole record instead would copy its nested groups through this constructor
        // again and bring the recursion back.
        target->copyFrom(*source);
        target->childCount = source->childCount;
        target->rectangles = source->rectangles;
        target->lassos = source->lassos;
        target->planes = source->planes;
        target->multiPlanes = source->multiPlanes;
        target->octrees = source->octrees;
        target->spheres = source->spheres;
        target->multiSelections.resize(source->multiSelections.size()); // Sized once, so that they stay in place.
        for (std::size_t i = 0; i < source->multiSelections.size(); ++i)
            pending.emplace_back(&source->multiSelections[i], &target->multiSelections[i]);
    }
}

MultiSelectionNode& MultiSelectionNode::operator=(const MultiSelectionNode& other) {
    return *this = MultiSelectionNode(other);
}

MultiSelectionNode::~MultiSelectionNode() {
    try {
        // A deque, since a growing vector would copy the groups that it holds: a record's move may throw.
        std::deque<MultiSelectionNode> pending(std::make_move_iterator(multiSelections.begin()),
                                               std::make_move_iterator(multiSelections.end()));
        // These groups have already given up their nested lists to `pending`, so destroying them
        // goes no deeper.
        multiSelections.clear();
        while (!pending.empty()) {
            MultiSelectionNode last = std::move(pending.back());
            pending.pop_back();
            std::ranges::move(last.multiSelections, std::back_inserter(pending));
            last.multiSelections.clear(); // So that `last` goes without a nested group.
        }
    } catch (...) {
        // Out of memory for the list: what is left is destroyed by the members' own destructors, which call each other,
        // rather than by ending the host.
    }
}

OperationTreeNodeIntermNode::OperationTreeNodeIntermNode(const TreeRecord& other) {
    std::vector<std::pair<const TreeRecord*, TreeRecord*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        target->operationFlag = source->operationFlag;
        target->sharedPart = source->sharedPart;
        target->sameAsPart = source->sameAsPart;
        if (source->leaf)
            target->leaf = copyLeaf(*source->leaf);
        for (const auto child : {&TreeRecord::leftChild, &TreeRecord::rightChild}) {
            if (source->*child) {
                // The child starts out empty and is filled in a later round. It lives on the heap,
                // so the queued pointer stays valid.
                target->*child = std::make_unique<TreeRecord>();
                pending.emplace_back((source->*child).get(), (target->*child).get());
            }
        }
    }
}

TreeRecord OperationTreeNodeIntermNode::operator=(const TreeRecord& other) {
    return *this = TreeRecord(other);
}

TreeRecord& OperationTreeNodeIntermNode::operator=(TreeRecord&& other) noexcept {
    // Emptying `other` first lets it be a child of this node: its contents are safe in `taken`
    // before the swaps hand the old subtrees over, and those are destroyed with `taken` on return.
    TreeRecord taken(std::move(other));
    operationFlag = taken.operationFlag;
    sharedPart = taken.sharedPart;
    sameAsPart = taken.sameAsPart;
    leaf.swap(taken.leaf);
    leftChild.swap(taken.leftChild);
    rightChild.swap(taken.rightChild);
    return *this;
}

OperationTreeNodeIntermNode::~OperationTreeNodeIntermNode() {
    // Both child pointers are null after these calls, so the members' own destructors have nothing
    // left to descend into.
    destroyWithoutRecursion(std::move(leftChild));
    destroyWithoutRecursion(std::move(rightChild));
}

} // namespace Calvenor::Vistrane::Engine
