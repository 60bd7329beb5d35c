#pragma once

#include <vistrane/platform/filters/half_space.h>
#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/memory/buffer.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Data {

/// The points on or behind every plane of a list: normals point out. Without planes it holds all of space.
class VqMultiPlaneSpatialFilter : public VqSpatialFilter {
public:
    void addPlane(const XoGePlane& plane);
    void addPlanes(const VqBuffer<XoGePlane>& planes);
    void clearPlanes();

    /// In the order in which they were added.
    const VqBuffer<XoGePlane>& getPlanes() const { return m_planes; }
    std::span<const HalfSpace> getHalfSpaces() const { return m_halfSpaces; }

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::MultiPlane; }

private:
    VqBuffer<XoGePlane> m_planes;
    std::vector<HalfSpace> m_halfSpaces;
};

} // namespace Calvenor::Vistrane::Data
