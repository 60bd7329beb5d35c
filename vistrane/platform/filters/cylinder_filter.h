#pragma once

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/cylinder.h>

#include <array>

namespace Calvenor::Vistrane::Data {

/// An endless cylinder, with its surface. A zero axis leaves the ball around the origin.
class VqCylinderSpatialFilter : public VqSpatialFilter {
public:
    explicit VqCylinderSpatialFilter(VqCylinder const& cylinder);

    /// An uneven scale makes the section an ellipse. The tests follow it; this is then the round cylinder with a
    /// section of the same area.
    VqCylinder const& getCylinder() const { return m_cylinder; }

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::Cylinder; }

private:
    VqVector3T<double> offsetFromAxis(VqVector3T<double> const& point) const;
    bool axisCrosses(VqBox const& box) const;

    VqCylinder m_cylinder;
    /// The rows of the map that takes a point, relative to the origin, to its offset from the axis of the cylinder
    /// as it was first given, and that cylinder's radius.
    std::array<VqVector3T<double>, 3> m_toSection;
    double m_sectionRadius;
};

} // namespace Calvenor::Vistrane::Data
