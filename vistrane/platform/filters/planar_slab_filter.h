#pragma once

#include <vistrane/platform/filters/half_space.h>
#include <vistrane/platform/filters/spatial_filter.h>

namespace Calvenor::Vistrane::Data {

/// The points that are closer to a plane than half the thickness.
class VqPlanarSlabSpatialFilter : public VqSpatialFilter {
public:
    VqPlanarSlabSpatialFilter(XoGePlane const& middle, double thickness);

    XoGePlane const& getPlane() const { return m_plane; }
    /// The full width, from face to face.
    double getThickness() const { return m_thickness; }

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::PlanarSlab; }

private:
    XoGePlane m_plane;
    HalfSpace m_middle;
    double m_thickness;
};

} // namespace Calvenor::Vistrane::Data
