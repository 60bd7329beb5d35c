#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/platform/filters/spatial_filter.h>

namespace Calvenor::Vistrane::Engine {

/// Lets a library filter act as an engine filter.
class PointCloudSpatialFilter : public EngineSpatialFilter {
public:
    /// Keeps a clone of `filter`, which must not be null.
    explicit PointCloudSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter) : PointCloudSpatialFilter(*filter) {}
    explicit PointCloudSpatialFilter(const VqSpatialFilter& filter);

    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    /// The moved filter has an id of its own.
    EngineSpatialFilter* getTransformed(const VqTransform& transform) const override;
    EngineSpatialFilter* copy() const override;
    void free() override { delete this; }

    /// Runs in parallel and stores the library filter's answers as they are, `Intersects` included.
    void checkPointList(const VqVector3d* points, unsigned int count, FilterResult* results,
                        const VoxelContainer* container) const override;
    /// True for a polygon, whose point test is costly enough to share out.
    bool isCheckPointListOptimized() const override { return m_prefersPointLists; }

private:
    VqSharedPtr<VqSpatialFilter> m_filter;
    bool m_prefersPointLists;
};

} // namespace Calvenor::Vistrane::Engine
