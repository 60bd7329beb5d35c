#pragma once

#include <vistrane/edit/operation_tree.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <vector>

// Ways through an operation tree that need no stack frame for each node of its left chain.

namespace Calvenor::Vistrane::Engine {

/// A subtree in the order in which it was built: the node at the bottom left, then each join above it.
struct LeftChain {
    /// With `stopAtSharedParts`, a join below the top that stands for a shared part is the bottom.
    explicit LeftChain(const OperationTreeNode& top, bool stopAtSharedParts = false) : bottom(&top) {
        for (; bottom->isJoin() && (bottom == &top || !stopAtSharedParts || !bottom->getSharedPart());
             bottom = bottom->getLeftChild())
            joins.push_back(bottom);
        std::ranges::reverse(joins);
    }

    const OperationTreeNode* bottom;
    std::vector<const OperationTreeNode*> joins;
};

/// A stack of plain records whose first `inlineDepth` entries stand in a buffer of its own, so that a walk through a
/// shallow tree allocates nothing.
template <class Entry, std::size_t inlineDepth = 32>
class InlineStack {
    static_assert(std::is_trivially_copyable_v<Entry> && std::is_trivially_destructible_v<Entry>);

public:
    InlineStack() = default;
    InlineStack(const InlineStack&) = delete;
    InlineStack& operator=(const InlineStack&) = delete;

    bool empty() const { return m_size == 0; }
    /// Valid until the next `push`.
    Entry& back() { return m_entries[m_size - 1]; }
    void pop() { --m_size; }
    void push(const Entry& entry) {
        if (m_size == m_capacity)
            grow();
        std::construct_at(m_entries + m_size++, entry);
    }

private:
    void grow() {
        auto larger = std::make_unique_for_overwrite<Entry[]>(2 * m_capacity);
        std::copy(m_entries, m_entries + m_size, larger.get());
        m_heap = std::move(larger);
        m_entries = m_heap.get();
        m_capacity *= 2;
    }

    alignas(Entry) std::byte m_buffer[inlineDepth * sizeof(Entry)];
    Entry* m_entries = reinterpret_cast<Entry*>(m_buffer);
    std::size_t m_size = 0;
    std::size_t m_capacity = inlineDepth;
    std::unique_ptr<Entry[]> m_heap;
};

/// The shared part that a node stands for, where it is not a leaf: a leaf costs no more to ask again than to look up.
inline const OperationTreeNode* sharedJoin(const OperationTreeNode& node) {
    const OperationTreeNode* part = node.getSharedPart();
    if (!part || node.isLeaf())
        return nullptr;
    while (const OperationTreeNode* deeper = part->getSharedPart())
        part = deeper;
    return part;
}

/// Visits the leaves from left to right, those of a shared part once. `root` may be null.
template <class Visit>
void forEachLeaf(const OperationTreeNode* root, Visit visit) {
    std::vector<const OperationTreeNode*> pending{root};
    std::unordered_set<const OperationTreeNode*> sharedParts;
    while (!pending.empty()) {
        const OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (const OperationTreeNode* part = node ? node->getSharedPart() : nullptr;
            part && !sharedParts.insert(part).second)
            continue;
        if (node && node->isLeaf()) {
            visit(*node);
        } else if (node) {
            pending.push_back(node->getRightChild());
            pending.push_back(node->getLeftChild());
        }
    }
}

} // namespace Calvenor::Vistrane::Engine
