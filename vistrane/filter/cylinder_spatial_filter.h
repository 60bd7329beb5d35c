#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/platform/filters/cylinder_filter.h>

namespace Calvenor::Vistrane::Data {

struct CylinderGeometryFilterNode;

/// An endless cylinder, with its surface.
class CylinderSpatialFilter : public GeometryVolumeFilter {
public:
    /// `origin` and `axis` are three numbers each. The axis is normalised unless it is zero.
    CylinderSpatialFilter(double const* origin, double const* axis, double radius);
    CylinderSpatialFilter(float const* origin, float const* axis, double radius);
    explicit CylinderSpatialFilter(VqCylinderSpatialFilter const& cylinder) : m_cylinder(cylinder) {}

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    void onSave(Engine::CvqpGeometryVolumeFilter* element) const override;
    using GeometryVolumeFilter::onLoad;
    void onLoad(CylinderGeometryFilterNode const* record);

private:
    VqCylinderSpatialFilter m_cylinder;
};

} // namespace Calvenor::Vistrane::Data
