#pragma once

#include <vistrane/platform/api/generic_transformation.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {

/// The way from a scan's own coordinates to where its points are drawn: through its transform, and on into its
/// target coordinate system when it has one. It follows the scan, which must outlive it.
class VqScanTransformation : public VqGenericTransformation {
public:
    explicit VqScanTransformation(const VoxelTreeRunTime& scan) : m_scan(&scan) {}

    void transformPoint(const VqVector3T<double>& in, VqVector3T<double>& out) const override {
        out = in;
        transformPoints({&out, 1});
    }
    void transformPoints(std::span<VqVector3d> points) const override {
        const VqTransform toGlobal = m_scan->getTransform(); // A copy, which no point can alias.
        for (VqVector3d& point : points)
            point = toGlobal * point;
        m_scan->toTargetSystem(points);
    }

private:
    const VoxelTreeRunTime* m_scan;
};

} // namespace Calvenor::Vistrane::Engine
