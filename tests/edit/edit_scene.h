#pragma once

#include <support/host.h>
#include <support/random.h>
#include <vistrane/edit/clip_node.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/edit/tools/multi_plane_select.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/edit/tools/unassigned_select.h>
#include <vistrane/voxel/voxel_container.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace edit_test {

using namespace Calvenor::Vistrane::Engine;
using Flag = OperationTreeNode::OperationFlag;
using Tool = std::unique_ptr<alPointSelect>;
using Kind = alPointSelect::PointSelectName;

inline constexpr Kind savedKinds[] = {Kind::Rectangle,  Kind::Lasso, Kind::Sphere, Kind::Plane,
                                      Kind::MultiPlane, Kind::Multi, Kind::Octree};
inline constexpr alPointSelectionManager::SelectionEffectOptions everything{true, true, true, true};

/// A loaded point, with the state that holds for it once its scan and block have had their say.
struct PointState {
    const VoxelContainer* block;
    VqVector3d position;
    int region;
    bool selected;
    bool clipped;
};

/// A host with short ways to make tools and to read point state.
class Scene : public support::Host {
public:
    /// A terrestrial scan and a turned LiDAR scan that overlap, in blocks of two metres. Nothing is loaded yet.
    void addTwoScans(std::size_t pointsEach = 600);
    /// Empty regions with the next values.
    void addRegions(int count);
    void useLayerCaches();
    void loadLevel(int level);

    PointRegionManager& regions() { return *editing().getPointRegionManager(); }
    alLayer& region(int value) { return *regions().getLayerByValue(value); }
    PointTempSelectionManger& temp() { return *editing().getPointTempSelectionManager(); }
    PointDeletionManager& deletion() { return *editing().getPointDeleteRegionManager(); }
    PointClipManager& clips() { return *editing().getPointClipManager(); }
    VoxelTreeRunTime& scan(int index) { return *project().getScanAt(index); }

    /// Lists every scan in the tool.
    template <class T>
    std::unique_ptr<T> onAllScans(std::unique_ptr<T> tool) {
        for (VoxelTreeRunTime* scan : project().getAllScans())
            tool->addTree(scan);
        return tool;
    }
    std::unique_ptr<MultiPlaneSelect> box(const VqBox& box);
    std::unique_ptr<MultiPlaneSelect> wholeProject() { return box(VqBox(project().getBoundingBox()).expand(1)); }
    /// The part of the project below that x.
    std::unique_ptr<MultiPlaneSelect> leftOf(double x) { return box(VqBox({-100, -100, -100}, {x, 100, 100})); }
    /// A tool of that kind, of about `radius` around `center`.
    Tool tool(Kind kind, const VqVector3d& center, double radius);
    Tool randomTool(support::Random& random);
    /// A clip node made of tools, each adding or removing by its selection type.
    PointClipNode clipNode(const std::vector<const alPointSelect*>& tools, bool clipOutside);
    /// A clip node that clips what lies in one volume.
    PointClipNode clipNodeHiding(const GeometryVolumeFilter& volume);
    VqTransform worldToGlobal() const;

    void commit(alPointSelect& tool, int target) { editing().addSelectionNode(&tool, Flag::Union, target, nullptr); }
    void undo(alPointSelect& tool, int target) { editing().removeSelectionNode(&tool, target, nullptr); }
    void apply(alPointSelectionManager::SelectionEffectOptions options = everything) {
        editing().applySelectionEffect(project(), nullptr, nullptr, options);
    }

    std::vector<PointState> points();
    /// One value for each loaded point.
    template <class Function>
    std::vector<int> each(Function function) {
        std::vector<int> values;
        for (const PointState& point : points())
            values.push_back(std::invoke(function, point));
        return values;
    }
    std::vector<int> heldBy(const EngineSpatialFilter& filter);
};

bool holds(const EngineSpatialFilter& filter, const PointState& point);
/// For each filter, whether it holds each of the points.
std::vector<std::vector<int>> heldByEach(const std::vector<const EngineSpatialFilter*>& filters,
                                         const std::vector<PointState>& points);
/// How many of the values differ; a different length counts as all.
std::size_t differences(const std::vector<int>& a, const std::vector<int>& b);
/// Whether some values are zero and some are not.
bool isMixed(const std::vector<int>& values);

} // namespace edit_test
