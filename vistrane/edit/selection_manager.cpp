#include <vistrane/edit/selection_manager.h>

#include <vistrane/edit/layer_values.h>
#include <vistrane/edit/tools/point_select.h>
#include <vistrane/voxel/bytes/resource_failure.h>

#include <numeric>

namespace Calvenor::Vistrane::Engine {
namespace {

using Flag = OperationTreeNode::OperationFlag;

/// Adds to `spared` what a commit of `tool` must leave to `region`. The part is shared with the region, so that a
/// region that spares another which spared it in turn refers to its parts rather than nest copies of them. The
/// unassigned region's tree shares too: an offset update places every tree, and a tool places itself from its own
/// world form, so a part is placed alike through any tree; a change of coordinate system gives the trees that follow
/// it copies of what they share.
void spare(const alPointSelect& tool, OperationTree& spared, alLayer& region) {
    spared.mergeTree(region.sharePartWithin(tool), Flag::Union);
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

// Every merge either happens whole or not at all, so that a commit that runs out of memory or cannot compress a tool
// takes back those before it and leaves every tree as it was.
bool alPointSelectionManager::addSelectionNode(alPointSelect* tool, Flag, int layerIndex,
                                               const std::vector<int>* layers) {
    std::vector<alLayer*> shrunk;
    const bool committed = ranWithinResources([&] {
        OperationTree selection;
        if (!tool || !selection.setRootNode(*tool))
            return false;

        OperationTree spared;
        const std::vector<alLayer*> beside = regionsBesideTarget(layerIndex, layers);
        shrunk.reserve(beside.size());
        for (alLayer* region : beside) {
            // Merging into an empty tree would give it the selection.
            if (!region->isTakeable()) {
                spare(*tool, spared, *region);
            } else if (!region->getOperationTree()->isEmpty()) {
                region->mergeSelectionNode(selection, Flag::Subtraction);
                shrunk.push_back(region); // room reserved: this cannot fail
            }
        }
        selection.mergeTree(std::move(spared), Flag::Subtraction);

        if (layerIndex == DELETION_LAYER)
            m_deletion.mergeSelectionNode(std::move(selection), Flag::Union);
        else if (alLayer* target = targetRegion(layerIndex))
            target->mergeSelectionNode(std::move(selection), Flag::Union);
        return true;
    });
    if (!committed)
        for (alLayer* region : shrunk)
            region->popSelectionNode();
    return committed;
}

bool alPointSelectionManager::removeSelectionNode(alPointSelect* tool, int layerIndex, const std::vector<int>* layers) {
    if (!tool)
        return false;
    // Every allocation comes first, so that running out of memory changes nothing: a tree whose top stands for a part
    // that it shares takes a top of its own before the pops below, which then only move nodes.
    std::vector<alLayer*> beside;
    const bool ready = ranWithinResources([&] {
        beside = regionsBesideTarget(layerIndex, layers);
        if (layerIndex == DELETION_LAYER)
            m_deletion.getImpOperationTree()->ownTopsToPop();
        else if (alLayer* target = targetRegion(layerIndex))
            target->ownTopsToPop(true);
        for (alLayer* region : beside)
            if (region->isTakeable())
                region->ownTopsToPop();
    });
    if (!ready)
        return false;
    if (layerIndex == DELETION_LAYER)
        m_deletion.popSelectionNode();
    else if (alLayer* target = targetRegion(layerIndex))
        target->popCommit();

    for (alLayer* region : beside)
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

bool alPointSelectionManager::updateSelectionVolumes(const VqTransform& offset) {
    if (!offset.hasInverse())
        return false;
    m_regions.updataSelectionVolumesByOffset(offset);
    m_deletion.updateSelectionVolumeByOffset(offset);
    m_clipStack.updateSelectionVolumeByOffset(offset);
    m_tempSelection.updateSelectionVolumeByOffset(offset);
    return true;
}

void alPointSelectionManager::followCoordinateSystem(PartsFollowingASystem& parts) {
    const std::wstring anySystem;
    if (!m_deletion.getImpOperationTree()->followCoordinateSystem(m_state, anySystem, parts))
        m_deletion.clear();
    if (!m_tempSelection.getImpOperationTree()->followCoordinateSystem(m_state, anySystem, parts))
        m_tempSelection.clear();
}

} // namespace Calvenor::Vistrane::Engine
