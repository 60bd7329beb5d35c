#include <vistrane/edit/tools/multi_point_select.h>

#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tree_walks.h>
#include <vistrane/platform/memory/owned_tree.h>

#include <algorithm>
#include <iterator>
#include <ranges>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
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
    // Groups nest as deep as a host likes, and a group may go just when memory has run out.
    emptyWithoutMemory(
        *this, [](MultiPointSelect& group) -> OwnedTools& { return group.m_children; },
        [](const OwnedFilter<alPointSelect>& member) { return plainGroup(member.get()); });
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

/// Each walk keeps the groups that it stands in on a stack of its own, so that groups nested to any depth need no
/// recursion. A child of a kind derived from a group is asked through its own functions, as any other tool.
struct MultiPointSelect::Walks {
    /// Where the combination of one group's children stands, by the rule of `addedAndTakenAway`.
    struct Combination {
        const MultiPointSelect* group;
        std::size_t next = 0;
        FilterResult region = FilterResult::Outside;

        /// Combines the children until the last, and then gives null, or until one that still counts is a group that
        /// passes its own common test, which it gives; its answer then comes through `take`.
        template <class Passes, class Test>
        const MultiPointSelect* run(const Passes& passes, const Test& test) {
            const OwnedTools& children = group->m_children;
            while (next < children.size()) {
                const alPointSelect& child = *children[next++];
                const bool adding = child.isSelectionTye(alPointSelect::adding);
                if (!canChange(region, adding))
                    continue;
                const MultiPointSelect* nested = plainGroup(&child);
                if (nested && passes(*nested))
                    return nested;
                region = addedOrTakenAway(region, adding, nested ? FilterResult::Outside : test(child));
            }
            return nullptr;
        }

        void take(FilterResult answer) {
            region =
                addedOrTakenAway(region, group->m_children[next - 1]->isSelectionTye(alPointSelect::adding), answer);
        }
    };

    /// The answer of `top` for one box or point: `test(child)` asks a child of another kind, and `passes(group)` makes
    /// a nested group's own common test.
    template <class Passes, class Test>
    static FilterResult combine(const MultiPointSelect& top, const Passes& passes, const Test& test) {
        Combination outermost{&top};
        const MultiPointSelect* nested = outermost.run(passes, test);
        if (!nested)
            return outermost.region;

        InlineStack<Combination> groups;
        groups.push(outermost);
        groups.push({nested});
        for (;;) {
            if (const MultiPointSelect* deeper = groups.back().run(passes, test)) {
                groups.push({deeper});
                continue;
            }
            const FilterResult answer = groups.back().region;
            groups.pop();
            if (groups.empty())
                return answer;
            groups.back().take(answer);
        }
    }

    /// Goes through `top` and the groups nested in it, in the order of their children: `enter(group)` before a
    /// group's children, `leave(group)` after them, and `member(tool)` for each child of another kind. Each answers
    /// whether to go on; when one does not, the walk stops there and answers false.
    template <class Group, class Enter, class Member, class Leave>
    static bool walk(Group& top, const Enter& enter, const Member& member, const Leave& leave) {
        using Child = std::conditional_t<std::is_const_v<Group>, const alPointSelect, alPointSelect>;
        struct Place {
            Group* group;
            std::size_t next;
        };
        if (!enter(top))
            return false;
        InlineStack<Place> places;
        places.push({&top, 0});
        while (!places.empty()) {
            Place& place = places.back();
            if (place.next == place.group->m_children.size()) {
                Group& finished = *place.group;
                places.pop();
                if (!leave(finished))
                    return false;
                continue;
            }
            Child& child = *place.group->m_children[place.next++];
            if (Group* nested = plainGroup(&child)) {
                if (!enter(*nested))
                    return false;
                places.push({nested, 0});
            } else if (!member(child)) {
                return false;
            }
        }
        return true;
    }

    /// Whether some child of another kind, in `top` or a group nested in it, answers true, asked in order.
    template <class Asks>
    static bool anyMember(const MultiPointSelect& top, const Asks& asks) {
        const auto goOn = [](const MultiPointSelect&) { return true; };
        return !walk(
            top, goOn, [&](const alPointSelect& child) { return !asks(child); }, goOn);
    }

    /// `intersects(box)` of nested groups, for one `boundInside`. Without it a group would be walked again for each
    /// group that it stands in.
    using Meetings = std::unordered_map<const MultiPointSelect*, bool>;

    static bool meets(const MultiPointSelect& top, const VqBox& box, Meetings& known) {
        struct Place {
            const MultiPointSelect* group;
            std::size_t next;
        };
        if (const auto found = known.find(&top); found != known.end())
            return found->second;
        InlineStack<Place> places;
        places.push({&top, 0});
        while (!places.empty()) {
            Place& place = places.back();
            if (place.next == place.group->m_children.size()) {
                known.emplace(place.group, false);
                places.pop();
                continue;
            }
            const alPointSelect& child = *place.group->m_children[place.next++];
            const MultiPointSelect* nested = plainGroup(&child);
            const auto answered = nested ? known.find(nested) : known.end();
            if (nested && answered == known.end())
                places.push({nested, 0});
            else if (nested ? answered->second : child.intersects(box))
                return known[&top] = true;
        }
        return false;
    }

    /// Where the test of one group's children for `isBoundDefinitelyInside` stands.
    struct Inclusion {
        enum class State { Undecided, Inside, Outside };

        const MultiPointSelect* group;
        std::size_t next = 0;
        State state = State::Undecided;

        /// Takes whether the box lies inside `child`, the child before `next`; `meets` tells whether the box meets it.
        /// False when that makes the group's answer false.
        template <class Meets>
        bool take(const alPointSelect& child, bool inside, const Meets& meets) {
            constexpr int subtracting = 1;
            const bool decided = state != State::Undecided;
            if (!inside)
                return !meets();
            if (child.isSelectionTye(adding) && (decided || child.getSelectionSource() == 0))
                state = State::Inside;
            else if (child.isSelectionTye(subtracting) && decided)
                state = State::Outside;
            return true;
        }
    };

    static bool boundInside(const MultiPointSelect& top, const VqBox& box, const VoxelTreeRunTime* scan) {
        InlineStack<Inclusion> groups;
        Meetings known;
        groups.push({&top});
        for (;;) {
            Inclusion& current = groups.back();
            bool answer = false;
            if (current.next < current.group->m_children.size()) {
                const alPointSelect& child = *current.group->m_children[current.next++];
                if (const MultiPointSelect* nested = plainGroup(&child)) {
                    groups.push({nested});
                    continue;
                }
                if (current.take(child, child.isBoundDefinitelyInside(box, scan),
                                 [&] { return child.intersects(box); }))
                    continue;
            } else {
                answer = current.state == Inclusion::State::Inside;
            }
            // The current group is answered: hand its answer to the group that holds it.
            for (;;) {
                const MultiPointSelect& answered = *groups.back().group;
                groups.pop();
                if (groups.empty())
                    return answer;
                if (groups.back().take(answered, answer, [&] { return meets(answered, box, known); }))
                    break;
                answer = false;
            }
        }
    }
};

FilterResult MultiPointSelect::checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const {
    if (scan && !treeInTreeList(scan))
        return FilterResult::Outside;
    return Walks::combine(
        *this, [&](const MultiPointSelect& group) { return !scan || group.treeInTreeList(scan); },
        [&](const alPointSelect& child) { return child.checkScan(box, scan); });
}

FilterResult MultiPointSelect::checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const {
    if (!coversBlock(container))
        return FilterResult::Outside;
    return Walks::combine(
        *this, [&](const MultiPointSelect& group) { return group.coversBlock(container); },
        [&](const alPointSelect& child) { return child.checkVoxelContainer(box, container); });
}

FilterResult MultiPointSelect::checkPoint(const VqVector3d& point, const VoxelContainer* container,
                                          bool skipCommonChecks) const {
    if (!skipCommonChecks && !coversBlock(container))
        return FilterResult::Outside;
    return Walks::combine(
        *this, [&](const MultiPointSelect& group) { return group.coversBlock(container); },
        [&](const alPointSelect& child) { return child.checkPoint(point, container, false); });
}

std::vector<alTriangleSelectionVolume> MultiPointSelect::getTriangleSelectionVolume() const {
    std::vector<alTriangleSelectionVolume> volumes;
    std::vector<const alPointSelect*> pending = getAllSelections(); // The last child is taken first.
    while (!pending.empty()) {
        const alPointSelect* child = pending.back();
        pending.pop_back();
        if (const MultiPointSelect* group = plainGroup(child))
            std::ranges::move(group->getAllSelections(), std::back_inserter(pending));
        else
            std::ranges::move(child->getTriangleSelectionVolume(), std::back_inserter(volumes));
    }
    return volumes;
}

bool MultiPointSelect::intersects(const alPointSelect* other) const {
    return Walks::anyMember(*this, [&](const alPointSelect& child) { return child.intersects(other); });
}

bool MultiPointSelect::intersects(const VqBox& box) const {
    return Walks::anyMember(*this, [&](const alPointSelect& child) { return child.intersects(box); });
}

bool MultiPointSelect::pointInLimitBox(const VqVector3f& point) const {
    return Walks::anyMember(*this, [&](const alPointSelect& child) { return child.pointInLimitBox(point); });
}

bool MultiPointSelect::boxTestsHoldForPoints() const {
    return !Walks::anyMember(*this, [](const alPointSelect& child) { return !child.boxTestsHoldForPoints(); });
}

bool MultiPointSelect::isSaved() const {
    return !Walks::anyMember(*this, [](const alPointSelect& child) { return !child.isSaved(); });
}

bool MultiPointSelect::isBoundDefinitelyInside(const VqBox& box, const VoxelTreeRunTime* scan) const {
    return Walks::boundInside(*this, box, scan);
}

bool MultiPointSelect::updateVolumes(VqEngineState* state) {
    return Walks::walk(
        *this, [](MultiPointSelect&) { return true; }, [&](alPointSelect& child) { return child.updateVolumes(state); },
        [](MultiPointSelect& group) {
            group.gatherBounds();
            return true;
        });
}

bool MultiPointSelect::followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem) {
    return Walks::walk(
        *this,
        [&](MultiPointSelect& group) {
            group.setCoordinateSystemChanged(true);
            return state && group.wasMadeIn(originalSystem);
        },
        [&](alPointSelect& child) { return child.followCoordinateSystem(state, originalSystem); },
        [&](MultiPointSelect& group) {
            group.gatherBounds();
            group.renameSystemAfterConversion(*state);
            return true;
        });
}

bool MultiPointSelect::updateSelectionVolumesByOffset(const VqTransform& offset) {
    bool allPlaced = true;
    Walks::walk(
        *this,
        [&](MultiPointSelect& group) {
            allPlaced = group.updateLimitBoxPlanesAndClipByOffset(offset) && allPlaced;
            group.placeBounds();
            return true;
        },
        [&](alPointSelect& child) {
            allPlaced = child.updateSelectionVolumesByOffset(offset) && allPlaced;
            return true;
        },
        [](MultiPointSelect&) { return true; });
    return allPlaced;
}

MultiPointSelect* MultiPointSelect::copy() const {
    return new MultiPointSelect(*this);
}

std::wstring MultiPointSelect::getSelectionName() const {
    return getSelectionName(PointSelectName::Multi);
}

} // namespace Calvenor::Vistrane::Engine
