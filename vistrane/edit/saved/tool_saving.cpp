#include <vistrane/edit/clip_manager.h>
#include <vistrane/edit/tools/limit_planes.h>
#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/filter/plane_select_filter.h>
#include <vistrane/filter/screen_region_filters.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/voxel/bytes/compression.h>

#include <algorithm>
#include <iterator>
#include <vector>

// Tools save their original forms, which do not depend on the project's offset.

namespace Calvenor::Vistrane::Engine {
namespace {

/// A saved tool always has six limit planes. These stand for none.
std::vector<XoGePlane> boundlessLimits() {
    constexpr double beyondEverything = 1e30;
    return sidesOf(VqBox(VqVector3d(), beyondEverything));
}

void saveTreeList(const std::vector<alPointEditCloudSave>& entries, CvqpTreeLists& list) {
    std::uint32_t index = 0;
    for (const alPointEditCloudSave& entry : entries) {
        auto& tree = list.add<CvqpTree>(index++);
        tree.add<CvqpFileId>(entry.fileId);
        tree.add<CvqpVisible>(entry.visible);
        tree.add<CvqpCurrentPos>(entry.position);
        tree.add<CvqpCurrentRot>(entry.rotation);
        tree.add<CvqpCurrentScale>(entry.scale);
    }
}

/// The cells must be few enough to read back (see `octreeCellCountReadsBack`).
std::wstring deflatedBase64(std::span<const std::uint32_t> elements) {
    const auto byteCount = static_cast<std::uint32_t>(elements.size_bytes());
    std::uint64_t length = 0;
    compressBuffer(elements.data(), byteCount, nullptr, &length);
    std::vector<std::uint8_t> deflated(length);
    compressBuffer(elements.data(), byteCount, deflated.data(), &length);
    return toWide(encodeBase64(deflated.data(), length));
}

/// False when `member` is not a `Tool`, or has nothing to save.
template <class Tool, class Element>
bool saveMemberAs(const alPointSelect& member, CvqpMultiSelectionList& list, std::uint32_t order) {
    const auto* tool = dynamic_cast<const Tool*>(&member);
    if (!tool)
        return false;
    if constexpr (OneOf<Tool, alRectanglePointSelect, alPlaneSelect>) {
        if (!tool->hasVolume())
            return false;
    }
    auto& element = list.add<Element>();
    tool->saveInto(element);
    element.SelectionOrder = order;
    return true;
}

/// Saves a member of any kind but the group, whose members `MultiPointSelect::saveInto` goes through itself.
bool saveMember(const alPointSelect& member, CvqpMultiSelectionList& list, std::uint32_t order) {
    return saveMemberAs<alRectanglePointSelect, CvqpRectangleSelection>(member, list, order) ||
           saveMemberAs<alLassoPointSelect, CvqpLassoSelection>(member, list, order) ||
           saveMemberAs<alPlaneSelect, CvqpPlaneSelection>(member, list, order) ||
           saveMemberAs<MultiPlaneSelect, CvqpMultiPlaneSelection>(member, list, order) ||
           saveMemberAs<OctreeSelect, CvqpOctreeSelection>(member, list, order) ||
           saveMemberAs<alSphereSelect, CvqpSphereSelection>(member, list, order);
}

/// Whether `tool`, or a member of it or of the groups nested in it, is a plane tool without a plane. Such a tool
/// selects every point that passes the common tests, but saves nothing, and so would read back as selecting none.
bool holdsASlabWithoutAPlane(const alPointSelect& tool) {
    std::vector<const alPointSelect*> pending{&tool};
    while (!pending.empty()) {
        const alPointSelect* next = pending.back();
        pending.pop_back();
        if (const auto* slab = dynamic_cast<const alPlaneSelect*>(next); slab && !slab->hasVolume())
            return true;
        if (const auto* group = dynamic_cast<const MultiPointSelect*>(next))
            std::ranges::copy(group->getAllSelections(), std::back_inserter(pending));
    }
    return false;
}

/// Whether `saved`, which `onSave` of `tool` wrote, reads back as what it holds of the tool.
bool savedFormReadsBack(const alPointSelect& tool, const CvqpImpFilter& saved) {
    // A volume tool that saves nothing alone (a sphere tool without spheres, a rectangle without its volume) would
    // leave a tree's leaf that holds nothing, and such a leaf reads back as no leaf at all: the state saved after
    // reopening would be another text. In a group such a member saves as it is.
    if (saved.children().empty() && dynamic_cast<const VolumeSelect*>(&tool))
        return false;
    return !holdsASlabWithoutAPlane(tool) && Engine::readsBack(saved);
}

} // namespace

bool alPointSelect::readsBack() const {
    CvqpImpFilter saved;
    onSave(&saved);
    return readsBackAs(saved);
}

bool alPointSelect::readsBackAs(const CvqpImpFilter& saved) const {
    return isSaved() && savedFormReadsBack(*this, saved);
}

bool alPointSelect::readsBackWhereSaved() const {
    CvqpImpFilter saved;
    onSave(&saved);
    return savedFormReadsBack(*this, saved);
}

void alPointSelect::populateCommonProperties(CvqpCommonProperties* element) const {
    element->SelectionType = static_cast<std::uint32_t>(m_selectionType);
    auto& bounds = element->add<CvqpSelectionBoundingBox>();
    bounds.add<CvqpMin>(m_originalBounds.getMin());
    bounds.add<CvqpMax>(m_originalBounds.getMax());
    element->add<CvqpInverted>(m_inverted);
    element->add<CvqpLayerIndex>(m_layerIndex);
    element->add<CvqpSelectionSource>(m_selectionSource);
    element->add<CvqpSelectionId>(m_selectionId);
    element->add<CvqpGlobalTransform>(m_worldToGlobal);
    element->add<CvqpLimitBoxEnabled>(m_limitBoxEnabled);
    element->add<CvqpLimitBoxPlanes>(m_originalLimits->GetPlaneCount() == 0 ? boundlessLimits()
                                                                            : m_originalLimits->GetPlanes());
    saveTreeList(m_trees, element->add<CvqpTreeLists>());
    element->add<CvqpCoordinateSystemChanged>(m_coordinateSystemChanged);
    element->add<CvqpCoordinateSystem>(m_coordinateSystem);
    if (m_clipCopy)
        m_clipCopy->onSave(&element->add<CvqpClipFilters>());
}

template <class Element>
void ScreenSelect::saveVolumes(Element& element) const {
    std::span<const alTriangleSelectionVolume> volumes;
    if (hasVolume())
        volumes = original<ScreenRegionFilter>()->volumes();
    element.template add<CvqpVolumeInfo>(volumes, CvqpVolumeInfo::Corners::Saved);
    populateCommonProperties(&element.template add<CvqpCommonProperties>());
}

void alRectanglePointSelect::onSave(CvqpImpFilter* element) const {
    if (element && hasVolume())
        saveInto(element->add<CvqpRectangleSelection>());
}

void alRectanglePointSelect::saveInto(CvqpRectangleSelection& element) const {
    saveVolumes(element);
}

void alLassoPointSelect::onSave(CvqpImpFilter* element) const {
    if (element)
        saveInto(element->add<CvqpLassoSelection>());
}

void alLassoPointSelect::saveInto(CvqpLassoSelection& element) const {
    saveVolumes(element);
}

void alSphereSelect::onSave(CvqpImpFilter* element) const {
    if (element && !m_original.empty())
        saveInto(element->add<CvqpSphereSelection>());
}

void alSphereSelect::saveInto(CvqpSphereSelection& element) const {
    auto& info = element.add<CvqpSphereInfo>();
    info.NumSpheres = static_cast<std::uint32_t>(m_original.size());
    auto& list = info.add<CvqpSphereLists>();
    for (const auto& [center, radius] : m_original)
        list.add<CvqpSphere>(center, radius);
    populateCommonProperties(&element.add<CvqpCommonProperties>());
}

void alPlaneSelect::onSave(CvqpImpFilter* element) const {
    if (element && hasVolume())
        saveInto(element->add<CvqpPlaneSelection>());
}

void alPlaneSelect::saveInto(CvqpPlaneSelection& element) const {
    if (const auto* slab = original<PlaneSelectFilter>())
        element.add<CvqpPlaneInfo>(slab->getPlaneEq(), slab->getPlaneThickness());
    populateCommonProperties(&element.add<CvqpCommonProperties>());
}

void MultiPlaneSelect::onSave(CvqpImpFilter* element) const {
    if (element)
        saveInto(element->add<CvqpMultiPlaneSelection>());
}

void MultiPlaneSelect::saveInto(CvqpMultiPlaneSelection& element) const {
    element.addPlaneListElement(hasVolume() ? original<MultiPlaneFilter>()->GetPlanes() : std::vector<XoGePlane>());
    populateCommonProperties(&element.add<CvqpCommonProperties>());
}

void OctreeSelect::onSave(CvqpImpFilter* element) const {
    if (element)
        saveInto(element->add<CvqpOctreeSelection>());
}

void OctreeSelect::saveInto(CvqpOctreeSelection& element) const {
    auto& info = element.add<CvqpOctreeInfo>();
    if (const VqOctreeStructureVec* cells = m_filter ? m_filter->cells() : nullptr) {
        info.MinX = cells->minPoint().x;
        info.MinY = cells->minPoint().y;
        info.MinZ = cells->minPoint().z;
        info.Size = cells->size();
        info.MaxDepth = cells->maxDepth();
        const auto count = static_cast<std::int64_t>(cells->elements().size());
        info.ElementNumber = octreeCellCountReadsBack(count) ? static_cast<std::int32_t>(count) : -1;
        if (info.ElementNumber >= 0)
            info.Data = deflatedBase64(cells->elements());
    }
    populateCommonProperties(&element.add<CvqpCommonProperties>());
}

void MultiPointSelect::onSave(CvqpImpFilter* element) const {
    if (element)
        saveInto(element->add<CvqpMultiSelection>());
}

void MultiPointSelect::saveInto(CvqpMultiSelection& element) const {
    // A nested group's element is filled in turn on a stack, so that groups of any depth are saved without recursion.
    struct Saving {
        const MultiPointSelect* group;
        CvqpMultiSelection* element;
        CvqpMultiSelectionList* list;
        std::size_t next = 0;
        std::uint32_t saved = 0;
    };
    std::vector<Saving> pending{{this, &element, &element.add<CvqpMultiSelectionList>()}};
    while (!pending.empty()) {
        Saving& current = pending.back();
        if (current.next == current.group->m_children.size()) {
            current.group->populateCommonProperties(&current.element->add<CvqpCommonProperties>());
            pending.pop_back();
            continue;
        }
        const alPointSelect& child = *current.group->m_children[current.next++];
        if (saveMember(child, *current.list, current.saved)) {
            ++current.saved;
        } else if (const auto* group = dynamic_cast<const MultiPointSelect*>(&child)) {
            auto& nested = current.list->add<CvqpMultiSelection>();
            nested.SelectionOrder = current.saved++;
            pending.push_back({group, &nested, &nested.add<CvqpMultiSelectionList>()});
        }
    }
}

} // namespace Calvenor::Vistrane::Engine
