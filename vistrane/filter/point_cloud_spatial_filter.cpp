/*
 * Adapts a library filter to the engine's interface by forwarding each test to a private clone.
 * The scan and container arguments are ignored, so the answers depend on geometry alone. Moving
 * and copying build a new adapter around another clone.
 */
#include <vistrane/filter/point_cloud_spatial_filter.h>

#include <vistrane/platform/threads/parallel.h>

namespace Calvenor::Vistrane::Engine {

PointCloudSpatialFilter::PointCloudSpatialFilter(const VqSpatialFilter& filter)
    : m_filter(filter.clone()), m_prefersPointLists(filter.getType() == FilterType::Polygon) {}

FilterResult PointCloudSpatialFilter::checkScan(const VqBox& box, const VoxelTreeRunTime*) const {
    return m_filter->checkBox(box);
}

FilterResult PointCloudSpatialFilter::checkVoxelContainer(const VqBox& box, const VoxelContainer*) const {
    return m_filter->checkBox(box);
}

FilterResult PointCloudSpatialFilter::checkPoint(const VqVector3d& point, const VoxelContainer*, bool) const {
    // A single point is reported as in or out, so Intersects counts as Inside here, unlike in
    // checkPointList.
    return insideIf(m_filter->checkPoint(point) != FilterResult::Outside);
}

EngineSpatialFilter* PointCloudSpatialFilter::getTransformed(const VqTransform& transform) const {
    // The constructor clones the filter again, so the transform below does not move this one. The
    // smart pointer frees the new adapter if the transform throws.
    auto moved = std::make_unique<PointCloudSpatialFilter>(*m_filter);
    moved->m_filter->transformBy(transform);
    return moved.release();
}

EngineSpatialFilter* PointCloudSpatialFilter::copy() const {
    auto* copied = new PointCloudSpatialFilter(*m_filter);
    // The constructor takes only the library filter, so the id has to be carried over by hand.
    copied->setId(getId());
    return copied;
}

void PointCloudSpatialFilter::checkPointList(const VqVector3d* points, unsigned int count, FilterResult* results,
                                             const VoxelContainer*) const {
    constexpr std::size_t pointsPerTask = 1024;
    parallelFor(count, pointsPerTask, [&](std::size_t begin, std::size_t end) {
        // Each task writes only the results of its own index range, so no lock is needed. The
        // results array must have room for count entries.
        for (std::size_t i = begin; i < end; ++i)
            results[i] = m_filter->checkPoint(points[i]);
    });
}

} // namespace Calvenor::Vistrane::Engine
