#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/platform/filters/cylinder_filter.h>

namespace Calvenor::Vistrane::Data {

struct CylinderGeometryFilterNode;

/// An endless cylinder, with its surface.
class CylinderSpatialFilter : public GeometryVolumeFilter {
public:
    /// `origin` and `axis` are three numbers each. The axis is normalised unless it is zero.
    CylinderSpatialFilter(const double* origin, const double* axis, double radius);
    CylinderSpatialFilter(const float* origin, const float* axis, double radius);
    explicit CylinderSpatialFilter(const VqCylinderSpatialFilter& cylinder) : m_cylinder(cylinder) {}

    /// After an uneven scale the tests follow an elliptic section. This, the saved form and the host's form are then
    /// the round cylinder with a section of the same area.
    const VqCylinder& getCylinder() const { return m_cylinder.getCylinder(); }
    void setCylinder(const VqCylinder& cylinder) { m_cylinder = VqCylinderSpatialFilter(cylinder); }

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    void onSave(Engine::CvqpGeometryVolumeFilter* element) const override;
    using GeometryVolumeFilter::onLoad;
    void onLoad(const CylinderGeometryFilterNode* record);

private:
    VqCylinderSpatialFilter m_cylinder;
};

} // namespace Calvenor::Vistrane::Data
