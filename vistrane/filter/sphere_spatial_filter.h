#pragma once

#include <vistrane/filter/geometry_volume_filter.h>

namespace Calvenor::Vistrane::Data {

inline bool sphereContains(const VqVector3d& center, double radius, const VqVector3d& point) {
    return (point - center).lengthSquared() <= radius * radius;
}

/// A box is outside only when it misses the sphere's bounding box.
FilterResult classifyBoxAgainstSphere(const VqVector3d& center, double radius, const VqBox& box);

/// A ball, with its surface.
class SphereSpatialFilter : public GeometryVolumeFilter {
public:
    SphereSpatialFilter(const VqVector3d& center, double radius) : m_center(center), m_radius(radius) {}
    SphereSpatialFilter(const double* center, double radius);
    SphereSpatialFilter(const float* center, double radius);

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    /// Moves the centre. The radius follows only an even scale that is within a thousandth of 1, by its square root.
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    virtual double getRadius() const { return m_radius; }
    virtual void setRadius(double radius) { m_radius = radius; }
    virtual VqVector3d getCenter() const { return m_center; }
    virtual void setCenter(const VqVector3d& center) { m_center = center; }

private:
    VqVector3d m_center;
    double m_radius;
};

} // namespace Calvenor::Vistrane::Data
