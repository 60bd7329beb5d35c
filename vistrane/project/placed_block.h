#pragma once

// For loops over a block's points, in the project and in the queries that build on it.

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/normals.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <mutex>
#include <span>

namespace Calvenor::Vistrane::Engine {

/// A loop over points is not split into pieces smaller than this.
inline constexpr std::size_t pointsPerTask = 16'384;

/// Carries the points of one block into the frame that its scan's transform leads to, the global frame for a scan
/// of the project. Takes no lock and keeps no reference to the block.
class BlockPlacement {
public:
    BlockPlacement(const VqVector3d& cellMinimum, const VqTransform& transform)
        : m_cellMinimum(cellMinimum), m_transform(transform) {}
    explicit BlockPlacement(const VoxelContainer& block)
        : BlockPlacement(block.getSVOBound().getMin(), block.getTree()->getTransform()) {}

    /// Of a stored record or of a loaded point, in the scan's own frame.
    template <class Record>
    VqVector3d scanPosition(const Record& record) const {
        return RawPointConverter::rawPointToScanCoord(m_cellMinimum, record);
    }
    /// Of a stored record or of a loaded point.
    template <class Record>
    VqVector3d position(const Record& record) const {
        return m_transform * scanPosition(record);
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

/// Holds a block's buffer mutex, and what a loop needs to know of the block and its scan, looked up once.
class PlacedBlock : public BlockPlacement {
public:
    explicit PlacedBlock(const VoxelContainer& block)
        : BlockPlacement(block), m_block(block), m_lock(block.getBufferMutex()),
          m_inheritedRegion(block.inheritedRegion()), m_scanFilters(block.getTree()->getSpatialFilters()) {}

    /// Calls `visitor` with a span of the first `count` points, or of as many as are loaded.
    template <class Visitor>
    decltype(auto) visitFirst(std::size_t count, Visitor&& visitor) const {
        return m_block.visitPoints([&](auto points) { return visitor(points.first(std::min(count, points.size()))); });
    }

    std::uint8_t region(const LoadedPoint auto& point) const {
        return m_inheritedRegion.value_or(point.getLayerInfo());
    }

    bool isShown(const LoadedPoint auto& point, const RegionVisibility& regions) const {
        return !point.isFiltered() && !point.isClipped() && regions.isShown(region(point));
    }

    /// Needs no lock: only the host's thread changes a scan's filters, and it is waiting for this loop.
    bool passesScanFilters(const LoadedPoint auto& point) const {
        return std::ranges::none_of(m_scanFilters, [&](const VqSharedPtr<VqSpatialFilter>& filter) {
            return filter->checkPoint(scanPosition(point)) == FilterResult::Outside;
        });
    }

private:
    const VoxelContainer& m_block;
    std::scoped_lock<VqMutex> m_lock;
    std::optional<std::uint8_t> m_inheritedRegion;
    std::span<const VqSharedPtr<VqSpatialFilter>> m_scanFilters;
};

} // namespace Calvenor::Vistrane::Engine
