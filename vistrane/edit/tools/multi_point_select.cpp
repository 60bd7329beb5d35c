#include <vistrane/edit/tools/multi_point_select.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/tools/plane_select.h>

#include <algorithm>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// A child that is a group of this very kind, whose children the walks below take over; a kind derived from it keeps
/// its own ways.
template <class Tool>
auto* plainGroup(Tool* tool) {
    using Group = std::conditional_t<std::is_const_v<Tool>, const MultiPointSelect, MultiPointSelect>;
    return tool && typeid(*tool) == typeid(MultiPointSelect) ? static_cast<Group*>(tool) : nullptr;
}

} // namespace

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

MultiPointSelect::MultiPointSelect(VqEngineState* state, int selectionType, OwnedTools tools)
    : alPointSelect(state, selectionType) {
    adoptSelectionList(std::move(tools));
}

MultiPointSelect::MultiPointSelect(const MultiPointSelect& other, WithoutChildren) : alPointSelect(other) {}

MultiPointSelect::MultiPointSelect(const MultiPointSelect& other) : alPointSelect(other) {
    std::vector<std::pair<const MultiPointSelect*, MultiPointSelect*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        target->m_children.reserve(source->m_children.size());
        for (const auto& child : source->m_children) {
            if (const MultiPointSelect* group = plainGroup(child.get())) {
                auto* shell = new MultiPointSelect(*group, WithoutChildren{});
                target->m_children.emplace_back(shell);
                pending.emplace_back(group, shell);
            } else {
                target->m_children.emplace_back(child->copy());
            }
        }
    }
}

MultiPointSelect::~MultiPointSelect() {
    // Empties each nested group before it goes, so that no destructor finds a group to recurse into.
    OwnedTools pending = std::move(m_children);
    while (!pending.empty()) {
        OwnedFilter<alPointSelect> child = std::move(pending.back());
        pending.pop_back();
        if (MultiPointSelect* group = plainGroup(child.get())) {
            std::ranges::move(group->m_children, std::back_inserter(pending));
            group->m_children.clear();
        }
    }
}

MultiPointSelect& MultiPointSelect::operator=(const MultiPointSelect& other) {
    MultiPointSelect source(other); // `other` may be this tool or one of its children.
    alPointSelect::operator=(source);
    m_children = std::move(source.m_children);
    return *this;
}

void MultiPointSelect::setSelectionList(std::span<const alPointSelect* const> tools) {
    OwnedTools copies;
    for (const alPointSelect* tool : tools)
        if (tool)
            copies.emplace_back(tool->copy());
    adoptSelectionList(std::move(copies));
}

void MultiPointSelect::adoptSelectionList(OwnedTools tools) {
    for (auto& tool : tools) {
        if (!tool)
            continue;
        for (const alPointEditCloudSave& entry : tool->getAllPointCloudEditTrees())
            addTreeEntry(entry);
        m_children.push_back(std::move(tool));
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
    std::vector<const MultiPointSelect*> pending{this};
    while (!pending.empty()) {
        const MultiPointSelect* group = pending.back();
        pending.pop_back();
        for (const auto& child : group->m_children) {
            if (MultiPointSelect* nested = plainGroup(child.get())) {
                nested->alPointSelect::setLayerIndex(index);
                pending.push_back(nested);
            } else {
                child->setLayerIndex(index);
            }
        }
    }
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
