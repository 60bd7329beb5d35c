// The project's spatial filters, their copies in the scans, and the clip flags that follow from them.

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <mutex>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Guards the filter maps of every project. A scan's own filter mutex is taken inside it.
VqMutex filterMapMutex;

// The transform is applied to the clone, so the filter passed in stays as it is and can be placed
// again for another scan.
VqSharedPtr<VqSpatialFilter> transformedCopy(const VqSpatialFilter& filter, const VqTransform& transform) {
    VqSharedPtr<VqSpatialFilter> copy = filter.clone();
    copy->transformBy(transform);
    return copy;
}

/// Returns the copy that the scan now holds.
VqSharedPtr<VqSpatialFilter> giveCopyTo(VoxelTreeRunTime& scan, const VqSpatialFilter& filter) {
    // The inverse carries the filter from the project's space into the scan's own.
    // updateSpatialFilters applies the forward transform to come back.
    VqSharedPtr<VqSpatialFilter> copy = transformedCopy(filter, scan.getTransform().getInverse());
    scan.addSpatialFilter(copy);
    return copy;
}

/// The one of `copies` that the scan holds, or null.
VqSharedPtr<VqSpatialFilter> copyHeldBy(const VoxelTreeRunTime& scan,
                                        const std::vector<VqSharedPtr<VqSpatialFilter>>& copies) {
    const auto found = std::ranges::find_first_of(scan.getSpatialFilters(), copies);
    return found != scan.getSpatialFilters().end() ? *found : nullptr;
}

void takeCopiesFrom(VoxelTreeRunTime& scan, const std::vector<VqSharedPtr<VqSpatialFilter>>& copies) {
    // The search starts afresh after each removal, because removing changes the list that is
    // searched. It ends when the scan holds none of the copies.
    while (const VqSharedPtr<VqSpatialFilter> copy = copyHeldBy(scan, copies))
        scan.removeSpatialFilter(copy);
}

void forgetCopiesThatNoScanHolds(std::vector<VqSharedPtr<VqSpatialFilter>>& copies) {
    // A count of 1 means that this list is the only owner. A copy that a scan still holds counts
    // at least 2 and stays, so copies must be taken from the scans before this runs.
    std::erase_if(copies, [](const VqSharedPtr<VqSpatialFilter>& copy) { return copy.getRefCount() == 1; });
}

ClipFlag clipFlagFor(FilterResult result) {
    if (result == FilterResult::Intersects)
        return ClipFlag::PartlyClipped;
    // Any result other than Intersects and Inside ends up as Clipped.
    return result == FilterResult::Inside ? ClipFlag::NotClipped : ClipFlag::Clipped;
}

// The blocks are written as well as the scan, so that none keeps a flag from an earlier crop that
// went block by block.
void resetExternalClipFlag(VoxelTreeRunTime& scan, ClipFlag flag) {
    scan.setExternalClipFlag(flag);
    for (VoxelContainer* block : scan.getVoxelContainerList())
        block->setExternalClipFlag(flag);
}

void doCropFilterInVoxelLevel(VoxelTreeRunTime& scan) {
    // The filters cut the scan's box, yet a single block can still come out as NotClipped or
    // Clipped.
    scan.setExternalClipFlag(ClipFlag::PartlyClipped);
    for (VoxelContainer* block : scan.getVoxelContainerList())
        block->setExternalClipFlag(clipFlagFor(scan.testVoxelOnFilters(block->getSVOBound())));
}

} // namespace

VqUUID PointCloudProject::addSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter) {
    if (!filter)
        return VqUUID::nil();
    const std::scoped_lock lock(filterMapMutex);
    const VqUUID id;
    m_spatialFilters[id] = filter;
    for (VoxelTreeRunTime* scan : m_scans)
        m_filterCopies[id].push_back(giveCopyTo(*scan, *filter));
    return id;
}

VqCode PointCloudProject::removeSpatialFilter(const VqUUID& id) {
    const std::scoped_lock lock(filterMapMutex);
    if (m_spatialFilters.erase(id) == 0)
        return VqCode::Failure;
    // There is no entry when the filter was added while the project had no scans, so a missing one
    // is not a failure.
    if (auto entry = m_filterCopies.extract(id))
        retireFilterCopies(std::move(entry.mapped()));
    return VqCode::Success;
}

void PointCloudProject::clearSpatialFilters() {
    const std::scoped_lock lock(filterMapMutex);
    retireAllFilterCopies();
    m_spatialFilters.clear();
}

// Reads the filters back from the scans. For each filter the first scan in project order that
// holds a copy decides, and the result replaces the project's filter. A filter that no scan holds
// keeps its old value.
void PointCloudProject::updateSpatialFilters() {
    const std::scoped_lock lock(filterMapMutex);
    for (const auto& [id, copies] : m_filterCopies) {
        for (const VoxelTreeRunTime* scan : m_scans) {
            if (const VqSharedPtr<VqSpatialFilter> copy = copyHeldBy(*scan, copies)) {
                m_spatialFilters[id] = transformedCopy(*copy, scan->getTransform());
                break;
            }
        }
    }
}

void PointCloudProject::giveFiltersTo(VoxelTreeRunTime& scan) {
    const std::scoped_lock lock(filterMapMutex);
    takeRetiredFiltersFrom(scan);
    for (const auto& [id, filter] : m_spatialFilters) {
        // A scan that has been here before still holds a copy, made for where it was then.
        FilterCopies& copies = m_filterCopies[id];
        takeCopiesFrom(scan, copies);
        // The copy just taken from this scan has no other owner left and goes. Otherwise the list
        // would grow by one each time the scan came back.
        forgetCopiesThatNoScanHolds(copies);
        copies.push_back(giveCopyTo(scan, *filter));
    }
}

// Expects filterMapMutex to be held. Copies in scans outside m_scans cannot be reached here, so
// they are remembered until giveFiltersTo meets such a scan again.
void PointCloudProject::retireFilterCopies(FilterCopies copies) {
    for (VoxelTreeRunTime* scan : m_scans)
        takeCopiesFrom(*scan, copies);
    // Moved, not copied: a second reference from `copies` would raise each count to 2, and nothing
    // would be forgotten.
    std::ranges::move(copies, std::back_inserter(m_retiredFilterCopies));
    forgetCopiesThatNoScanHolds(m_retiredFilterCopies);
}

void PointCloudProject::retireAllFilterCopies() {
    for (auto& [id, copies] : m_filterCopies)
        retireFilterCopies(std::move(copies));
    m_filterCopies.clear();
}

void PointCloudProject::takeRetiredFiltersFrom(VoxelTreeRunTime& scan) {
    takeCopiesFrom(scan, m_retiredFilterCopies);
    forgetCopiesThatNoScanHolds(m_retiredFilterCopies);
}

void PointCloudProject::doCropFilterInScanAndVoxelLevel() {
    for (VoxelTreeRunTime* scan : m_scans) {
        // The scan's box is tested first, and only a scan that the filters cut pays for a test of
        // each block.
        const FilterResult result = scan->testVoxelOnFilters(scan->getBoundingBox());
        if (result == FilterResult::Intersects)
            doCropFilterInVoxelLevel(*scan);
        else
            resetExternalClipFlag(*scan, clipFlagFor(result));
    }
}

} // namespace Calvenor::Vistrane::Engine
