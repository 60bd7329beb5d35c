#pragma once

#include <vistrane/filter/geometry_volume_filter.h>

namespace Calvenor::Vistrane::Data {

/// A ball, with its surface.
class SphereSpatialFilter : public GeometryVolumeFilter {
public:
    SphereSpatialFilter(VqVector3T<double> const& center, double radius) : m_center(center), m_radius(radius) {}
    SphereSpatialFilter(double const* center, double radius);
    SphereSpatialFilter(float const* center, double radius);

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    /// Moves the centre. The radius does not follow a change of scale.
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    virtual double getRadius() const { return m_radius; }
    virtual void setRadius(double radius) { m_radius = radius; }
    virtual VqVector3T<double> getCenter() const { return m_center; }
    virtual void setCenter(VqVector3T<double> const& center) { m_center = center; }

private:
    VqVector3T<double> m_center;
    double m_radius;
};

} // namespace Calvenor::Vistrane::Data
