/*
 * Builds the scans, regions, tools and clip nodes of the edit tests and reads back the state of
 * the loaded points. A tool lists the scans present when it is made, so scans have to be added
 * first. Points are reported by scan, then by block, then in the order of the block, so two
 * readings match by index while the same blocks are loaded.
 */
#include <tests/edit/edit_scene.h>

#include <vistrane/filter/geometry_volume_factory.h>
#include <vistrane/voxel/raw_point_converter.h>

#include <algorithm>

namespace edit_test {
namespace {

/// A triangle on the ground, clockwise from above, swept downward.
alTriangleSelectionVolume prism(const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
    // The two scans lie between z 0 and about 2.2, so 20 either way takes in their full height.
    const VqVector3d up(0, 0, 20);
    return alTriangleSelectionVolume::fromCorners({a + up, b + up, c + up}, {a - up, b - up, c - up});
}

} // namespace

void Scene::addTwoScans(std::size_t pointsEach) {
    const VqBox bounds({0, 0, 0}, {8, 8, 2});
    addScan(support::randomPoints(pointsEach, bounds, 1), {.blockSize = 2.048});
    addScan(support::randomPoints(pointsEach, bounds, 2),
            {.lidar = true, .blockSize = 2.048, .translation = {3, -1, 0.2}, .rotation = {0, 0, 20}});
}

void Scene::addRegions(int count) {
    for (int i = 0; i < count; ++i) {
        // The raw pointer goes to the region manager and is not deleted here. The count is read
        // anew in each round, so three rounds from empty give the values 1, 2 and 3.
        auto* region = new alLayer;
        region->setLayerIndex(regions().getNumUserRegions() + 1);
        regions().addLayer(region);
    }
}

void Scene::useLayerCaches() {
    for (VoxelTreeRunTime* scan : project().getAllScans())
        scan->initializeVoxelLayerCache(VqUUID());
}

void Scene::loadLevel(int level) {
    for (VoxelTreeRunTime* scan : project().getAllScans())
        for (VoxelContainer* block : scan->getVoxelContainerList())
            ASSERT_TRUE(block->loadLevel(level, nullptr, true));
}

std::unique_ptr<MultiPlaneSelect> Scene::box(const VqBox& box) {
    return onAllScans(std::make_unique<MultiPlaneSelect>(this, 0, VqOrientedBoundingBox(box)));
}

Tool Scene::tool(Kind kind, const VqVector3d& center, double radius) {
    const auto at = [&](double x, double y) { return center + VqVector3d(x, y, 0) * radius; };
    switch (kind) {
    case Kind::Rectangle: {
        auto tool = onAllScans(std::make_unique<alRectanglePointSelect>(this));
        tool->setRectangleVolumes({prism(at(-1, -1), at(-1, 1), at(1, 1)), prism(at(-1, -1), at(1, 1), at(1, -1))});
        return tool;
    }
    // Three quarters of a diamond around the center; the one toward -x and -y is left out, which
    // makes the outline concave.
    case Kind::Lasso: {
        auto tool = onAllScans(std::make_unique<alLassoPointSelect>(this));
        tool->setVolumes({prism(at(0, 0), at(-1, 0), at(0, 1)), prism(at(0, 0), at(0, 1), at(1, 0)),
                          prism(at(0, 0), at(1, 0), at(0, -1))});
        return tool;
    }
    case Kind::Sphere:
        return onAllScans(std::make_unique<alSphereSelect>(
            this, 0, std::vector<alSphereSelectionVolume>{{center, radius}, {at(1, 0), radius / 2}}));
    case Kind::Plane: {
        // The third point is a radius higher but just a tenth of that aside, so the plane stands
        // nearly upright.
        const VqVector3d through[] = {center, at(1, 0.3 * radius), at(0.1, 0) + VqVector3d(0, 0, radius)};
        return onAllScans(std::make_unique<alPlaneSelect>(this, 0, through, radius / 2));
    }
    case Kind::MultiPlane:
        return box(VqBox(center, radius));
    case Kind::Multi: {
        // Both parts are destroyed when this case returns, so the composite may not refer to them
        // later. Selection type 1 makes the sphere cut from the rectangle. The scans are listed in
        // the parts, not in the composite.
        const Tool outer = tool(Kind::Rectangle, center, radius);
        const Tool hole = tool(Kind::Sphere, center, radius / 2);
        hole->setSelectionType(1);
        return std::make_unique<MultiPointSelect>(this, 0, std::vector{outer.get(), hole.get()});
    }
    case Kind::Octree: {
        // The edge of the cube is halved at each level. With radius 3 the cube is 6 wide, cells of
        // level 1 are 3 wide and the one of level 2 is 1.5.
        VqOctreeStructureVec::Builder cells(center - VqVector3d(1, 1, 0.5) * radius, 2 * radius, 2);
        cells.addCell(at(-0.5, -0.5), 1);
        cells.addCell(at(0.5, 0.5), 1);
        cells.addCell(at(0.2, -0.2), 2);
        auto tool = onAllScans(std::make_unique<OctreeSelect>(this, 0));
        tool->setFilter(cells.build());
        return tool;
    }
    default:
        return std::make_unique<UnassignedPointSelect>(this);
    }
}

Tool Scene::randomTool(support::Random& random) {
    // The upper bound is included: the seven kinds have the numbers 0 to 6, and 7 stands for the
    // whole project.
    const int choice = random.integer(0, std::ssize(savedKinds));
    if (choice == std::ssize(savedKinds))
        return wholeProject();
    // Drawn in a statement of its own, because the order in which arguments are evaluated is not
    // fixed and the same seed has to give the same tool.
    const VqVector3d center = random.pointIn(project().getBoundingBox());
    Tool made = tool(savedKinds[choice], center, random.real(1, 5));
    if (savedKinds[choice] != Kind::Multi && random.integer(0, 4) == 0)
        made->removeTree(&scan(0));
    return made;
}

PointClipNode Scene::clipNode(const std::vector<const alPointSelect*>& tools, bool clipOutside) {
    std::vector<VqSharedPtr<GeometryVolumeFilter>> volumes;
    std::vector<VqSharedPtr<MultiPlaneFilter>> limits;
    for (const alPointSelect* tool : tools) {
        GeometryVolumeFilter* volume = nullptr;
        GeometryVolumeFilterFactory::generateGeoVolFilter(*tool, GeoVolumeType(tool->getSelectionType()), volume);
        // Volumes and limits are filled in step, so that one index names the pair of one tool. The
        // shared pointer takes over the volume made by the factory, and the limits are copied, so
        // the node can outlive the tool.
        volumes.emplace_back(volume);
        limits.push_back(makeShared<MultiPlaneFilter>(*tool->getLimitBoxeFilter()));
    }
    const auto& scans = project().getAllScans();
    return {volumes, limits, clipOutside, scans.data(), scans.size(), worldToGlobal()};
}

PointClipNode Scene::clipNodeHiding(const GeometryVolumeFilter& volume) {
    const auto limits = makeShared<MultiPlaneFilter>(*wholeProject()->getLimitBoxeFilter());
    return {{volume.cloneVolume()}, {limits}, false, nullptr, 0, worldToGlobal()};
}

VqTransform Scene::worldToGlobal() const {
    return getToGlobalFromWorldTransform() * VqTransform::translation(-getGeoReference());
}

std::vector<PointState> Scene::points() {
    std::vector<PointState> states;
    for (const VoxelTreeRunTime* scan : project().getAllScans()) {
        for (const VoxelContainer* block : scan->getVoxelContainerList()) {
            block->visitPoints([&](auto points) {
                for (const auto& point : points) {
                    // A valid flag on the scan overrides block and point, and a valid one on the
                    // block overrides the point. If the scan says not selected, a point's own flag
                    // counts for nothing.
                    const bool selected = scan->isInTempSelectionFlagValid()    ? scan->getIsInTempSelection()
                                          : block->isInTempSelectionFlagValid() ? block->getIsInTempSelection()
                                                                                : point.getInTempSelection();
                    // Clipping adds up instead: one flag on any of the three is enough.
                    const bool clipped = scan->isClipFlag(ClipFlag::Clipped) || block->isClipFlag(ClipFlag::Clipped) ||
                                         point.isClipped();
                    states.push_back({block, VoxelTreeRawPointConverter::rawPointToWorldCoord(block, point),
                                      point.getInheritRegionIndex(block), selected, clipped});
                }
            });
        }
    }
    return states;
}

std::vector<int> Scene::heldBy(const EngineSpatialFilter& filter) {
    return each([&](const PointState& point) { return holds(filter, point); });
}

bool holds(const EngineSpatialFilter& filter, const PointState& point) {
    return filter.checkPoint(point.position, point.block, false) != FilterResult::Outside;
}

std::vector<std::vector<int>> heldByEach(const std::vector<const EngineSpatialFilter*>& filters,
                                         const std::vector<PointState>& points) {
    std::vector<std::vector<int>> all;
    for (const EngineSpatialFilter* filter : filters) {
        // The reference stays good while the row is filled, because the outer list grows again
        // only with the next filter.
        std::vector<int>& held = all.emplace_back();
        for (const PointState& point : points)
            held.push_back(holds(*filter, point));
    }
    return all;
}

std::size_t differences(const std::vector<int>& a, const std::vector<int>& b) {
    // Lengths 3 and 0 give 3, so an empty reading cannot pass as equal to a filled one.
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

bool isMixed(const std::vector<int>& values) {
    const auto zeros = std::ranges::count(values, 0);
    return zeros > 0 && zeros < std::ssize(values);
}

} // namespace edit_test
