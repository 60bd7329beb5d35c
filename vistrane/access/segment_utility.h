#pragma once

#include <vistrane/access/option_types.h>
#include <vistrane/platform/api/point_cloud_data.h>
#include <vistrane/voxel/require_type.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelTreeRunTime;

struct PointSetResult {
    VqBuffer<VqVector3d> points;
    VqBuffer<VqVector3d> normals; ///< Filled only when they are asked for.
};

/// Fetches the points of one segment straight from a scan's file, in block and record order and carried through the
/// scan's transform. Of the attributes, only normals can be asked for. Like the data factory, these know nothing of
/// deleted, clipped or hidden points.
///
/// A null scan or a file that cannot be read gives false, or no points, and leaves `out` alone. A `PointSetResult` is
/// appended to.
class SegmentUtility {
public:
    /// Every point of the segment.
    static std::vector<VqVector3d> getSegmentFromId(const VoxelTreeRunTime* scan, int segmentId);

    /// Every point for `FROM_DISK`; for the other two sources, the levels that are loaded. The normals are as stored,
    /// not turned with the scan. A segment without a record has no points.
    static bool getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, const PointSourceType& source,
                                   RequireType require, PointSetResult& out);

    /// The points up to the level that `calculateDesiredLOD` gives for `amount`, always from the file, with unit
    /// normals that are turned with the scan. False when the segment has no record or touches no block.
    static bool getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, int amount, RequireType require,
                                   PointSetResult& out);
    static bool getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, PointSourceType source, int amount,
                                   RequireType require, PointSetResult& out);

    /// The same points if they are fewer than `amount`; else that many draws from them, which may repeat a point and
    /// are the same on every call. `out` receives a new object for `PointCloudDataFactory::destroyPointCloudData`;
    /// what it pointed to before stays the caller's. False when the segment has no record.
    static bool getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, int amount, RequireType require,
                                   VqIPointCloudData*& out);

    /// Appends the indices of the blocks that the segment's box touches, ascending. False when it has no record.
    static bool calculateIntersectedVoxels(const VoxelTreeRunTime* scan, int segmentId, std::vector<int>& blocks);
    /// The first level at which the blocks hold more than twice `amount`, or else 31; 0 for an empty list.
    static int calculateDesiredLOD(const VoxelTreeRunTime* scan, const std::vector<int>& blocks, int amount);
};

} // namespace Calvenor::Vistrane::Engine
