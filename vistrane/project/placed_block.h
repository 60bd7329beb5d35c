#pragma once

// For the project's own loops over points.

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <mutex>
#include <span>

namespace Calvenor::Vistrane::Engine {

/// A loop over points is not split into pieces smaller than this.
inline constexpr std::size_t pointsPerTask = 16'384;

/// Holds a block's buffer mutex, and what a loop needs to know of the block and its scan, looked up once.
class PlacedBlock {
public:
    explicit PlacedBlock(const VoxelContainer& block)
        : m_block(block), m_lock(block.getBufferMutex()), m_cellMinimum(block.getSVOBound().getMin()),
          m_toGlobal(block.getTree()->getTransform()), m_inheritedRegion(block.inheritedRegion()),
          m_scanFilters(block.getTree()->getSpatialFilters()) {}

    /// Calls `visitor` with a span of the first `count` points, or of as many as are loaded.
    template <class Visitor>
    decltype(auto) visitFirst(std::size_t count, Visitor&& visitor) const {
        return m_block.visitPoints([&](auto points) { return visitor(points.first(std::min(count, points.size()))); });
    }

    VqVector3d scanPosition(const LoadedPoint auto& point) const {
        return RawPointConverter::rawPointToScanCoord(m_cellMinimum, point);
    }
    VqVector3d globalPosition(const LoadedPoint auto& point) const { return m_toGlobal * scanPosition(point); }
    /// Turned with the scan, and of unit length whatever its scale.
    VqVector3d globalNormal(const LoadedPoint auto& point) const {
        return m_toGlobal.rotateOnly(VqVector3d(point.getNormal())).normalized();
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
    VqVector3d m_cellMinimum;
    VqTransform m_toGlobal;
    std::optional<std::uint8_t> m_inheritedRegion;
    std::span<const VqSharedPtr<VqSpatialFilter>> m_scanFilters;
};

} // namespace Calvenor::Vistrane::Engine
