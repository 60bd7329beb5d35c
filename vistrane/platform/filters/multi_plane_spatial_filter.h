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
    void addPlane(XoGePlane const& plane);
    void addPlanes(VqBuffer<XoGePlane> const& planes);
    void clearPlanes();

    /// In the order in which they were added.
    VqBuffer<XoGePlane> const& getPlanes() const { return m_planes; }
    std::span<HalfSpace const> getHalfSpaces() const { return m_halfSpaces; }

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::MultiPlane; }

private:
    VqBuffer<XoGePlane> m_planes;
    std::vector<HalfSpace> m_halfSpaces;
};

} // namespace Calvenor::Vistrane::Data
