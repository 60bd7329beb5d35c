/*
 * Keeps the clip stack in one multi filter that the manager owns and that is never null: the
 * constructors make one, and setImpMultiFilter replaces null by an empty one. Edits go straight to
 * that filter, while work on single nodes goes through clipNodesOf, which passes over members of
 * other types. Nothing here writes a clip flag, so the caller applies the stack after a change.
 */
#include <vistrane/edit/clip_manager.h>

#include <vistrane/edit/clip_node.h>
#include <vistrane/filter/multi_spatial_filter.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/voxel/bytes/resource_failure.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

/// A stack that the host has set may hold other filters too.
std::vector<PointClipNode*> clipNodesOf(const EngineMultiSpatialFilter& stack) {
    std::vector<PointClipNode*> nodes;
    for (EngineSpatialFilter* member : stack.getImpFilterList())
        if (auto* node = dynamic_cast<PointClipNode*>(member))
            nodes.push_back(node);
    return nodes;
}

} // namespace

PointClipManager::PointClipManager() : m_stack(std::make_unique<EngineMultiSpatialFilter>()) {}

PointClipManager::PointClipManager(const PointClipManager& other)
    : m_stack(std::make_unique<EngineMultiSpatialFilter>(*other.m_stack)) {}

// Fills the existing filter instead of replacing it, so a pointer from getImpMultiFilter still
// leads to this manager's stack after an assignment, which it does not after a swap.
PointClipManager& PointClipManager::operator=(const PointClipManager& other) {
    *m_stack = *other.m_stack;
    return *this;
}

PointClipManager::~PointClipManager() = default;

PointClipManager* PointClipManager::clone() const {
    return new PointClipManager(*this);
}

void PointClipManager::free() {
    delete this;
}

bool PointClipManager::addClipNode(const PointClipNode& node) {
    return ranWithinResources([&] {
        CvqpClipNode saved;
        node.onSave(&saved);
        if (!readsBack(saved))
            return false;
        m_stack->addFilter(node); // whole or not at all
        return true;
    });
}

void PointClipManager::popBackClipNode() {
    m_stack->popBackFilter();
}

void PointClipManager::popAllClipNodes() {
    m_stack->popAllFilters();
}

VqCode PointClipManager::removeSpatialFilterFromClip(const VqUUID& id) {
    for (PointClipNode* node : clipNodesOf(*m_stack)) {
        if (!node->removeSpatialFilter(id))
            continue;
        // A node without volumes would clip everything when its clip side is outside, so it goes
        // with its last volume. It leaves the stack before it is freed, so that the stack never
        // holds a pointer to a deleted node.
        if (node->getSpatialFilters().empty()) {
            m_stack->removeFilter(node);
            node->free();
        }
        return VqCode::Success;
    }
    return VqCode::Failure;
}

bool PointClipManager::isEmpty() const {
    return m_stack->isEmpty();
}

int PointClipManager::getClipNodeNum() const {
    return static_cast<int>(m_stack->getSize());
}

const PointClipNode* PointClipManager::getBackClipNode() const {
    return dynamic_cast<const PointClipNode*>(m_stack->getBackFilter());
}

std::vector<const PointClipNode*> PointClipManager::getClipNodes() const {
    const auto nodes = clipNodesOf(*m_stack);
    return {nodes.begin(), nodes.end()};
}

const EngineSpatialFilter* PointClipManager::getImpFilter() const {
    return m_stack.get();
}

void PointClipManager::setImpMultiFilter(EngineMultiSpatialFilter* stack) {
    // Resetting to the filter already held would delete it and keep the dangling pointer, so
    // handing back the result of getImpMultiFilter changes nothing.
    if (stack != m_stack.get())
        m_stack.reset(stack ? stack : new EngineMultiSpatialFilter);
}

void PointClipManager::updateSelectionVolumeByOffset(const VqTransform& offset) {
    for (PointClipNode* node : clipNodesOf(*m_stack))
        node->updateSelectionVolumeByOffset(offset);
}

bool PointClipManager::convert(const SystemConversion& conversion) {
    // Stops at the first failure: when the second of three nodes fails, the first is already
    // converted and the third is not, so the stack mixes two systems.
    return std::ranges::all_of(clipNodesOf(*m_stack), [&](PointClipNode* node) { return node->convert(conversion); });
}

} // namespace Calvenor::Vistrane::Engine
