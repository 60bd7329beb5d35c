/*
 * Reads and changes the coordinate systems of a project's scans. Reads give either a map from scan
 * id to system or one common name, which is empty unless the scans agree. A change first validates
 * what it was given, then cancels point loading, then moves the scans one after another. The
 * overload that takes a single system goes on to refresh the bounds, the camera and the user
 * regions, which relies on the scans having moved already.
 */
#include <vistrane/edit/selection_manager.h>
#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

using Scans = std::vector<VoxelTreeRunTime*>;
using SystemOfScan = const std::wstring& (VoxelTreeRunTime::*)() const;

PointCloudProject::CoordinateSystemMap systemsById(const Scans& scans, SystemOfScan systemOf) {
    PointCloudProject::CoordinateSystemMap systems;
    for (const VoxelTreeRunTime* scan : scans)
        systems[scan->getId()] = (scan->*systemOf)();
    return systems;
}

// An empty result has several causes: no scans, scans that disagree, or a first scan whose own
// system is empty. With systems A, A and B the third comparison fails and the answer is empty.
std::wstring commonSystem(const Scans& scans, SystemOfScan systemOf) {
    if (scans.empty())
        return {};
    const VqString first = (scans.front()->*systemOf)();
    const auto agrees = [&](const VoxelTreeRunTime* scan) { return first.isEqualTo((scan->*systemOf)(), true); };
    return std::ranges::all_of(scans, agrees) ? first.wide() : std::wstring();
}

VqCode checkSystem(const std::wstring& system) {
    return VqSpatialReferenceUtils::getInstance()->isValidCoordinateSystem(system);
}

/// Stops at the first failure. Each scan drops its points as it changes, so that none ever mixes two systems.
template <class SystemForScan>
VqCode reproject(const Scans& scans, bool flag, SystemForScan systemFor) {
    for (VoxelTreeRunTime* scan : scans) {
        // A failure leaves the scans before it in the new system and those after it untouched: if
        // the second of three fails, only the first has changed and dropped its cache.
        if (const VqCode code = scan->setTargetCoordinateSystem(systemFor(*scan), flag); code != VqCode::Success)
            return code;
        scan->clearCache();
    }
    return VqCode::Success;
}

void carryRegionsAlong(VqEngineState& state, const std::wstring& originalSystem) {
    PointRegionManager& regions = *state.getPointSelectionManager()->getPointRegionManager();
    // One object goes to the update of each layer found, and reaches the selection manager only
    // after the loop, when all of them have had their turn.
    PartsFollowingASystem parts;
    for (int position = 0; position < regions.getNumUserRegions(); ++position) {
        alLayer* region = regions.getLayerAt(position);
        if (!region || region->updateAfterChangeCS(&state, originalSystem, parts))
            continue;
        region->setLayerRemoved(true);
        region->setLayerLocked(false);
        region->setLayerVisible(true);
    }
    state.getPointSelectionManager()->followCoordinateSystem(parts);
}

} // namespace

void PointCloudProject::getOriginalCoordinateSystem(CoordinateSystemMap& out) const {
    out = systemsById(m_scans, &VoxelTreeRunTime::getOriginalCoordinateSystem);
}

void PointCloudProject::getTargetCoordinateSystem(CoordinateSystemMap& out) const {
    out = systemsById(m_scans, &VoxelTreeRunTime::getTargetCoordinateSystem);
}

std::wstring PointCloudProject::getProjectOriginalCoordinateSystem() const {
    return commonSystem(m_scans, &VoxelTreeRunTime::getOriginalCoordinateSystem);
}

std::wstring PointCloudProject::getProjectCurrentCoordinateSystem() const {
    return commonSystem(m_scans, &VoxelTreeRunTime::getTargetCoordinateSystem);
}

VqSpatialReference* PointCloudProject::getVantrelTransformation() const {
    // A project without scans has an empty common system, so front() is reached only when there is
    // a scan. Scans that disagree give null as well.
    return getProjectOriginalCoordinateSystem().empty() ? nullptr : m_scans.front()->getVantrelTransformation();
}

VqCode PointCloudProject::setTargetCoordinateSystem(const std::wstring& system, bool flag) {
    if (const VqCode code = checkSystem(system); code != VqCode::Success)
        return code;

    // Comes after the check, so a rejected system leaves loading and scans as they were, and
    // before reproject, which clears caches.
    m_world->cancelPointLoading(true);
    const VqCode code = reproject(m_scans, flag, [&](const VoxelTreeRunTime&) { return system; });
    if (code == VqCode::Success)
        updateAfterChangedCS();
    return code;
}

VqCode PointCloudProject::setTargetCoordinateSystem(const CoordinateSystemMap& systems, bool flag) {
    if (systems.empty())
        return VqCode::EmptyCoordinateSystem;
    if (m_scans.empty())
        return VqCode::Failure;
    // Every scan is checked before the first one changes. A scan without an entry gives Failure,
    // while entries for ids that no scan has are ignored.
    for (const VoxelTreeRunTime* scan : m_scans) {
        const auto entry = systems.find(scan->getId());
        const VqCode code = entry != systems.end() ? checkSystem(entry->second) : VqCode::Failure;
        if (code != VqCode::Success)
            return code;
    }

    m_world->cancelPointLoading(true);
    // at() finds every id, because the loop above has returned for any scan without an entry.
    return reproject(m_scans, flag, [&](const VoxelTreeRunTime& scan) { return systems.at(scan.getId()); });
}

void PointCloudProject::updateAfterChangedCS() {
    if (!m_world->getVantrelTransformation())
        return;
    m_world->finishPointLoading(); // The loader reads the regions.
    // The bounds come before the camera, which zooms to m_boundingBox below.
    updateProjectBounds();
    m_coordinateSystemChanged = true;

    if (auto* camera = dynamic_cast<alVeyraCamera*>(m_world->getActiveCamera())) {
        camera->setCoordinateSystemChanged(true);
        camera->zoomExtents(m_boundingBox);
    }
    carryRegionsAlong(*m_world, getProjectOriginalCoordinateSystem());
}

double PointCloudProject::getUnitInMeters(VqUnitType unit) const {
    return VqSpatialReferenceUtils::getInstance()->getUnitInMeters(unit);
}

std::wstring PointCloudProject::getUnitIdentifier(VqUnitType unit) const {
    VqString identifier;
    VqSpatialReferenceUtils::getInstance()->getUnitIdentifier(unit, identifier);
    return identifier.wide();
}

} // namespace Calvenor::Vistrane::Engine
