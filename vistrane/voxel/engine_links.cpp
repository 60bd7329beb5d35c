#include <vistrane/voxel/engine_links.h>

#include <vistrane/edit/selection_manager.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/viewport.h>
#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {

RegionVisibility::RegionVisibility(const VqEngineState* state) {
    m_countsAsUnassigned[unassignedRegion] = true;
    if (const alPointSelectionManager* editing = state ? state->getPointSelectionManager() : nullptr) {
        const PointRegionManager& regions = *editing->getPointRegionManager();
        const bool unassignedIsHidden = !regions.getUnassignedRegionVisible();
        m_hidden[unassignedRegion] = unassignedIsHidden;
        for (int value = 1; value < layerValueCount && value <= regions.getNumUserRegions(); ++value) {
            if (const alLayer* region = regions.getLayerByValue(value)) {
                m_countsAsUnassigned[value] = region->isLayerRemoved();
                m_hidden[value] = region->isLayerRemoved() ? unassignedIsHidden : !region->getLayerVisible();
            }
        }
    }
    m_hidden[deletedRegion] = true;
    m_countsAsUnassigned[deletedRegion] = false;
}

namespace EngineLinks {

namespace {

const PointCloudProject* projectOf(const VqEngineState* state) {
    return state ? state->getPointCloudProject() : nullptr;
}

const alPointSelectionManager* refiningManagerOf(const VqEngineState* state) {
    return state && state->refinePointsEnabled() ? state->getPointSelectionManager() : nullptr;
}

} // namespace

std::wstring projectFile(const VqEngineState* state) {
    return state ? state->getProjectFile() : std::wstring();
}

bool isLightWeight(const VqEngineState* state) {
    return projectOf(state) && projectOf(state)->getLightWeight();
}

bool ignoresClipping(const VqEngineState* state) {
    return projectOf(state) && projectOf(state)->getIgnoreClip();
}

bool showsSegments(const VqEngineState* state) {
    const alViewport* viewport = state ? state->getActiveViewport() : nullptr;
    return viewport &&
           (viewport->getPointCloudDisplayType() == alViewport::DisplaySegments || viewport->testGetShowSegment());
}

VqVector3T<unsigned char> segmentColor(std::uint16_t segment) {
    // Every third entry, so that neighbouring segments differ clearly.
    return VqVector3T<unsigned char>(PointRegionManager::getDefaultRegionColorForIndex((segment + 1) * 3 % 255));
}

VqVector3d globalToWorld(const VqEngineState* state, const VqVector3d& point) {
    return state ? state->globalToWorld(point) : point;
}

VqVector3d worldToGlobal(const VqEngineState* state, const VqVector3d& point) {
    return state ? state->worldToGlobal(point) : point;
}

VqBox globalToWorld(const VqEngineState* state, const VqBox& box) {
    return state ? state->globalToWorld(box) : box;
}

VqBox worldToGlobal(const VqEngineState* state, const VqBox& box) {
    return state ? state->worldToGlobal(box) : box;
}

void refineSelection(const VqEngineState* state, VoxelContainer& block, std::uint64_t first) {
    if (const alPointSelectionManager* editing = refiningManagerOf(state))
        editing->refineSelectionEffectOnVoxelContainer(&block, first);
}

void refineClipping(const VqEngineState* state, VoxelContainer& block, std::uint64_t first) {
    if (const alPointSelectionManager* editing = refiningManagerOf(state))
        editing->getPointClipManager()->applyClipNodeListEffect(&block, false, first);
}

FileStreamPause::FileStreamPause(const VoxelTreeRunTime& scan) : m_scan(scan) {
    if (VqEngineState* state = scan.getWorld())
        state->closeFileStream(scan.getId());
}

FileStreamPause::~FileStreamPause() {
    if (VqEngineState* state = m_scan.getWorld())
        state->openFileStream(m_scan.getId(), m_scan.getFileName());
}

} // namespace EngineLinks

} // namespace Calvenor::Vistrane::Engine
