#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

namespace Calvenor::Vistrane::Engine {

/// Empties a tree in which each node owns its children through a vector of owning pointers, from a node's destructor,
/// without recursion and without memory of its own, so that a tree of any depth goes whole even when memory has run
/// out. On the way down, the slot of the child that it enters holds the node above meanwhile, and the way back up takes
/// it from there; each node goes once it is empty, so no destructor finds a child to recurse into.
///
/// `children(node)` gives a node's vector. `nested(slot)` gives the node that a slot owns when the walk is to go
/// through its children, or null for one that may simply go.
template <class Node, class Children, class Nested>
void emptyWithoutMemory(Node& root, Children children, Nested nested) {
    using Slot = std::remove_reference_t<decltype(children(root).back())>;
    Node* node = &root;
    Node* above = nullptr;
    for (;;) {
        if (children(*node).empty()) {
            if (!above)
                return;
            const Slot emptied(node);
            node = above;
            above = static_cast<Node*>(children(*node).back().release());
            children(*node).pop_back();
            continue;
        }
        Slot& last = children(*node).back();
        if (Node* child = nested(last)) {
            std::ignore = last.release();
            last.reset(above);
            above = std::exchange(node, child);
        } else {
            children(*node).pop_back();
        }
    }
}

} // namespace Calvenor::Vistrane::Engine
