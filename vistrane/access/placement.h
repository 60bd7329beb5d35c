#pragma once

// How a stored position and a stored normal become what the host receives.

#include <vistrane/platform/math/normals.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

namespace Calvenor::Vistrane::Engine {

/// Stands in for the normals of a scan that has none.
inline constexpr VqVector3d upwardNormal{0, 0, 1};

/// Carries the points of one block into the frame that its scan's transform leads to.
class BlockPlacement {
public:
    BlockPlacement(const VqVector3d& cellMinimum, const VqTransform& transform)
        : m_cellMinimum(cellMinimum), m_transform(transform) {}
    explicit BlockPlacement(const VoxelContainer& block)
        : BlockPlacement(block.getSVOBound().getMin(), block.getTree()->getTransform()) {}

    /// Of a stored record or of a loaded point.
    template <class Record>
    VqVector3d position(const Record& record) const {
        return m_transform * RawPointConverter::rawPointToScanCoord(m_cellMinimum, record);
    }
    /// Turned with the scan, and of unit length whatever its scale.
    VqVector3d normal(const VoxelLeafNode& record) const { return turned(record.getNormal()); }
    template <LoadedPoint Point>
    VqVector3d normal(const Point& point) const {
        return turned(point.getNormalIndex());
    }

private:
    VqVector3d turned(int normalIndex) const {
        return m_transform.rotateOnly(VqVector3d(NormalUtils::normalForIndex(normalIndex))).normalized();
    }

    VqVector3d m_cellMinimum;
    VqTransform m_transform;
};

} // namespace Calvenor::Vistrane::Engine
