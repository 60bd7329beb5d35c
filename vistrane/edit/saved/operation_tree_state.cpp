#include <vistrane/edit/operation_tree.h>
#include <vistrane/edit/tools/point_select.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_records.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

void SharedPartsOnSave::count(const OperationTree& tree) {
    count(tree.m_root.get());
}

void SharedPartsOnSave::count(const OperationTreeNode* root) {
    walk(root, true);
}

bool SharedPartsOnSave::mayWrite(const OperationTree& tree) {
    return mayWrite(tree.m_root.get());
}

bool SharedPartsOnSave::mayWrite(const OperationTreeNode* root) {
    walk(root, false);
    return !m_holdsToolNeverSaved;
}

void SharedPartsOnSave::walk(const OperationTreeNode* root, bool countUses) {
    if (!root || (!m_looked.insert(root).second && !countUses))
        return;
    std::vector<const OperationTreeNode*> pending{root};
    while (!pending.empty()) {
        const OperationTreeNode* node = pending.back();
        pending.pop_back();
        if (node->m_shared) {
            // A shared part changes for no tree (the writable accessors give a tree its own copy first), so the tools
            // of one are looked at once in the save.
            const OperationTreeNode* part = &node->shown();
            const bool first = countUses ? ++m_uses[part] == 1 : !m_uses.contains(part) && m_looked.insert(part).second;
            if (first)
                pending.push_back(part);
            continue;
        }
        // The save writes no side of a join that lacks one.
        if (node->isJoin()) {
            for (const auto* child : {node->m_left.get(), node->m_right.get()})
                pending.push_back(child);
        } else if (const alPointSelect* tool = node->getTool(); tool && !tool->isSaved()) {
            m_holdsToolNeverSaved = true;
        }
    }
}

// An empty region in a place of its own would read back as the missing side of a join, which the load drops; as a part
// it reads back where it stood, so a part that loaded as one keeps its number even where only one place is left.
std::optional<std::pair<std::uint32_t, bool>> SharedPartsOnSave::place(const OperationTreeNode* part) {
    const bool readsBackAlone = part->isLeaf() || part->isJoin();
    const auto uses = m_uses.find(part);
    if (readsBackAlone && (uses == m_uses.end() || uses->second < 2))
        return std::nullopt;
    const auto [number, first] = m_numbers.emplace(part, static_cast<std::uint32_t>(m_numbers.size()));
    return std::pair(number->second, first);
}

// A tool is checked where it enters a tree, but a host may still change one through `getToolsToChange` or link a node
// in by hand; leaving out what would not read back keeps such a tool from costing the rest of the state. A tool that
// is never saved does not come this far: the save refuses the whole state first (see `holdsToolNeverSaved`).
void SharedPartsOnSave::save(const alPointSelect& tool, CvqpImpFilter& filter) {
    tool.onSave(&filter);
    if (tool.readsBackAs(filter))
        return;
    filter.removeChildrenFrom(0);
    ++m_toolsLeftOut;
}

bool OperationTreeNode::onSave(CvqpRootNode* root) const {
    SharedPartsOnSave parts;
    parts.count(this);
    return onSave(root, parts);
}

// A node that stands for a shared part writes it where it first stands and refers to it after; a part that only one
// place refers to is written there as if it were the node's own, unless it is an empty region (see `place`).
bool OperationTreeNode::onSave(CvqpRootNode* root, SharedPartsOnSave& parts) const {
    if (!root)
        return true;
    if (!parts.mayWrite(this))
        return false;
    std::vector<std::pair<const OperationTreeNode*, TreeNodeElement*>> pending{{this, root}};
    while (!pending.empty()) {
        auto [node, element] = pending.back();
        pending.pop_back();
        if (node->m_shared) {
            node = &node->shown();
            if (const auto place = parts.place(node)) {
                if (!place->second) {
                    element->SameAs = place->first;
                    continue;
                }
                element->Shared = place->first;
            }
        }
        element->LeafNode = node->isLeaf();
        if (node->isLeaf()) {
            auto& filter = element->add<CvqpImpFilter>();
            if (const alPointSelect* tool = node->getTool())
                parts.save(*tool, filter);
            else
                ++parts.m_toolsLeftOut; // a filter that is no selection tool, such as a clip node, has no record here
            continue;
        }
        element->OperationFlag = static_cast<std::uint32_t>(node->m_flag);
        // A join with a side missing is an empty region, which a record without children reads back as; written with
        // its one side, it would read back as that side.
        if (!node->isJoin())
            continue;
        pending.emplace_back(node->m_left.get(), &element->add<CvqpLeftChildNode>());
        pending.emplace_back(node->m_right.get(), &element->add<CvqpRightChildNode>());
    }
    return true;
}

OperationTreeNode::Pointer SharedPartsOnLoad::define(std::int32_t number, OperationTreeNode::Pointer part) {
    if (!part)
        part = std::make_unique<OperationTreeNode>(OperationTreeNode::OperationFlag::None); // an empty region
    OperationTreeNode::Shared& defined = m_parts[number];
    m_numberedTwice |= defined != nullptr;
    defined = OperationTreeNode::Shared(std::move(part));
    return OperationTreeNode::standIn(defined);
}

// The load may drop the node that it gives, with a join that an empty region leaves without sense; the place it stands
// for stays alive here, so that `resolve` never links a node that is gone.
OperationTreeNode::Pointer SharedPartsOnLoad::referTo(std::int32_t number) {
    auto place = std::make_shared<OperationTreeNode>(OperationTreeNode::OperationFlag::None);
    auto standing = OperationTreeNode::standIn(place);
    m_places.push_back({std::move(place), standing.get(), number});
    return standing;
}

// Each node that the load kept for a place then refers to the part itself, as the saved tree did: no node stands
// between a place and its part, so that walks that meet a part at many places know it for one.
bool SharedPartsOnLoad::resolve() {
    bool resolved = !m_numberedTwice;
    for (const Place& place : m_places) {
        const auto part = m_parts.find(place.number);
        resolved &= part != m_parts.end();
        if (part != m_parts.end())
            place.place->m_shared = part->second;
    }
    if (!resolved || !holdsNoCycle()) {
        for (const Place& place : m_places)
            place.place->m_shared.reset();
        return false;
    }
    // The node that stands for a place is the only other holder of it, and holds it while the load kept the node.
    for (Place& place : m_places)
        if (place.place.use_count() > 1)
            place.standing->m_shared = place.place->m_shared;
    m_places.clear();
    return true;
}

// Parts made while loading refer only to parts made before them; a cycle needs a place that refers to a later one.
// Each part is taken once all the parts that it refers to have been.
bool SharedPartsOnLoad::holdsNoCycle() const {
    std::unordered_map<const OperationTreeNode*, std::vector<const OperationTreeNode*>> referredBy;
    std::unordered_map<const OperationTreeNode*, std::size_t> waitingFor;
    for (const auto& [number, part] : m_parts)
        waitingFor.emplace(part.get(), 0);
    for (const auto& [number, part] : m_parts) {
        std::vector<const OperationTreeNode*> pending{part.get()};
        while (!pending.empty()) {
            const OperationTreeNode* node = pending.back();
            pending.pop_back();
            if (node->m_shared) {
                // A node that refers to a part stands for a place, which stands for the part.
                const OperationTreeNode* referred = node->m_shared.get();
                while (!waitingFor.contains(referred) && referred->m_shared)
                    referred = referred->m_shared.get();
                referredBy[referred].push_back(part.get());
                ++waitingFor[part.get()];
                continue;
            }
            for (const auto* child : {node->m_left.get(), node->m_right.get()})
                if (child)
                    pending.push_back(child);
        }
    }
    std::vector<const OperationTreeNode*> ready;
    for (const auto& [part, count] : waitingFor)
        if (count == 0)
            ready.push_back(part);
    std::size_t taken = 0;
    while (!ready.empty()) {
        const OperationTreeNode* part = ready.back();
        ready.pop_back();
        ++taken;
        for (const OperationTreeNode* referring : referredBy[part])
            if (--waitingFor[referring] == 0)
                ready.push_back(referring);
    }
    return taken == waitingFor.size();
}

namespace {

using Record = OperationTreeNodeIntermNode;
using Flag = OperationTreeNode::OperationFlag;

} // namespace

// A post-order walk on an explicit stack. A part that is missing or holds no tool is an empty region, which a union or
// a subtraction may pass over.
OperationTreeNode::Pointer OperationTreeNode::load(VqEngineState* state, OperationTreeNodeIntermNode* top,
                                                   SharedPartsOnLoad& parts) {
    struct Open {
        const Record* record;
        int childrenDone = 0;
        Pointer left;
    };
    const auto joined = [](Flag flag, Pointer left, Pointer right) -> Pointer {
        if (left && right)
            return join(std::move(left), flag, std::move(right));
        if (flag == Flag::Union)
            return left ? std::move(left) : std::move(right);
        return flag == Flag::Subtraction ? std::move(left) : nullptr;
    };
    std::vector<Open> open;
    open.push_back({top, 0, nullptr});
    Pointer done;
    for (;;) {
        Open& node = open.back();
        const Record& record = *node.record;
        if (record.sameAsPart >= 0) {
            done = parts.referTo(record.sameAsPart);
        } else if (record.leaf) {
            done = nullptr;
            if (auto tool = loadTool(state, *record.leaf)) {
                done = std::make_unique<OperationTreeNode>(record.operationFlag);
                done->m_filter.reset(tool.release());
            }
        } else if (node.childrenDone == 0 && record.leftChild) {
            node.childrenDone = 1;
            open.push_back({record.leftChild.get(), 0, nullptr});
            continue;
        } else if (node.childrenDone < 2 && record.rightChild) {
            node.left = node.childrenDone == 1 ? std::move(done) : nullptr;
            node.childrenDone = 2;
            open.push_back({record.rightChild.get(), 0, nullptr});
            continue;
        } else {
            if (node.childrenDone == 1)
                node.left = std::move(done);
            Pointer right = node.childrenDone == 2 ? std::move(done) : nullptr;
            done = joined(record.operationFlag, std::move(node.left), std::move(right));
        }
        if (record.sharedPart >= 0 && record.sameAsPart < 0)
            done = parts.define(record.sharedPart, std::move(done));
        open.pop_back();
        if (open.empty())
            return done;
    }
}

void OperationTreeNode::onLoad(VqEngineState* state, OperationTreeNodeIntermNode* record) {
    if (!record)
        return;
    SharedPartsOnLoad parts;
    Pointer loaded = load(state, record, parts);
    parts.resolve();
    OperationTreeNode empty(OperationFlag::None);
    swap(loaded ? *loaded : empty);
}

namespace {

/// A join saved with this flag holds every point, as one with `None` does, which a reader would take at the root for
/// an empty tree. Any flag beyond intersection holds every point.
constexpr auto holdsEverything = static_cast<std::uint32_t>(OperationTreeNode::OperationFlag::Intersection) + 1;

/// Saves a tree that is not empty so that it reads back as the same region.
void saveRoot(const OperationTreeNode& root, CvqpRootNode& element, SharedPartsOnSave& parts) {
    root.onSave(&element, parts);
    if (root.isJoin() && root.getOperationFlag() == OperationTreeNode::OperationFlag::None && !element.SameAs)
        element.OperationFlag = holdsEverything;
}

} // namespace

bool OperationTree::onSave(CvqpDeleteRegion* element) const {
    SharedPartsOnSave parts;
    parts.count(*this);
    return onSave(element, parts);
}

bool OperationTree::onSave(CvqpOperationTree* element) const {
    SharedPartsOnSave parts;
    parts.count(*this);
    return onSave(element, parts);
}

bool OperationTree::onSave(CvqpDeleteRegion* element, SharedPartsOnSave& parts) const {
    if (!element || !parts.mayWrite(*this))
        return !element;
    if (m_root)
        saveRoot(*m_root, element->add<CvqpRootNode>(), parts);
    return true;
}

bool OperationTree::onSave(CvqpOperationTree* element, SharedPartsOnSave& parts) const {
    if (!element || !parts.mayWrite(*this))
        return !element;
    if (m_root)
        saveRoot(*m_root, element->add<CvqpRootNode>(), parts);
    return true;
}

void OperationTree::onLoad(VqEngineState* state, OperationTreeIntermNode* record) {
    SharedPartsOnLoad parts;
    onLoad(state, record, parts);
    parts.resolve();
}

void OperationTree::onLoad(VqEngineState* state, OperationTreeIntermNode* record, SharedPartsOnLoad& parts) {
    if (!record)
        return;
    const bool standsForEmpty = !record->leaf && record->operationFlag == OperationFlag::None &&
                                record->sameAsPart < 0 && record->sharedPart < 0;
    m_root = standsForEmpty ? nullptr : OperationTreeNode::load(state, record, parts);
}

} // namespace Calvenor::Vistrane::Engine
