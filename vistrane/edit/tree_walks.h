#pragma once

#include <vistrane/edit/operation_tree.h>

#include <algorithm>
#include <vector>

// Ways through an operation tree that need no stack frame for each node of its left chain.

namespace Calvenor::Vistrane::Engine {

/// A subtree in the order in which it was built: the node at the bottom left, then each join above it.
struct LeftChain {
    explicit LeftChain(const OperationTreeNode& top) : bottom(&top) {
        for (; bottom->isJoin(); bottom = bottom->getLeftChild())
            joins.push_back(bottom);
        std::ranges::reverse(joins);
    }

    const OperationTreeNode* bottom;
    std::vector<const OperationTreeNode*> joins;
};

/// Visits the leaves from left to right. `root` may be null.
template <class Node, class Visit>
void forEachLeaf(Node* root, Visit visit) {
    std::vector<Node*> pending{root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node && node->isLeaf()) {
            visit(*node);
        } else if (node) {
            pending.push_back(node->getRightChild());
            pending.push_back(node->getLeftChild());
        }
    }
}

} // namespace Calvenor::Vistrane::Engine
