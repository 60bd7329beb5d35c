#pragma once

#include <vistrane/platform/filters/half_space.h>
#include <vistrane/platform/filters/spatial_filter.h>

namespace Calvenor::Vistrane::Data {

/// The points that are closer to a plane than half the thickness.
class VqPlanarSlabSpatialFilter : public VqSpatialFilter {
public:
    VqPlanarSlabSpatialFilter(const XoGePlane& middle, double thickness);

    const XoGePlane& getPlane() const { return m_plane; }
    /// The full width, from face to face.
    double getThickness() const { return m_thickness; }

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::PlanarSlab; }

private:
    XoGePlane m_plane;
    HalfSpace m_middle;
    double m_thickness;
};

} // namespace Calvenor::Vistrane::Data
