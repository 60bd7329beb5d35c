/*
 * Gives the selection tools their shared state and tests: which scans a tool covers, the limit
 * planes and clip copy that bound it, and its place in the project's frame and coordinate system.
 * The common tests ask the tree list, the limit planes and the clip copy in that order and stop at
 * the first outside. An offset update remakes the current planes from the original ones, while a
 * coordinate conversion replaces both. Copies of a tool share planes and clip copy, so an update
 * swaps in new objects instead of editing them.
 */
#include <vistrane/edit/tools/point_select.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/edit/tools/limit_planes.h>
#include <vistrane/edit/tools/system_conversion.h>
#include <vistrane/edit/tools/transformed_volume.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/voxel_container.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <limits>

namespace Calvenor::Vistrane::Engine {
namespace {

bool isSameSystem(const std::wstring& a, const std::wstring& b) {
    return VqString(a).isEqualTo(b, true);
}

int nextSelectionId() {
    int& counter = alPointSelect::m_numCreatedSelection;
    return counter == std::numeric_limits<int>::max() ? counter : counter++; // A loaded record may set it that high.
}

} // namespace

int alPointSelect::m_numCreatedSelection = 0;

std::wstring alPointSelect::getSelectionName(PointSelectName kind) {
    switch (kind) {
    case PointSelectName::Rectangle:
        return L"RectangleSelection";
    case PointSelectName::Lasso:
        return L"LassoSelection";
    case PointSelectName::Sphere:
        return L"SphereSelection";
    case PointSelectName::Plane:
        return L"PlaneSelection";
    case PointSelectName::MultiPlane:
        return L"MultiPlaneSelection";
    case PointSelectName::Multi:
        return L"MultiSelection";
    case PointSelectName::Unassigned:
        return L"UnassignedSelection";
    case PointSelectName::Octree:
        return L"OctreeSelection";
    }
    return {};
}

// Both forms start as one empty filter, so the tests can use the limit planes without a null
// check. The id is drawn here alone: a copied tool keeps its source's id and leaves the counter as
// it is.
alPointSelect::alPointSelect()
    : m_limits(makeShared<MultiPlaneFilter>()), m_originalLimits(m_limits), m_selectionId(nextSelectionId()) {}

alPointSelect::alPointSelect(VqEngineState* state, int selectionType) : alPointSelect() {
    m_selectionType = selectionType;
    if (!state)
        return;
    // The right-hand factor applies first. With a geo reference of (1000, 2000, 0), the world
    // point (1005, 2000, 0) becomes (5, 0, 0) before the engine's own transform acts on it.
    m_worldToGlobal = state->getToGlobalFromWorldTransform() * VqTransform::translation(-state->getGeoReference());
    m_placement = m_worldToGlobal;
    // Needs the placement set above, whose inverse gives the original form of the planes.
    setLimitBoxPlanes(facePlanesOf(*state->getActiveLimitBox()));
    m_coordinateSystemChanged = state->getPointCloudProject()->getCoordinateSystemChanged();
    m_coordinateSystem = state->getProjectCurrentCoordinateSystem();
    if (const PointClipManager* clipStack = state->getPointSelectionManager()->getPointClipManager();
        !clipStack->isEmpty())
        m_clipCopy = makeShared<PointClipManager>(*clipStack);
}

alPointSelect::~alPointSelect() = default;

// The tree list

void alPointSelect::addTree(VoxelTreeRunTime* scan) {
    if (scan)
        addTreeEntry({.scan = scan,
                      .visible = scan->isVisible(),
                      .transform = scan->getTransform(),
                      .fileId = scan->getId(),
                      .position = scan->getTranslation(),
                      .rotation = scan->getRotation(),
                      .scale = scan->getScale()});
}

void alPointSelect::addTreeEntry(const alPointEditCloudSave& entry) {
    // The first entry for a file id wins, with the visibility and transform it came with. To
    // refresh it, remove it before adding the scan again.
    if (std::ranges::find(m_trees, entry.fileId, &alPointEditCloudSave::fileId) == m_trees.end())
        m_trees.push_back(entry);
}

void alPointSelect::removeTree(VoxelTreeRunTime* scan) {
    if (const auto entry = std::ranges::find(m_trees, scan, &alPointEditCloudSave::scan); entry != m_trees.end())
        m_trees.erase(entry);
}

bool alPointSelect::treeInTreeList(const VoxelTreeRunTime* scan) const {
    if (!scan)
        return false;
    // The address only finds the likely entry quickly: another scan may have been made where a destroyed one was.
    const auto matches = [&](const alPointEditCloudSave& entry) {
        return entry.scan && entry.visible && entry.fileId == scan->getId();
    };
    // An entry found by address must still match by id. If scan B now sits where the destroyed
    // scan A was, that entry carries A's id and fails, so the whole list is searched for B's.
    const auto likely = std::ranges::find(m_trees, scan, &alPointEditCloudSave::scan);
    return (likely != m_trees.end() && matches(*likely)) || std::ranges::any_of(m_trees, matches);
}

void alPointSelect::setPointCloudEditTreeVisibility(const VoxelTreeRunTime* scan, bool visible) {
    if (const auto entry = std::ranges::find(m_trees, scan, &alPointEditCloudSave::scan); entry != m_trees.end())
        entry->visible = visible;
}

std::vector<VqString> alPointSelect::getAffectedFiles() const {
    std::vector<VqString> files;
    files.reserve(m_trees.size());
    for (const alPointEditCloudSave& entry : m_trees)
        files.emplace_back(entry.fileId);
    return files;
}

bool alPointSelect::getTransformedPoint(const VqVector3d& point, VoxelTreeRunTime* scan, VqVector3d& out) const {
    for (const alPointEditCloudSave& entry : m_trees) {
        if (entry.scan == scan && entry.visible) {
            out = entry.transform * point;
            return true;
        }
    }
    return false;
}

// The common tests, from the cheapest to the dearest

bool alPointSelect::coversBlock(const VoxelContainer* container) const {
    return !container || treeInTreeList(container->getTree());
}

FilterResult alPointSelect::checkScanCommonTests(const VqBox& box, const VoxelTreeRunTime* scan) const {
    if (scan && !treeInTreeList(scan))
        return FilterResult::Outside;
    // Outside the limit planes is final, since intersecting with the clip result cannot widen it.
    // A box that is inside or cut still depends on the clip copy.
    const FilterResult limited = m_limits->checkBox(box);
    if (limited == FilterResult::Outside || !m_clipCopy)
        return limited;
    return intersectionOf(limited, m_clipCopy->getImpFilter()->checkScan(box, scan));
}

FilterResult alPointSelect::checkVoxelContainerCommonTests(const VqBox& box, const VoxelContainer* container) const {
    if (!coversBlock(container))
        return FilterResult::Outside;
    const FilterResult limited = m_limits->checkBox(box);
    if (limited == FilterResult::Outside || !m_clipCopy)
        return limited;
    return intersectionOf(limited, m_clipCopy->getImpFilter()->checkVoxelContainer(box, container));
}

FilterResult alPointSelect::checkPointCommonTests(const VqVector3d& point, const VoxelContainer* container) const {
    if (!coversBlock(container) || m_limits->checkPoint(point) == FilterResult::Outside)
        return FilterResult::Outside;
    return m_clipCopy ? forPoint(m_clipCopy->getImpFilter()->checkPoint(point, container, false))
                      : FilterResult::Inside;
}

bool alPointSelect::passesCommonTests(const VqBox& box, const VoxelContainer* container) const {
    // A box that is only partly inside fails, as some of its points may still be rejected.
    return checkVoxelContainerCommonTests(box, container) == FilterResult::Inside;
}

bool alPointSelect::isBoundDefinitelyInside(const VqBox&, const VoxelTreeRunTime*) const {
    return false;
}

bool alPointSelect::pointInLimitBox(const VqVector3f& point) const {
    return !m_limitBoxEnabled || m_limits->checkPoint(VqVector3d(point)) != FilterResult::Outside;
}

bool alPointSelect::isPassedClipFilter(const VqVector3d& point) const {
    return !m_clipCopy || m_clipCopy->getImpFilter()->checkPoint(point, nullptr, false) != FilterResult::Outside;
}

// Following the project's frame

std::vector<XoGePlane> alPointSelect::getLimitBoxPlanes() const {
    return m_limits->GetPlanes();
}

void alPointSelect::setLimitBoxPlanes(const std::vector<XoGePlane>& planes) {
    if (planes.size() != limitPlaneCount)
        return;
    // As with a tool's volume, the current planes are remade from the original ones, as loading makes them.
    m_originalLimits = transformedVolume(MultiPlaneFilter(planes, GeoVolumeType::Add), toOriginalForm());
    m_limits = transformedVolume(*m_originalLimits, toCurrentForm());
}

bool alPointSelect::updateSelectionVolumesByOffset(const VqTransform&) {
    return false;
}

bool alPointSelect::updateLimitBoxPlanesAndClipByOffset(const VqTransform& offset) {
    // `offset` is the whole placement, not a step on top of the last one. Starting from the
    // original planes each time keeps rounding errors from piling up.
    m_placement = offset;
    m_limits = transformedVolume(*m_originalLimits, offset);
    if (m_clipCopy) {
        // Other copies of the tool may share this clip copy, so a duplicate is placed and swapped
        // in.
        auto placed = makeShared<PointClipManager>(*m_clipCopy);
        placed->updateSelectionVolumeByOffset(offset);
        m_clipCopy = placed;
    }
    return true;
}

// Following the project's coordinate system

void alPointSelect::setCoordinateSystem(const std::wstring& name) {
    m_coordinateSystem = name;
    m_systemMadeIn.reset();
}

bool alPointSelect::updateVolumes(VqEngineState*) {
    return false;
}

bool alPointSelect::followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem) {
    // Set before the conversion, because `conversionFor` gives nothing when the tool's system
    // already equals the target and no change is flagged. The flag stays set even on failure. The
    // rename comes last, since the old name is what the conversion starts from.
    m_coordinateSystemChanged = true;
    if (!wasMadeIn(originalSystem) || !updateVolumes(state))
        return false;
    renameSystemAfterConversion(*state);
    return true;
}

// Goes by the first system, not the latest: a tool made in system A and then converted to B still
// answers true for A and false for B.
bool alPointSelect::wasMadeIn(const std::wstring& system) const {
    const std::wstring& madeIn = m_systemMadeIn ? *m_systemMadeIn : m_coordinateSystem;
    return madeIn.empty() || system.empty() || isSameSystem(madeIn, system);
}

void alPointSelect::renameSystemAfterConversion(const VqEngineState& state) {
    if (!m_systemMadeIn)
        m_systemMadeIn = m_coordinateSystem;
    m_coordinateSystem = state.getProjectCurrentCoordinateSystem();
}

std::optional<SystemConversion> alPointSelect::conversionFor(VqEngineState* state) const {
    if (!state)
        return std::nullopt;
    const PointCloudProject& project = *state->getPointCloudProject();
    const std::wstring target = project.getProjectCurrentCoordinateSystem();
    const VqSpatialReference* fromOriginal = project.getVantrelTransformation();
    if (!fromOriginal || (isSameSystem(target, m_coordinateSystem) && !m_coordinateSystemChanged))
        return std::nullopt;
    if (m_coordinateSystem.empty() || isSameSystem(m_coordinateSystem, project.getProjectOriginalCoordinateSystem()))
        return SystemConversion(*fromOriginal, m_placement);

    // If the project went from A to C but the tool stands in B, the project's transformation does
    // not fit. A reference from B to C is made instead, treating heights as the project's does.
    auto fromOwn = std::make_unique<VqSpatialReference>();
    if (fromOwn->setCoordinateSystem(m_coordinateSystem, target, fromOriginal->convertsHeights()) != VqCode::Success)
        return std::nullopt;
    return SystemConversion(std::move(fromOwn), m_placement);
}

VqVector3d alPointSelect::conversionAnchor() const {
    return centerOf(*m_limits);
}

bool alPointSelect::updateLimitBoxPlanes(VqSpatialReference* reference) {
    return reference && convertLimitPlanes(SystemConversion(*reference, m_placement));
}

bool alPointSelect::convertLimitPlanes(const SystemConversion& conversion) {
    // A conversion need not keep a box rectangular, so the corners are converted and new face
    // planes laid through them. They are a local copy, and the tool changes only once all have
    // succeeded.
    auto corners = cornersOf(*m_limits);
    if (!corners || !conversion.convert(*corners))
        return false;
    setLimitBoxPlanes(facePlanesThrough(*corners));
    return true;
}

bool alPointSelect::convertCommonParts(const SystemConversion& conversion) {
    if (!m_clipCopy)
        return convertLimitPlanes(conversion);
    // The duplicate is converted first and installed last. In between, `convertLimitPlanes` alters
    // the tool only on success, so a failure in either part leaves both as they were.
    const auto converted = makeShared<PointClipManager>(*m_clipCopy);
    if (!converted->convert(conversion) || !convertLimitPlanes(conversion))
        return false;
    m_clipCopy = converted;
    return true;
}

} // namespace Calvenor::Vistrane::Engine
