#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/platform/filters/spatial_filter.h>

namespace Calvenor::Vistrane::Engine {

/// Lets a library filter act as an engine filter.
class PointCloudSpatialFilter : public EngineSpatialFilter {
public:
    /// Keeps a clone of `filter`, which must not be null.
    explicit PointCloudSpatialFilter(VqSharedPtr<VqSpatialFilter> const& filter) : PointCloudSpatialFilter(*filter) {}
    explicit PointCloudSpatialFilter(VqSpatialFilter const& filter);

    FilterResult checkScan(VqBox const& box, VoxelTreeRunTime const* scan) const override;
    FilterResult checkVoxelContainer(VqBox const& box, VoxelContainer const* container) const override;
    FilterResult checkPoint(VqVector3T<double> const& point, VoxelContainer const* container,
                            bool skipCommonChecks) const override;
    /// The moved filter has an id of its own.
    EngineSpatialFilter* getTransformed(VqTransform const& transform) const override;
    EngineSpatialFilter* copy() const override;
    void free() override { delete this; }

    /// Runs in parallel and stores the library filter's answers as they are, `Intersects` included.
    void checkPointList(VqVector3T<double> const* points, unsigned int count, FilterResult* results,
                        VoxelContainer const* container) const override;
    /// True for a polygon, whose point test is costly enough to share out.
    bool isCheckPointListOptimized() const override { return m_prefersPointLists; }

private:
    VqSharedPtr<VqSpatialFilter> m_filter;
    bool m_prefersPointLists;
};

} // namespace Calvenor::Vistrane::Engine
