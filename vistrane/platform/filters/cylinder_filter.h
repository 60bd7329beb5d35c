#pragma once

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/cylinder.h>

namespace Calvenor::Vistrane::Data {

/// An endless cylinder, with its surface. A zero axis leaves the ball around the origin.
class VqCylinderSpatialFilter : public VqSpatialFilter {
public:
    explicit VqCylinderSpatialFilter(const VqCylinder& cylinder);

    /// An uneven scale makes the section an ellipse. The tests follow it; this is then the round cylinder with a
    /// section of the same area.
    const VqCylinder& getCylinder() const { return m_cylinder; }

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::Cylinder; }

private:
    VqVector3d offsetFromAxis(const VqVector3d& point) const;
    bool axisCrosses(const VqBox& box) const;

    VqCylinder m_cylinder;
    /// The map that takes a point, relative to the origin, to its offset from the axis of the cylinder
    /// as it was first given, and that cylinder's radius.
    VqRotationMatrix m_toSection;
    double m_sectionRadius;
};

} // namespace Calvenor::Vistrane::Data
