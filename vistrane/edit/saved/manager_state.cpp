#include <vistrane/edit/selection_manager.h>
#include <vistrane/edit/tools/point_select.h>
#include <vistrane/edit/tree_walks.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/editing_records.h>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Every leaf that was loaded holds a tool.
bool isComplete(const OperationTreeNode& subtree) {
    bool complete = true;
    forEachLeaf(&subtree, [&](const OperationTreeNode& leaf) { complete &= !leaf.getTool()->isIncomplete(); });
    return complete;
}

/// The part of a loaded tree that holds no more than it did when it was saved. An addition with an incomplete tool in
/// it is left out; what such a tool was to narrow goes as a whole.
OperationTree certainPartOf(const OperationTreeNode& root) {
    using Flag = OperationTreeNode::OperationFlag;
    const LeftChain chain(root);
    OperationTree certain;
    if (isComplete(*chain.bottom))
        certain.mergeSubtree(*chain.bottom, Flag::Union);
    for (const OperationTreeNode* join : chain.joins) {
        const Flag flag = join->getOperationFlag();
        const bool adds = flag == Flag::Union;
        if (isComplete(*join->getRightChild()) && (adds || !certain.isEmpty()))
            certain.mergeSubtree(*join->getRightChild(), flag);
        else if (!adds)
            certain.clear();
    }
    return certain;
}

} // namespace

void alLayer::onSave(CvqpLayer* element) const {
    if (!element)
        return;
    element->Id = m_id;
    element->Name = m_name;
    element->Index = static_cast<std::uint32_t>(m_layerIndex);
    element->Visible = m_status.visible;
    element->Locked = m_status.locked;
    element->Removed = m_status.removed;
    element->add<CvqpColor>(m_color.x, m_color.y, m_color.z);
    auto& bounds = element->add<CvqpSelectionBounds>();
    bounds.add<CvqpMin>(m_bounds.getMin());
    bounds.add<CvqpMax>(m_bounds.getMax());
    if (!m_tree.isEmpty())
        m_tree.onSave(&element->add<CvqpOperationTree>());
}

void alLayer::onLoad(VqEngineState* state, LayerNode* record) {
    if (!record)
        return;
    m_id = record->id;
    m_name = record->name;
    m_layerIndex = record->layerIndex;
    m_color = record->color;
    m_bounds = record->boundingBox;
    m_status.visible = record->visible;
    m_status.locked = record->locked;
    m_status.removed = record->removed;
    m_tree.onLoad(state, &record->operationTree);
}

void PointRegionManager::onSave(CvqpRegionManager* element) const {
    if (!element)
        return;
    m_unassigned.onSave(&element->add<CvqpDefaultLayer>().add<CvqpLayer>());
    auto& list = element->add<CvqpRegionArray>();
    for (const auto& region : m_layers) {
        if (region->isLayerRemoved()) {
            alLayer placeholder;
            placeholder.setLayerIndex(region->getLayerIndex());
            placeholder.setLayerRemoved(true);
            placeholder.onSave(&list.add<CvqpLayer>());
        } else {
            region->onSave(&list.add<CvqpLayer>());
        }
    }
}

void PointRegionManager::onLoad(VqEngineState* state, RegionManagerNode* record) {
    if (!record)
        return;
    m_unassigned.onLoad(state, record->defaultLayer.get());
    for (LayerNode layer : record->layers) // A copy, as loading takes the cells out of an octree record.
        m_layers.emplace_back(std::make_unique<alLayer>())->onLoad(state, &layer);
}

void PointDeletionManager::onSave(CvqpDeleteRegionManager* element) const {
    if (element)
        m_tree.onSave(&element->add<CvqpDeleteRegion>());
}

void PointDeletionManager::onLoad(VqEngineState* state, OperationTreeIntermNode* record) {
    if (!record)
        return;
    // A copy: once loading has taken its cells, an octree record would delete everything if it were loaded again.
    OperationTreeIntermNode copy = *record;
    treeToShrink().onLoad(state, &copy);
    if (const OperationTreeNode* root = m_tree.getRootNode(); root && !isComplete(*root))
        m_tree = certainPartOf(*root);
}

void PointClassificationManager::onSave(CvqpClassificationManager* element) const {
    if (!element)
        return;
    for (const unsigned short code : getClassifications()) {
        auto& saved = element->add<CvqpClassification>();
        saved.Id = code;
        saved.Visible = isClassificationVisible(code);
    }
}

void PointClassificationManager::loadClassification(const ClassificationNode& record) {
    addClass(record.id, record.visible);
}

void PointClassificationManager::onLoad(ClassificationManagerNode* record) {
    if (!record)
        return;
    for (const ClassificationNode& classification : record->classifications)
        loadClassification(classification);
}

void alPointSelectionManager::onSave(CvqpPointCloudSegmentList* element) const {
    if (!element)
        return;
    m_regions.onSave(&element->add<CvqpRegionManager>());
    m_deletion.onSave(&element->add<CvqpDeleteRegionManager>());
    m_clipStack.onSave(&element->add<CvqpClipManager>());
    m_classes.onSave(&element->add<CvqpClassificationManager>());
}

void alPointSelectionManager::onLoad(PointCloudSegmentsNode* record, bool resetDeletion, bool resetClip) {
    if (!record)
        return;
    m_regions.onLoad(m_state, &record->regionManager);
    if (resetDeletion)
        m_deletion.clear();
    else
        m_deletion.onLoad(m_state, record->deletionRegion.get());
    if (resetClip)
        m_clipStack = {};
    else
        m_clipStack.onLoad(record->clipManager.get());
    m_classes.onLoad(&record->classificationManager);
}

} // namespace Calvenor::Vistrane::Engine
