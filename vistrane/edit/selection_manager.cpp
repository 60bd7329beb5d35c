#include <vistrane/edit/selection_manager.h>

#include <vistrane/edit/tools/point_select.h>

#include <numeric>

namespace Calvenor::Vistrane::Engine {
namespace {

using Flag = OperationTreeNode::OperationFlag;

/// A subtree that, within `tool`, holds the same points as the one below `node`; null when that holds none there.
const OperationTreeNode* partOverlapping(const alPointSelect& tool, const OperationTreeNode* node) {
    TreeOverlap overlap(&tool); // Each subtree is asked about once, however many of the joins above it are passed.
    while (node->isJoin()) {
        const Flag flag = node->getOperationFlag();
        if (flag != Flag::Union && flag != Flag::Subtraction)
            return node;
        if (!overlap.intersect(*node->getRightChild()))
            node = node->getLeftChild();
        else if (overlap.intersect(*node->getLeftChild()))
            return node;
        else if (flag == Flag::Union)
            node = node->getRightChild();
        else
            return nullptr;
    }
    return overlap.intersect(*node) ? node : nullptr;
}

/// Adds to `spared` what a commit of `tool` must leave to the region that `tree` describes.
void subtractTreeFromSelection(const alPointSelect& tool, OperationTree& spared, const OperationTree& tree) {
    const OperationTreeNode* part = tree.getRootNode();
    if (part && !part->isLeaf())
        part = partOverlapping(tool, part);
    if (part)
        spared.mergeSubtree(*part, Flag::Union);
}

} // namespace

alPointSelectionManager::alPointSelectionManager(VqEngineState* state) : m_state(state) {}

alPointSelectionManager::~alPointSelectionManager() = default;

std::vector<int> alPointSelectionManager::listedOrAllRegions(const std::vector<int>* layers) const {
    if (layers)
        return *layers;
    std::vector<int> values(m_regions.getNumUserRegions());
    std::iota(values.begin(), values.end(), 1);
    return values;
}

alLayer* alPointSelectionManager::targetRegion(int layerIndex) {
    if (layerIndex == DELETION_LAYER || layerIndex == MAX_LAYERS)
        return nullptr;
    alLayer* region = m_regions.getLayerByValue(layerIndex);
    return region && !region->isLayerRemoved() ? region : nullptr;
}

std::vector<alLayer*> alPointSelectionManager::regionsBesideTarget(int layerIndex, const std::vector<int>* layers) {
    std::vector<alLayer*> regions;
    for (const int value : listedOrAllRegions(layers)) {
        alLayer* region = m_regions.getLayerByValue(value);
        if (region && !region->isLayerRemoved() && region->getLayerIndex() != layerIndex)
            regions.push_back(region);
    }
    return regions;
}

bool alPointSelectionManager::addSelectionNode(alPointSelect* tool, Flag, int layerIndex,
                                               const std::vector<int>* layers) {
    if (!tool || !tool->savesOnlyFiniteNumbers())
        return false;
    OperationTree selection;
    selection.setRootNode(*tool);

    OperationTree spared;
    for (alLayer* region : regionsBesideTarget(layerIndex, layers)) {
        if (!region->isTakeable())
            subtractTreeFromSelection(*tool, spared, *region->getOperationTree());
        else if (!region->getOperationTree()->isEmpty()) // Merging into an empty tree would give it the selection.
            region->mergeSelectionNode(selection, Flag::Subtraction);
    }
    selection.mergeTree(spared, Flag::Subtraction);

    if (layerIndex == DELETION_LAYER)
        m_deletion.mergeSelectionNode(selection, Flag::Union);
    else if (alLayer* target = targetRegion(layerIndex))
        target->mergeSelectionNode(selection, Flag::Union);
    return true;
}

bool alPointSelectionManager::removeSelectionNode(alPointSelect* tool, int layerIndex, const std::vector<int>* layers) {
    if (!tool)
        return false;
    if (layerIndex == DELETION_LAYER)
        m_deletion.popSelectionNode();
    else if (alLayer* target = targetRegion(layerIndex))
        target->popCommit();

    for (alLayer* region : regionsBesideTarget(layerIndex, layers))
        if (region->isTakeable())
            region->popSelectionNode();
    return true;
}

bool alPointSelectionManager::clearAllSelectionsAndLayers(bool) {
    m_tempSelection.clear();
    m_regions.clear();
    m_deletion.clear();
    m_classes.reset();
    return true;
}

void alPointSelectionManager::updateSelectionVolumes(const VqTransform& offset) {
    m_regions.updataSelectionVolumesByOffset(offset);
    m_deletion.updateSelectionVolumeByOffset(offset);
    m_clipStack.updateSelectionVolumeByOffset(offset);
    m_tempSelection.updateSelectionVolumeByOffset(offset);
}

void alPointSelectionManager::followCoordinateSystem() {
    const std::wstring anySystem;
    if (!m_deletion.getImpOperationTree()->followCoordinateSystem(m_state, anySystem))
        m_deletion.clear();
    if (!m_tempSelection.getImpOperationTree()->followCoordinateSystem(m_state, anySystem))
        m_tempSelection.clear();
}

} // namespace Calvenor::Vistrane::Engine
