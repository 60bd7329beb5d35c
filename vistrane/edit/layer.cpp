/*
 * Gives a region its copy, assignment and swap, and passes edits on to its operation tree. Copying
 * shares tree parts, and assignment is a copy followed by a swap that exchanges the nodes but not
 * the ids of the trees.
 */
#include <vistrane/edit/layer.h>

#include <vistrane/edit/layer_values.h>
#include <vistrane/edit/tools/point_select.h>

#include <utility>

namespace Calvenor::Vistrane::Engine {

alLayer::alLayer() : m_bounds(VqVector3d(), VqVector3d()), m_id(VqUUID().toLegacyString()) {}

// A field added to the class must be added here and in swap, or a copy gets its default and an
// assignment leaves the old value.
alLayer::alLayer(const alLayer& other)
    : m_layerIndex(other.m_layerIndex), m_bounds(other.m_bounds), m_name(other.m_name), m_color(other.m_color),
      m_id(other.m_id), m_status(other.m_status), m_tree(other.m_tree, OperationTree::SharingParts{}) {}

alLayer& alLayer::operator=(const alLayer& other) {
    if (this != &other) {
        // All that can throw happens in this copy; the swap is noexcept, so a failed assignment
        // leaves the region as it was.
        alLayer copy(other);
        swap(copy);
    }
    return *this;
}

alLayer::~alLayer() = default;

alLayer* alLayer::clone() const {
    return new alLayer(*this);
}

void alLayer::addToLayer(alPointSelect* tool, OperationTreeNode::OperationFlag flag) {
    if (tool)
        m_tree.addNode(*tool, flag);
}

bool alLayer::mergeSelectionNode(const OperationTree& other, OperationTreeNode::OperationFlag flag) {
    return m_tree.mergeTree(other, flag);
}

bool alLayer::mergeSelectionNode(OperationTree&& other, OperationTreeNode::OperationFlag flag) {
    // Without the move, the named parameter would be an lvalue and choose the copying mergeTree.
    return m_tree.mergeTree(std::move(other), flag);
}

bool alLayer::updateAfterChangeCS(VqEngineState* state, const std::wstring& originalSystem,
                                  PartsFollowingASystem& parts) {
    return m_tree.followCoordinateSystem(state, originalSystem, parts);
}

void alLayer::updataSelectionVolumesByOffset(const VqTransform& offset) {
    m_tree.updateSelectionVolumeByOffset(offset);
}

void alLayer::swap(alLayer& other) noexcept {
    std::swap(m_layerIndex, other.m_layerIndex);
    std::swap(m_bounds, other.m_bounds);
    m_name.swap(other.m_name);
    std::swap(m_color, other.m_color);
    m_id.swap(other.m_id);
    std::swap(m_status, other.m_status);
    m_tree.swapNodes(other.m_tree);
}

int alLayer::exportLayer(const std::wstring&) {
    return -1;
}

UnassignedPointRegion::UnassignedPointRegion() {
    // Replaces the -1 of a new region, so that isPointLayerValue accepts the index while
    // isUserRegionValue still rejects it.
    setLayerIndex(DEFAULT_LAYER);
}

} // namespace Calvenor::Vistrane::Engine
