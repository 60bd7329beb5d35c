// The project's scans, bounds, frames and views.

#include <vistrane/project/point_cloud_project.h>

#include <vistrane/edit/selection_manager.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/occluder_target.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// A shorter geo reference counts as none.
constexpr double negligibleGeoReference = 1e-6;

// Starts from the original translation, not the current position, so repeated calls do not add up:
// with an original x of 5000, a reference of 4000 gives 1000, and a later reference of 0 gives
// 5000 again.
void placeAgainst(VoxelTreeRunTime& scan, const VqVector3d& geoReference) {
    scan.setGeoReference(geoReference);
    scan.setPosition(scan.getOriginalTranslation() - geoReference);
}

} // namespace

PointCloudProject::PointCloudProject(VqEngineState* world, bool) : m_world(world) {}

PointCloudProject::~PointCloudProject() {
    unloadProject();
    if (m_occluderTarget)
        m_occluderTarget->Delete();
}

const PointRegionManager* PointCloudProject::regionManager() const {
    const alPointSelectionManager* editing = m_world->getPointSelectionManager();
    return editing ? editing->getPointRegionManager() : nullptr;
}

void PointCloudProject::prepareToChangeScans() {
    m_world->finishPointLoading();
    m_world->setWorldDirty(true);
}

bool PointCloudProject::hasGeoReference() const {
    return m_geoReference.length() > negligibleGeoReference;
}

bool PointCloudProject::addScan(VoxelTreeRunTime* scan) {
    if (!scan || getScanById(scan->getId()))
        return false;

    // Asked before the scan joins the list, so the answer comes from the scans already there. It
    // is empty when they differ, and the new scan then keeps its own system.
    if (const std::wstring system = getProjectCurrentCoordinateSystem(); m_coordinateSystemChanged && !system.empty())
        scan->setTargetCoordinateSystem(system, true);
    if (hasGeoReference())
        placeAgainst(*scan, m_geoReference);
    // Also brings the scan's bounds up to date after the placement above, which the refit of the
    // project bounds below relies on.
    applyGlobalTransform(*scan);

    prepareToChangeScans();
    m_scans.push_back(scan);
    updateProjectBounds();
    giveFiltersTo(*scan);
    // Reads the box of the visible scans, so it has to follow the bounds update.
    updateActiveLimitBox();
    m_projectDirty = true;
    return true;
}

bool PointCloudProject::insertScan(int index, alSceneNode* node) {
    auto* scan = dynamic_cast<VoxelTreeRunTime*>(node);
    // An index equal to the scan count is valid and appends. The cast yields null for a null node
    // or one of another type.
    if (!scan || index < 0 || index > std::ssize(m_scans) || std::ranges::count(m_scans, scan) != 0)
        return false;
    prepareToChangeScans();
    m_scans.insert(m_scans.begin() + index, scan);
    takeRetiredFiltersFrom(*scan);
    updateProjectBounds();
    return true;
}

bool PointCloudProject::removeScan(int index) {
    if (!getScanAt(index))
        return false;
    prepareToChangeScans();
    m_scans.erase(m_scans.begin() + index);
    return true;
}

bool PointCloudProject::removeScan(const std::wstring& id) {
    const auto found = std::ranges::find(m_scans, id, &VoxelTreeRunTime::getId);
    // An unknown id gives the end position, for example 3 with three scans, which the overload for
    // an index rejects.
    if (!removeScan(static_cast<int>(found - m_scans.begin())))
        return false;
    updateProjectBounds();
    m_projectDirty = true;
    return true;
}

bool PointCloudProject::isolateScan(int index) {
    return getScanAt(index) && isolateScans(&index, 1);
}

bool PointCloudProject::isolateScans(const int* indices, int count) {
    if (!indices || count <= 0)
        return false;
    m_world->setWorldDirty(true);
    // All scans are hidden before the listed ones are shown, so a call whose indices all lie
    // outside the list hides everything and still returns true.
    for (VoxelTreeRunTime* scan : m_scans)
        scan->setVisible(false);
    for (const int index : std::span(indices, count)) {
        if (VoxelTreeRunTime* scan = getScanAt(index))
            scan->setVisible(true);
    }
    return true;
}

bool PointCloudProject::unloadProject() {
    // Has to come before the deletion, because the worker reads the scans.
    m_world->cancelPointLoading(true);
    // The exchange empties the member first, so the list holds no dangling pointers while the
    // scans are being deleted.
    for (VoxelTreeRunTime* scan : std::exchange(m_scans, {}))
        delete scan;
    if (m_occluderTarget)
        m_occluderTarget->Clear();

    m_geoReference = {};
    m_boundingBox.clear();
    m_fullBoundingBox.clear();
    retireAllFilterCopies();
    m_coordinateSystemChanged = false;
    m_projectDirty = false;
    VqUnitService::setUnitType(VqUnitType::Meter);

    clearDebugBounds();
    clearDebugQuads();
    clearDebugTriangles();
    clearDebugPoints();
    return true;
}

int PointCloudProject::getAmountOfScans() const {
    return static_cast<int>(m_scans.size());
}

VoxelTreeRunTime* PointCloudProject::getScanAt(int index) {
    return findScan(index);
}

const VoxelTreeRunTime* PointCloudProject::getScanAt(int index) const {
    return findScan(index);
}

VoxelTreeRunTime* PointCloudProject::findScan(int index) const {
    return index >= 0 && index < std::ssize(m_scans) ? m_scans[index] : nullptr;
}

VoxelTreeRunTime* PointCloudProject::getScanById(const std::wstring& id) const {
    const auto found = std::ranges::find(m_scans, id, &VoxelTreeRunTime::getId);
    return found != m_scans.end() ? *found : nullptr;
}

VoxelContainer* PointCloudProject::findContainer(int scanIndex, int containerIndex) const {
    VoxelTreeRunTime* scan = findScan(scanIndex);
    return scan ? scan->getVoxelContainerAt(containerIndex) : nullptr;
}

VoxelContainer* PointCloudProject::findContainer(const ScanContainerID& entry) const {
    return findContainer(entry.m_scanIndex, entry.m_containerIndex);
}

// Rebuilds both boxes from nothing, so they can shrink as well as grow. If no scan is visible, the
// box of the visible scans stays cleared while the full one still covers the hidden scans.
void PointCloudProject::updateProjectBounds() {
    m_boundingBox.clear();
    m_fullBoundingBox.clear();
    for (const VoxelTreeRunTime* scan : m_scans) {
        const VqBox bounds = scan->getTransformedBounds();
        // One box of infinite or NaN size would spoil the union, so such a scan counts in neither
        // box.
        if (!std::isfinite(bounds.getSize().lengthSquared()))
            continue;
        m_fullBoundingBox.updateBounds(bounds);
        if (scan->isVisible())
            m_boundingBox.updateBounds(bounds);
    }
}

void PointCloudProject::updateActiveLimitBox() {
    alLimitBox* limitBox = m_world->getActiveLimitBox();
    if (!limitBox || m_boundingBox.isEmpty())
        return;

    // Saved before the fit and put back after it, so a refit keeps the box's name. On the first
    // fit, the name that the box has afterwards stands.
    const std::wstring name = limitBox->getNodeName();
    // Expands a copy; the project's own bounds stay tight.
    limitBox->fromBounds(VqBox(m_boundingBox).expand(m_world->getBoundingBoxExpansionSize()));
    if (limitBox->getFirstTime())
        limitBox->setFirstTime(false);
    else
        limitBox->setNodeName(name);
    m_world->resetLimitBoxFilter();
}

double PointCloudProject::computeMinVoxelFinestBoundLength() const {
    double finest = std::numeric_limits<double>::max();
    for (const VoxelTreeRunTime* scan : m_scans)
        finest = std::min(finest, scan->computeMinVoxelFinestBoundLength());
    return finest;
}

bool PointCloudProject::setGeoReference(const VqVector3d& geoReference) {
    if (!geoReference.isFinite())
        return false;
    prepareToChangeScans();
    m_geoReference = geoReference;
    for (VoxelTreeRunTime* scan : m_scans) {
        // Unlike in `addScan`, a negligible reference is applied too, which is how a zero
        // reference takes the scans back to their original translations.
        placeAgainst(*scan, m_geoReference);
        scan->updateAll();
    }
    updateProjectBounds();
    // Follows the scan updates, because each filter is moved to where its copy in the first scan
    // now lies.
    updateSpatialFilters();
    return true;
}

bool PointCloudProject::setToGlobalFromWorldTransform(const VqTransform& transform) {
    if (!transform.hasInverse())
        return false;
    prepareToChangeScans();
    m_toGlobalFromWorld = transform;
    for (VoxelTreeRunTime* scan : m_scans)
        applyGlobalTransform(*scan);
    updateProjectBounds();
    updateSpatialFilters();
    return true;
}

void PointCloudProject::applyGlobalTransform(VoxelTreeRunTime& scan) const {
    scan.setAdditionalTransform(m_toGlobalFromWorld);
    scan.updateAll();
}

void PointCloudProject::addView(alView& view) {
    // Keeps a view from being listed twice, but shifts those behind it: with A and B listed,
    // adding A again gives B, A. Entries culled earlier then carry the wrong view indices.
    removeView(view);
    m_views.push_back(&view);
}

void PointCloudProject::removeView(alView& view) {
    std::erase(m_views, &view);
}

void PointCloudProject::updateView(int index, alView& view) {
    // Swaps the pointer in place, so the other views keep their indices. It does not look for the
    // view elsewhere in the list.
    if (index >= 0 && index < std::ssize(m_views))
        m_views[index] = &view;
}

int PointCloudProject::getViewIndex(const alView& view) const {
    // Compares addresses, and answers with the first place if `updateView` has put the same view
    // in twice.
    const auto found = std::ranges::find(m_views, &view);
    return found != m_views.end() ? static_cast<int>(found - m_views.begin()) : -1;
}

} // namespace Calvenor::Vistrane::Engine
