/*
 * Rebuilds selection tools from saved records. `loadTool` tries the record kinds in turn and hands
 * a match to the `onLoad` of a new tool, which restores the common state through
 * `alPointSelect::onLoad` and then sets what is particular to its kind. A group loads its plain
 * members through `loadTool` and queues the nested groups. Members or clip volumes that do not
 * come back leave the tool marked incomplete, and the rest of it still loads.
 */
#include <vistrane/edit/clip_manager.h>
#include <vistrane/edit/clip_node.h>
#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/state/selection_records.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <map>
#include <ranges>
#include <type_traits>
#include <utility>

// A record holds original forms. The common fields are read first and put the tool into the world frame, so that
// setting the volume afterwards gives both forms the saved values.

namespace Calvenor::Vistrane::Engine {
namespace {

/// A saved id has lost the zeros with which a scan file pads a short one.
VoxelTreeRunTime* findSavedScan(const PointCloudProject& project, std::wstring id) {
    constexpr std::size_t paddedLength = sizeof(OctreeFileHeader::scanId);
    if (VoxelTreeRunTime* scan = project.getScanById(id))
        return scan;
    // Pads with zero characters and never shortens: were the field 40 long, an id of 38 would gain
    // two, and one of 40 or more would be looked up again unchanged.
    id.resize(std::max(id.size(), paddedLength));
    return project.getScanById(id);
}

// An entry whose scan is not found is kept with a null scan and the saved id, so that its
// placement is still there to save again. A found scan gives its own id, which may be the padded
// form.
alPointEditCloudSave loadTreeEntry(const VqEngineState* state, const SimpleTreeNode& record) {
    VoxelTreeRunTime* scan = state ? findSavedScan(*state->getPointCloudProject(), record.fileId) : nullptr;
    return {.scan = scan,
            .visible = record.visible,
            .transform = VqTransform(VqRotationMatrix(record.rotation, record.scale), record.position),
            .fileId = scan ? scan->getId() : record.fileId,
            .position = record.position,
            .rotation = record.rotation,
            .scale = record.scale};
}

// A node may hold more filters than the record counts, but not fewer: 2 filters for an
// `entryCount` of 3 fail.
bool hasEveryVolume(const PointClipNode* node, const ClipNode& record) {
    return std::ssize(node->getSpatialFilters()) >= record.entryCount;
}

/// Leaves `loaded` alone when the record is of another kind.
template <class Tool, class Record>
void loadAs(VqEngineState* state, SelectionNode& record, std::unique_ptr<alPointSelect>& loaded) {
    if (auto* own = dynamic_cast<Record*>(&record)) {
        auto tool = std::make_unique<Tool>(); // Made on the engine state, it would take the live clip stack.
        tool->onLoad(state, own);
        loaded = std::move(tool);
    }
}

} // namespace

// Returns null when the record is of none of these kinds.
std::unique_ptr<alPointSelect> loadTool(VqEngineState* state, SelectionNode& record) {
    std::unique_ptr<alPointSelect> tool;
    loadAs<alRectanglePointSelect, RectangleSelectionNode>(state, record, tool);
    loadAs<alLassoPointSelect, LassoSelectionNode>(state, record, tool);
    loadAs<alPlaneSelect, PlaneSelectionNode>(state, record, tool);
    loadAs<MultiPlaneSelect, MultiPlaneSelectionNode>(state, record, tool);
    loadAs<OctreeSelect, OctreeSelectionNode>(state, record, tool);
    loadAs<alSphereSelect, SphereSelectionNode>(state, record, tool);
    loadAs<MultiPointSelect, MultiSelectionNode>(state, record, tool);
    return tool;
}

// Expects a newly made tool, as `loadAs` provides, because the tree entries are appended to those
// already held.
void alPointSelect::onLoad(VqEngineState* state, SelectionNode* record) {
    if (!record)
        return;
    // The counter never goes back: at 7, a record with 5 leaves it at 7 and one with 9 raises it
    // to 9.
    m_numCreatedSelection = std::max(m_numCreatedSelection, record->selectionCounter);
    m_selectionType = record->selectionType;
    // The placed and the original bounds start equal, which agrees with the placement being reset
    // below.
    m_bounds = m_originalBounds = record->boundingBox;
    m_inverted = record->inverted;
    m_layerIndex = record->layerIndex;
    m_selectionSource = record->selectionSource;
    m_selectionId = record->selectionId;
    m_limitBoxEnabled = record->limitBoxEnabled;
    m_worldToGlobal = record->worldToGlobal;
    m_placement = {};

    const std::vector planes(record->limitBoxPlanes.begin(), record->limitBoxPlanes.end());
    m_limits = m_originalLimits = makeShared<MultiPlaneFilter>(planes, GeoVolumeType::Add);
    for (const SimpleTreeNode& entry : record->treeList)
        m_trees.push_back(loadTreeEntry(state, entry));
    setCoordinateSystem(record->coordinateSystem);
    // Set after the call above, so that the saved flag stands whatever that call does to it.
    m_coordinateSystemChanged = record->coordinateSystemChanged;

    if (!record->clipManager.clipNodes.empty()) {
        auto clipCopy = makeShared<PointClipManager>();
        clipCopy->onLoad(&record->clipManager);
        m_clipCopy = clipCopy;
        // Nodes are compared in pairs, and a differing number of nodes also counts as unequal: 2
        // loaded nodes for 3 recorded ones are incomplete even if both are full.
        m_incomplete = !std::ranges::equal(clipCopy->getClipNodes(), record->clipManager.clipNodes, hasEveryVolume);
    }
}

void alRectanglePointSelect::onLoad(VqEngineState* state, RectangleSelectionNode* record) {
    if (!record)
        return;
    alPointSelect::onLoad(state, record);
    setVolume(makeFilter(record->volumes));
}

void alLassoPointSelect::onLoad(VqEngineState* state, LassoSelectionNode* record) {
    if (!record)
        return;
    alPointSelect::onLoad(state, record);
    setVolume(makeFilter(firstVolumes(record->volumes, record->volumeCount)));
}

void alSphereSelect::onLoad(VqEngineState* state, SphereSelectionNode* record) {
    if (!record)
        return;
    alPointSelect::onLoad(state, record);
    replaceSpheres(record->spheres);
}

void alPlaneSelect::onLoad(VqEngineState* state, PlaneSelectionNode* record) {
    if (!record)
        return;
    alPointSelect::onLoad(state, record);
    setPlaneInfo(record->plane, record->thickness);
}

void MultiPlaneSelect::onLoad(VqEngineState* state, MultiPlaneSelectionNode* record) {
    if (!record)
        return;
    alPointSelect::onLoad(state, record);
    setPlanes(record->planes);
}

void OctreeSelect::onLoad(VqEngineState* state, OctreeSelectionNode* record) {
    if (!record)
        return;
    alPointSelect::onLoad(state, record);
    // The cells are moved out of the record, so the record should not be loaded a second time.
    m_filter.emplace().setFilter(std::move(record->octree));
    // Relies on the common load above having taken `m_worldToGlobal` from the record.
    m_toOctree = m_worldToGlobal;
}

void MultiPointSelect::onLoad(VqEngineState* state, MultiSelectionNode* record) {
    if (!record)
        return;
    // Groups nest to any depth, so the nested ones wait in this list rather than load by recursion. Each comes after
    // the group that holds it.
    std::vector<std::pair<MultiPointSelect*, MultiSelectionNode*>> groups{{this, record}};
    // Goes by index because `place` appends to `groups` during the loop, which may move its
    // elements. For the same reason the pair below is a copy and not a reference.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto [group, own] = groups[i];
        group->alPointSelect::onLoad(state, own);
        // Records are stored by kind, and the map puts them back in member order: a rectangle at
        // 2, a sphere at 0 and a plane at 1 come out as sphere, plane, rectangle.
        std::map<int, std::unique_ptr<alPointSelect>> byPosition;
        const auto place = [&]<class Member>(std::vector<Member>& members) {
            for (Member& member : members) {
                const int position = member.parentIndex;
                // The first record to claim a position keeps it, in the order of the `place` calls
                // below. With a `childCount` of 3 and positions 0, 1 and 1, two members load, and
                // the shortfall marks the group incomplete at the end.
                if (position < 0 || position >= own->childCount || byPosition.contains(position))
                    continue;
                if constexpr (std::is_same_v<Member, MultiSelectionNode>) {
                    auto nested = std::make_unique<MultiPointSelect>();
                    // The raw pointer stays good while ownership passes to the map and then to
                    // `m_children`, since the group itself does not move.
                    groups.emplace_back(nested.get(), &member);
                    byPosition[position] = std::move(nested);
                } else {
                    byPosition[position] = loadTool(state, member);
                }
            }
        };
        place(own->rectangles);
        place(own->lassos);
        place(own->spheres);
        place(own->planes);
        place(own->multiPlanes);
        place(own->octrees);
        place(own->multiSelections);

        OwnedTools children;
        children.reserve(byPosition.size()); // so that no member is released into a list that cannot take it
        // Gaps close up: members at positions 0 and 2 become children 0 and 1.
        for (auto& [position, child] : byPosition)
            children.emplace_back(child.release());
        group->m_children = std::move(children);
    }

    // The members decide by their own clip copies, and a group's is never asked. Backwards, each group finds the
    // groups that it holds decided.
    for (const auto& [group, own] : groups | std::views::reverse) {
        // Replaces the flag that the common load may have set from the group's clip copy. One
        // incomplete member marks every group above it.
        group->m_incomplete = std::ssize(group->m_children) < own->childCount ||
                              std::ranges::any_of(group->m_children, &alPointSelect::isIncomplete);
    }
}

} // namespace Calvenor::Vistrane::Engine
