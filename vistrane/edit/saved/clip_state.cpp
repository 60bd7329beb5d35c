/*
 * Writes clip nodes and the stack that holds them as saved elements, and rebuilds them from
 * records. The save tests each written node and takes back one that would not read back, counting
 * it for the caller. The load gathers volumes from one list per kind into a map keyed by their
 * saved order, because the node needs them as one sequence. The manager passes over a node whose
 * volumes cannot all be restored, and fills a separate stack that it swaps in at the end.
 */
#include <vistrane/edit/clip_manager.h>
#include <vistrane/edit/clip_node.h>
#include <vistrane/filter/multi_spatial_filter.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/screen_region_filters.h>
#include <vistrane/state/clip_records.h>
#include <vistrane/state/editing_elements.h>

#include <algorithm>
#include <map>

namespace Calvenor::Vistrane::Engine {
namespace {

using EntriesByOrder = std::map<int, PointClipNode::SpatialFilter>;

template <class Filter, class Record>
VqSharedPtr<const Filter> loadVolume(const Record& record) {
    auto filter = makeShared<Filter>();
    filter->onLoad(&record);
    return filter;
}

// Volume i belongs to limit planes i. Surplus items of the longer list are passed over: 3 volumes
// with 2 sets of planes give 2 entries, which `restoresWhole` then refuses.
template <class Filter, class Record>
void loadEntries(const std::vector<Record>& volumes, const std::vector<MultiPlaneFilterNode>& limitPlanes,
                 int entryCount, EntriesByOrder& entries) {
    for (std::size_t i = 0; i < std::min(volumes.size(), limitPlanes.size()); ++i) {
        const Record& record = volumes[i];
        // With an entry count of 3, only the orders 0, 1 and 2 are kept.
        if (record.order < 0 || record.order >= entryCount)
            continue;
        const auto volume = loadVolume<Filter>(record);
        const auto limits = loadVolume<MultiPlaneFilter>(limitPlanes[i]);
        // `insert` keeps the entry that already has that order, so a duplicate leaves the map
        // short instead of replacing anything.
        entries.insert({record.order, {VqUUID::fromLegacyString(record.id), volume, volume, limits, limits}});
    }
}

/// Whether every entry that the record counts is one of the kinds that load, with its limit planes, at its own place.
/// Anything less would change the region, and so what the node clips, whichever side it clips.
bool restoresWhole(const ClipNode& record, const EntriesByOrder& placed) {
    // Both counts are needed. With 3 entries counted, the orders 0, 1, 1 place only 2; with 2
    // counted, the same orders place 2, but there are 3 volumes. Keys are unique and in range, so
    // a full map has no gap.
    const std::size_t volumeCount = record.rectangleVolumes.size() + record.lassoVolumes.size() +
                                    record.planeVolumes.size() + record.planeSetVolumes.size();
    // Tested before the conversion to an unsigned type, which would turn -1 into a huge count.
    if (record.entryCount < 0)
        return false;
    const auto entryCount = static_cast<std::size_t>(record.entryCount);
    return volumeCount == entryCount && placed.size() == entryCount;
}

// The kinds share one numbering, so they all go into the same map: a rectangle at 2, a lasso at 0
// and a plane at 1 come out as lasso, plane, rectangle.
EntriesByOrder placeEntries(const ClipNode& record) {
    EntriesByOrder entries;
    const int count = record.entryCount;
    loadEntries<RectangleSelectFilter>(record.rectangleVolumes, record.rectangleLimitPlanes, count, entries);
    loadEntries<FenceSelectFilter>(record.lassoVolumes, record.lassoLimitPlanes, count, entries);
    loadEntries<PlaneSelectFilter>(record.planeVolumes, record.planeLimitPlanes, count, entries);
    loadEntries<MultiPlaneFilter>(record.planeSetVolumes, record.planeSetLimitPlanes, count, entries);
    return entries;
}

bool restoresWhole(const ClipNode& record) {
    return restoresWhole(record, placeEntries(record));
}

} // namespace

void PointClipNode::onSave(CvqpClipNode* element) const {
    if (!element)
        return;
    element->guid = getId().toLegacyString();

    // Both lists are filled in the same pass and so in entry order; the load pairs volumes and
    // planes by index.
    auto& volumes = element->add<CvqpAllGeometryVolumeFilters>();
    auto& limitBoxes = element->add<CvqpLimitBoxList>();
    std::uint32_t order = 0;
    for (const SpatialFilter& entry : m_entries) {
        auto& volume = volumes.add<CvqpGeometryVolumeFilter>();
        volume.GeometryVolumeFilterOrder = order++;
        volume.id = entry.id.toLegacyString();
        entry.originalVolume->onSave(&volume);
        entry.originalLimitPlanes->onSave(&limitBoxes);
    }

    auto& scans = element->add<CvqpTreeList>();
    std::uint32_t index = 0;
    for (const std::wstring& id : m_affectedScans)
        scans.add<CvqpTree>(index++).add<CvqpFileId>(id);
    element->add<CvqpClipOutSide>(m_clipOutside);
}

void PointClipNode::onLoad(const ClipNode* record) {
    if (!record)
        return;
    m_clipOutside = record->clipOutside;
    // A record without a guid leaves the node the id it already has.
    if (!record->guid.empty())
        setId(VqUUID::fromLegacyString(record->guid));
    m_affectedScans.insert(record->scanIds.begin(), record->scanIds.end());

    m_entries.clear();
    const EntriesByOrder entries = placeEntries(*record);
    if (!restoresWhole(*record, entries)) {
        m_clipOutside = false; // With no volumes, so that it clips nothing.
        return;
    }
    for (const auto& [order, entry] : entries)
        m_entries.push_back(entry);
}

std::size_t PointClipManager::onSave(CvqpClipFilters* element) const {
    return element ? onSaveInternal(&element->add<CvqpMultiSpatialFilter>()) : 0;
}

std::size_t PointClipManager::onSave(CvqpClipManager* element) const {
    return element ? onSaveInternal(&element->add<CvqpMultiSpatialFilter>()) : 0;
}

// `addClipNode` takes only a node that reads back, but a host may set a stack of its own or change a node in it.
std::size_t PointClipManager::onSaveInternal(CvqpMultiSpatialFilter* element) const {
    if (!element)
        return 0;
    element->add<CvqpOperationFlag>(m_stack->getOperationFlag());
    auto& nodes = element->add<CvqpAllSpatialFilters>();
    std::size_t leftOut = 0;
    for (const PointClipNode* node : getClipNodes()) {
        // The count before the addition marks where to cut: if 2 nodes are saved and the third
        // fails, removing from 2 leaves those 2.
        const std::size_t before = nodes.children().size();
        auto& saved = nodes.add<CvqpClipNode>();
        node->onSave(&saved);
        if (!readsBack(saved)) {
            nodes.removeChildrenFrom(before);
            ++leftOut;
        }
    }
    return leftOut;
}

void PointClipManager::onLoad(const ClipManagerNode* record) {
    if (!record)
        return;
    // Filled aside, so an exception on the way leaves the current stack in place.
    PointClipManager loaded;
    loaded.m_stack = std::make_unique<EngineMultiSpatialFilter>(record->operationFlag);
    for (const ClipNode& nodeRecord : record->clipNodes) {
        if (!restoresWhole(nodeRecord))
            continue; // With some of its volumes, or none, it would clip points that it showed.
        PointClipNode node;
        node.onLoad(&nodeRecord);
        loaded.m_stack->addFilter(node); // What was read holds only finite numbers.
    }
    swap(loaded);
}

} // namespace Calvenor::Vistrane::Engine
