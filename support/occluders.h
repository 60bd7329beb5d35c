#pragma once

// Culling by occluders needs two things that the engine never makes by itself.
//
//     auto& target = support::giveTarget(host.project(), std::make_unique<OccluderTargetOGLImp>(&host));
//     support::giveOccluder(host.project(), 0, support::cellWalls(scan, 3), 3);
//     host.cull();

#include <vistrane/project/occluder.h>
#include <vistrane/project/occluder_target.h>
#include <vistrane/project/point_cloud_project.h>

#include <memory>

namespace support {

using namespace Calvenor::Vistrane::Engine;

/// Reaches what a project shows only to derived classes, in a project that is not one.
struct ProjectInsides : PointCloudProject {
    using PointCloudProject::getIntersectionContainers;

    static IOccluderTarget*& target(PointCloudProject& project) { return project.*&ProjectInsides::m_occluderTarget; }
    static const auto& statistics(const PointCloudProject& project) {
        return project.*&ProjectInsides::m_neighbourStatistics;
    }
};

/// Makes a project without a target cull by occluders. It owns the target from now on.
template <class Target>
Target& giveTarget(PointCloudProject& project, std::unique_ptr<Target> target) {
    ProjectInsides::target(project) = target.get();
    project.setCullMethod(PointCloudProject::POINTCLOUD_CULL_METHOD::Occluders);
    return *target.release();
}

/// For each of the first `blockCount` blocks, a square on the low x side of its cell, packed into an atlas.
/// The walls are solid, except that of block `openBlock`, which is all holes.
VoxelOccluder cellWalls(const VoxelTreeRunTime& scan, int blockCount, int openBlock = -1);

/// Lets the occluder stand for the first `blockCount` blocks of a scan. The project's target, if any, gets its texture.
void giveOccluder(PointCloudProject& project, int scanIndex, const VoxelOccluder& occluder, int blockCount);

} // namespace support
