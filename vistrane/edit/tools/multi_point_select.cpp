#include <vistrane/edit/tools/multi_point_select.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/tools/plane_select.h>

#include <algorithm>
#include <iterator>
#include <ranges>

namespace Calvenor::Vistrane::Engine {

MultiPointSelect::MultiPointSelect(VqEngineState* state) : alPointSelect(state) {}

MultiPointSelect::MultiPointSelect(VqEngineState* state, int selectionType, const std::vector<alPointSelect*>& tools)
    : alPointSelect(state, selectionType) {
    setSelectionList({tools.data(), tools.size()});
}

MultiPointSelect::MultiPointSelect(const alPointSelect* const* tools, std::uint64_t count) {
    setSelectionList({tools, count});
}

MultiPointSelect::MultiPointSelect(VqEngineState* state, const alPointSelect* const* tools, std::uint64_t count)
    : alPointSelect(state) {
    setSelectionList({tools, count});
}

MultiPointSelect::MultiPointSelect(const MultiPointSelect& other) : alPointSelect(other) {
    for (const auto& child : other.m_children)
        m_children.emplace_back(child->copy());
}

MultiPointSelect& MultiPointSelect::operator=(const MultiPointSelect& other) {
    MultiPointSelect source(other); // `other` may be this tool or one of its children.
    alPointSelect::operator=(source);
    m_children = std::move(source.m_children);
    return *this;
}

void MultiPointSelect::setSelectionList(std::span<const alPointSelect* const> tools) {
    for (const alPointSelect* tool : tools) {
        if (!tool)
            continue;
        m_children.emplace_back(tool->copy());
        for (const alPointEditCloudSave& entry : tool->getAllPointCloudEditTrees())
            addTreeEntry(entry);
    }
    gatherBounds();
}

void MultiPointSelect::gatherBounds() {
    m_bounds.clear();
    for (const auto& child : m_children)
        m_bounds.updateBounds(child->getBoundingBox());
    rebuildOriginalBounds();
}

std::vector<const alPointSelect*> MultiPointSelect::getAllSelections() const {
    std::vector<const alPointSelect*> children;
    children.reserve(m_children.size());
    for (const auto& child : m_children)
        children.push_back(child.get());
    return children;
}

void MultiPointSelect::setLayerIndex(int index) {
    alPointSelect::setLayerIndex(index);
    setLayerIndexForAllSelections(index);
}

void MultiPointSelect::setLayerIndexForAllSelections(int index) {
    for (const auto& child : m_children)
        child->setLayerIndex(index);
}

void MultiPointSelect::updatePlaneSelectThickness(double thickness) {
    for (const auto& child : m_children)
        if (auto* plane = dynamic_cast<alPlaneSelect*>(child.get()))
            plane->setPlaneThickness(thickness);
}

template <class Test>
FilterResult MultiPointSelect::combine(Test test) const {
    return addedAndTakenAway(
        m_children, [](const auto& child) { return child->isSelectionTye(adding); },
        [&](const auto& child) { return test(*child); });
}

FilterResult MultiPointSelect::checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const {
    if (scan && !treeInTreeList(scan))
        return FilterResult::Outside;
    return combine([&](const alPointSelect& child) { return child.checkScan(box, scan); });
}

FilterResult MultiPointSelect::checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const {
    if (!coversBlock(container))
        return FilterResult::Outside;
    return combine([&](const alPointSelect& child) { return child.checkVoxelContainer(box, container); });
}

FilterResult MultiPointSelect::checkPoint(const VqVector3d& point, const VoxelContainer* container,
                                          bool skipCommonChecks) const {
    if (!skipCommonChecks && !coversBlock(container))
        return FilterResult::Outside;
    return combine([&](const alPointSelect& child) { return child.checkPoint(point, container, false); });
}

std::vector<alTriangleSelectionVolume> MultiPointSelect::getTriangleSelectionVolume() const {
    std::vector<alTriangleSelectionVolume> volumes;
    for (const auto& child : m_children | std::views::reverse)
        std::ranges::move(child->getTriangleSelectionVolume(), std::back_inserter(volumes));
    return volumes;
}

bool MultiPointSelect::intersects(const alPointSelect* other) const {
    return std::ranges::any_of(m_children, [&](const auto& child) { return child->intersects(other); });
}

bool MultiPointSelect::intersects(const VqBox& box) const {
    return std::ranges::any_of(m_children, [&](const auto& child) { return child->intersects(box); });
}

bool MultiPointSelect::pointInLimitBox(const VqVector3f& point) const {
    return std::ranges::any_of(m_children, [&](const auto& child) { return child->pointInLimitBox(point); });
}

bool MultiPointSelect::boxTestsHoldForPoints() const {
    return std::ranges::all_of(m_children, &alPointSelect::boxTestsHoldForPoints);
}

bool MultiPointSelect::isBoundDefinitelyInside(const VqBox& box, const VoxelTreeRunTime* scan) const {
    constexpr int subtracting = 1;
    enum class State { Undecided, Inside, Outside } state = State::Undecided;
    for (const auto& child : m_children) {
        const bool decided = state != State::Undecided;
        if (!child->isBoundDefinitelyInside(box, scan)) {
            if (child->intersects(box))
                return false;
        } else if (child->isSelectionTye(adding) && (decided || child->getSelectionSource() == 0)) {
            state = State::Inside;
        } else if (child->isSelectionTye(subtracting) && decided) {
            state = State::Outside;
        }
    }
    return state == State::Inside;
}

bool MultiPointSelect::updateVolumes(VqEngineState* state) {
    if (!std::ranges::all_of(m_children, [&](const auto& child) { return child->updateVolumes(state); }))
        return false;
    gatherBounds();
    return true;
}

bool MultiPointSelect::followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem) {
    setCoordinateSystemChanged(true);
    const auto follows = [&](const auto& child) { return child->followCoordinateSystem(state, originalSystem); };
    if (!state || !wasMadeIn(originalSystem) || !std::ranges::all_of(m_children, follows))
        return false;
    gatherBounds();
    renameSystemAfterConversion(*state);
    return true;
}

bool MultiPointSelect::updateSelectionVolumesByOffset(const VqTransform& offset) {
    bool allPlaced = updateLimitBoxPlanesAndClipByOffset(offset);
    placeBounds();
    for (const auto& child : m_children)
        allPlaced = child->updateSelectionVolumesByOffset(offset) && allPlaced;
    return allPlaced;
}

MultiPointSelect* MultiPointSelect::copy() const {
    return new MultiPointSelect(*this);
}

std::wstring MultiPointSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Multi);
}

} // namespace Calvenor::Vistrane::Engine
