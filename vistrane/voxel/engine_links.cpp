/*
 * Answers come from following pointers from the engine state to its project, viewport, selection
 * manager or region manager. Where a link that is checked turns out null, the function returns a
 * neutral value or does nothing. The free functions keep nothing between calls, so each one asks
 * the state anew. `RegionVisibility` instead copies the regions' state into its tables once, and
 * `FileStreamPause` holds a file's entry from its constructor to its destructor.
 */
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/engine_links.h>

#include <vistrane/edit/passes/deletion_review.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/viewport.h>
#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {

// Fills both tables by region value, so later changes to the regions do not show in an existing
// object. With 5 user regions the loop covers values 0 to 5, and the cap at `layerValueCount`
// bounds it for larger numbers. Without a region manager it covers value 0 alone.
RegionVisibility::RegionVisibility(const VqEngineState* state) {
    const alPointSelectionManager* editing = state ? state->getPointSelectionManager() : nullptr;
    const PointRegionManager* regions = editing ? editing->getPointRegionManager() : nullptr;
    const int regionCount = regions ? std::min(regions->getNumUserRegions() + 1, layerValueCount) : 1;
    for (int value = 0; value < regionCount; ++value) {
        const alLayer* region = regions ? regions->getLayerByValue(value) : nullptr;
        m_hidden[value] = !isRegionVisible(static_cast<std::uint8_t>(value), regions);
        // A removed layer's points fall back to unassigned; a value without a layer does not,
        // unless it is `unassignedRegion` itself.
        m_countsAsUnassigned[value] = value == unassignedRegion || (region && region->isLayerRemoved());
    }
    // Set after the loop, so that these entries hold even if the loop has reached `deletedRegion`.
    m_hidden[deletedRegion] = true;
    m_countsAsUnassigned[deletedRegion] = false;
}

namespace EngineLinks {

namespace {

/// Neighbouring segments take entries of the region palette this far apart, so that their colours differ clearly.
constexpr int segmentPaletteStep = 3;
/// The entries of the region palette, from the first, that segment colours wrap around in.
constexpr int segmentPaletteEntries = 255;

const PointCloudProject* projectOf(const VqEngineState* state) {
    return state ? state->getPointCloudProject() : nullptr;
}

// Null also when the engine exists but refining is switched off, which turns both refine functions
// below into no-ops.
const alPointSelectionManager* refiningManagerOf(const VqEngineState* state) {
    return state && state->refinePointsEnabled() ? state->getPointSelectionManager() : nullptr;
}

} // namespace

std::wstring projectFile(const VqEngineState* state) {
    return state ? state->getProjectFile() : std::wstring();
}

const PointRegionManager* regionManager(const VqEngineState* state) {
    const alPointSelectionManager* editing = state ? state->getPointSelectionManager() : nullptr;
    return editing ? editing->getPointRegionManager() : nullptr;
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
    // The sum is an `int`, so segment 65535 does not wrap to 0. Segment 0 takes entry 3, segment
    // 84 entry 0 (85 * 3 = 255), and segment 85 entry 3 again: as 3 divides 255, the colours
    // repeat after 85 segments.
    const int entry = (segment + 1) * segmentPaletteStep % segmentPaletteEntries;
    return VqVector3T<unsigned char>(PointRegionManager::getDefaultRegionColorForIndex(entry));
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

FilterResult reviewDeletion(const VqEngineState* state, const VoxelContainer& block, FilterResult marked) {
    return state ? DeletionReview(*state, block).reviewBlock(marked) : marked;
}

// Works on the caller's vector in place; without an engine it stays untouched.
void reviewDeletion(const VqEngineState* state, const VoxelContainer& block, std::vector<bool>& deleted) {
    if (state)
        DeletionReview(*state, block).reviewPoints(deleted);
}

// If pausing throws, the destructor does not run, so nothing is resumed that was never paused.
FileStreamPause::FileStreamPause(const VoxelTreeRunTime& scan) : m_state(scan.getWorld()) {
    if (m_state)
        m_stream = m_state->pauseFileStream(scan.getId(), scan.getFileName());
}

FileStreamPause::~FileStreamPause() {
    // The node handle owns the map entry itself, key included, so it can go back into a map
    // without a new node.
    if (m_state)
        m_state->resumeFileStream(std::move(m_stream));
}

} // namespace EngineLinks

} // namespace Calvenor::Vistrane::Engine
