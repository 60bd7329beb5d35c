#include <vistrane/edit/layer.h>

#include <vistrane/edit/layer_values.h>
#include <vistrane/edit/tools/point_select.h>

namespace Calvenor::Vistrane::Engine {

alLayer::alLayer() : m_bounds(VqVector3d(), VqVector3d()), m_id(VqUUID().toLegacyString()) {}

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
    return m_tree.mergeTree(std::move(other), flag);
}

bool alLayer::updateAfterChangeCS(VqEngineState* state, const std::wstring& originalSystem,
                                  PartsFollowingASystem& parts) {
    return m_tree.followCoordinateSystem(state, originalSystem, parts);
}

void alLayer::updataSelectionVolumesByOffset(const VqTransform& offset) {
    m_tree.updateSelectionVolumeByOffset(offset);
}

int alLayer::exportLayer(const std::wstring&) {
    return -1;
}

UnassignedPointRegion::UnassignedPointRegion() {
    setLayerIndex(DEFAULT_LAYER);
}

} // namespace Calvenor::Vistrane::Engine
