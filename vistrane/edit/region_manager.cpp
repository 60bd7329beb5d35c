/*
 * Owns the user regions and the unassigned region, and finds them by position, value or id. A
 * value is looked up as the position one below it, with the unassigned region just before the
 * first user region. Removing a region only marks it, so the regions after it keep their places,
 * and its index can be given to a new region that then replaces it. Most lookups return removed
 * regions too, so callers that care have to ask.
 */
#include <vistrane/edit/region_manager.h>

#include <vistrane/edit/tools/point_select.h>

#include <algorithm>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

bool listsScan(const alLayer& region, const std::wstring& scanId) {
    // An entry without a scan pointer does not count, even if its file id matches.
    for (const alPointSelect* tool : region.getOperationTree()->getTools())
        for (const alPointEditCloudSave& entry : tool->getAllPointCloudEditTrees())
            if (entry.scan && entry.fileId == scanId)
                return true;
    return false;
}

} // namespace

PointRegionManager::PointRegionManager() = default;

PointRegionManager::PointRegionManager(const PointRegionManager& other) {
    *this = other;
}

// The copies of the regions refer to the parts that the regions share, with each other and with the deletion region
// (see the copy of `alLayer`): copied apart, regions that spared each other in turn would each hold copies of copies,
// and a copy made after each commit would grow the state without bound.
PointRegionManager& PointRegionManager::operator=(const PointRegionManager& other) {
    if (this == &other)
        return *this;
    // Both copies are complete before a member changes, so a failure while cloning leaves this
    // manager as it was.
    UnassignedPointRegion unassigned(other.m_unassigned);
    std::vector<std::unique_ptr<alLayer>> layers;
    layers.reserve(other.m_layers.size());
    for (const auto& region : other.m_layers)
        layers.emplace_back(region->clone());

    m_unassigned.swap(unassigned);
    m_layers.swap(layers);
    // The selection must point into this manager's own copies, so it is moved to the region at the
    // same position. This has to follow the swaps, as getLayerAt reads the new list. A null
    // selection matches no region and stays null.
    m_currentSelectedLayer = other.m_currentSelectedLayer;
    for (int position = unassignedPosition; position < getNumUserRegions(); ++position)
        if (other.getLayerAt(position) == other.m_currentSelectedLayer)
            m_currentSelectedLayer = getLayerAt(position);
    return *this;
}

PointRegionManager::~PointRegionManager() = default;

void PointRegionManager::clear() {
    m_layers.clear();
    // The regions are gone by now, so a kept selection could dangle. The unassigned region is a
    // member and is only reset.
    m_currentSelectedLayer = nullptr;
    m_unassigned.resetStatus();
}

// Takes ownership of `region`. One that is already held here is ignored, since a second owner
// would delete it twice.
void PointRegionManager::addLayer(alLayer* region) {
    const bool isOwned = region == &m_unassigned ||
                         std::ranges::any_of(m_layers, [&](const auto& listed) { return listed.get() == region; });
    if (!region || isOwned)
        return;
    std::unique_ptr<alLayer> owned(region);
    // An equal index means replacement in the same slot, which is how a removed region makes way
    // for a new one that got its index from firstAvailableLayerIndex.
    const auto replaced = std::ranges::find(m_layers, region->getLayerIndex(), &alLayer::getLayerIndex);
    if (replaced == m_layers.end()) {
        m_layers.push_back(std::move(owned));
        return;
    }
    // The old region is deleted by the assignment below, so the selection has to let go of it
    // first.
    if (m_currentSelectedLayer == replaced->get())
        m_currentSelectedLayer = nullptr;
    *replaced = std::move(owned);
}

// Matches by layer index, not by pointer, and keeps the entry in the list: erasing it would shift
// the later regions, whose values are tied to their positions.
bool PointRegionManager::removeLayer(alLayer* region) {
    if (!region)
        return false;
    const auto found = std::ranges::find(m_layers, region->getLayerIndex(), &alLayer::getLayerIndex);
    if (found == m_layers.end())
        return false;
    (*found)->setLayerRemoved(true);
    return true;
}

// With indices 1, 2 and 3 in use the answer is 4; if 2 is marked removed, it is 2. MAX_LAYERS
// means that no index below DELETION_LAYER is left.
int PointRegionManager::firstAvailableLayerIndex() const {
    int largest = DEFAULT_LAYER;
    for (const auto& region : m_layers) {
        if (region->isLayerRemoved() && isUserRegionValue(region->getLayerIndex()))
            return region->getLayerIndex();
        largest = std::max(largest, region->getLayerIndex());
    }
    return largest < DELETION_LAYER - 1 ? largest + 1 : MAX_LAYERS;
}

// Brings the indices back in line with the positions that getLayerByValue goes by, removed regions
// included. The one that would get the deletion value gets MAX_LAYERS instead.
void PointRegionManager::updateAllLayerIndices() {
    int value = DEFAULT_LAYER;
    for (const auto& region : m_layers) {
        ++value;
        region->setLayerIndex(value == DELETION_LAYER ? MAX_LAYERS : value);
    }
}

std::size_t PointRegionManager::getActiveLayerCt() const {
    return std::ranges::count(m_layers, false, &alLayer::isLayerRemoved);
}

bool PointRegionManager::isValidRegionIndex(int position) const {
    return position >= unassignedPosition && position < getNumUserRegions();
}

const alLayer* PointRegionManager::getLayerAt(int position) const {
    if (!isValidRegionIndex(position))
        return nullptr;
    return position == unassignedPosition ? &m_unassigned : m_layers[position].get();
}

alLayer* PointRegionManager::getLayerAt(int position) {
    // The const_cast is sound because this overload runs on a non-const manager.
    return const_cast<alLayer*>(std::as_const(*this).getLayerAt(position));
}

const alLayer* PointRegionManager::getLayerByValue(int value) const {
    // Value 1 is position 0. A value too large is turned into null by getLayerAt.
    return value < DEFAULT_LAYER ? nullptr : getLayerAt(value - 1);
}

alLayer* PointRegionManager::getLayerByValue(int value) {
    return const_cast<alLayer*>(std::as_const(*this).getLayerByValue(value));
}

bool PointRegionManager::isTakeable(int value) const {
    const alLayer* region = value < DELETION_LAYER ? getLayerByValue(value) : nullptr;
    return region && region->isTakeable();
}

// An unknown id gives the unassigned position, so callers cannot tell it from the id of the
// unassigned region.
int PointRegionManager::getLayerIndexById(const std::wstring& id) const {
    for (int position = unassignedPosition; position < getNumUserRegions(); ++position)
        if (getLayerAt(position)->getLayerId() == id)
            return position;
    return unassignedPosition;
}

std::wstring PointRegionManager::getLayerIdByIndex(int position) const {
    const alLayer* region = getLayerAt(position);
    return region ? region->getLayerId() : std::wstring();
}

bool PointRegionManager::addSelectionNodeToLayer(int value, const OperationTree& tree,
                                                 OperationTreeNode::OperationFlag flag) {
    alLayer* region = getLayerByValue(value);
    const auto readsBack = [](const alPointSelect* tool) { return tool->readsBack(); };
    // Everything is checked before the merge, so a refusal leaves the region unchanged. A tree
    // without tools passes the test.
    if (!region || region->isLayerRemoved() || !std::ranges::all_of(tree.getTools(), readsBack))
        return false;
    region->mergeSelectionNode(tree, flag);
    return true;
}

void PointRegionManager::isolateLayer(int value) {
    isolateLayers(&value, 1);
}

// Hides the unassigned region as well, unless its value is listed. Values without a region are
// skipped, and a count of zero hides everything.
void PointRegionManager::isolateLayers(const int* values, int count) {
    setAllLayersVisible(false);
    for (int i = 0; i < count; ++i)
        if (alLayer* region = getLayerByValue(values[i]))
            region->setLayerVisible(true);
}

void PointRegionManager::setAllLayersVisible(bool visible) {
    m_unassigned.setLayerVisible(visible);
    for (const auto& region : m_layers)
        region->setLayerVisible(visible);
}

bool PointRegionManager::isPointHidden(const VoxelContainer* container, const VqVector3d& point) const {
    // A point is shown as the unassigned region is, unless a region that differs in that holds it.
    const bool unassignedVisible = getUnassignedRegionVisible();
    // The tree is tested last, and only for regions whose visibility differs, as the others could
    // not change the answer.
    const bool heldByException = std::ranges::any_of(m_layers, [&](const auto& region) {
        return !region->isLayerRemoved() && region->getLayerVisible() != unassignedVisible &&
               region->getOperationTree()->checkPoint(point, container, false) != FilterResult::Outside;
    });
    // If unassigned points are shown, one hidden region holding the point hides it, even where a
    // visible region holds it too. If they are hidden, one visible region is enough to show it.
    return heldByException == unassignedVisible;
}

std::vector<VoxelTreeRunTime*> PointRegionManager::getAllRelatedScansByLayerId(const std::wstring& id) const {
    std::vector<VoxelTreeRunTime*> scans;
    // Not null even for an unknown id, which yields the scans of the unassigned region.
    getLayerAt(getLayerIndexById(id))->getOperationTree()->getAllRelatedScans(scans);
    return scans;
}

// The pointers stay owned by the manager and end with clear() or a replacement. The unassigned
// region is not searched.
std::vector<alLayer*> PointRegionManager::getAllRelatedLayersByScanId(const std::wstring& scanId) const {
    std::vector<alLayer*> related;
    for (const auto& region : m_layers)
        if (!region->isLayerRemoved() && listsScan(*region, scanId))
            related.push_back(region.get());
    return related;
}

// Removed regions are shifted along with the rest.
void PointRegionManager::updataSelectionVolumesByOffset(const VqTransform& offset) {
    m_unassigned.updataSelectionVolumesByOffset(offset);
    for (const auto& region : m_layers)
        region->updataSelectionVolumesByOffset(offset);
}

} // namespace Calvenor::Vistrane::Engine
