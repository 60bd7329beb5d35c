#pragma once

#include <vistrane/access/point_cloud_data.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/voxel/point_records.h>
#include <vistrane/voxel/require_type.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

class VoxelTreeRunTime;

/// A batch of a walk over one scan (`VoxelTreeRunTime::getPointDataTraversal`).
///
/// An attribute that was asked for but that the scan lacks answers `None` and is filled all the same, with normal
/// (0, 0, 1), colour and intensity 0, or segment 65535. Terrestrial points get no LiDAR class until their batch is
/// combined with another. Primitive classes and time stamps are never delivered.
class PointCloudTraversalData : public DataHandleBase {
public:
    /// Without a scan, the points count as having whatever is asked for, except time stamps.
    PointCloudTraversalData(const VoxelTreeRunTime* scan, RequireType require);

    /// `blockMin` is the minimum of the point's cell and `transform` that of its scan. A null point is ignored.
    void appendTerrestialPoint(const VoxelTerrestialPoint* point, const VqVector3d& blockMin,
                               const VqTransform& transform, unsigned short segmentId);
    void appendLidarPoint(const VoxelLidarPoint* point, const VqVector3d& blockMin, const VqTransform& transform);

    /// Drops the points and keeps the answers.
    void reset();
    void reserve(std::uint64_t count);

    /// Appends `other`, which may be null. Afterwards each attribute that this batch delivers has an entry for every
    /// point, and an answer on which the two differed is `Some`. Out of memory, it throws and adds nothing.
    void combineTraversalData(const PointCloudTraversalData* other);

private:
    template <LoadedPoint Point>
    void appendPoint(const Point& point, const VqVector3d& blockMin, const VqTransform& transform,
                     unsigned short segmentId);
    /// Calls `visit(buffer member, stand-in value)` for the points and for each attribute that is delivered.
    template <class Visit>
    void forEachBuffer(Visit visit) const;

    RequireType m_require;
};

} // namespace Calvenor::Vistrane::Engine
