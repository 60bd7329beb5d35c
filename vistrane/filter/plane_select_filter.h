#pragma once

#include <vistrane/filter/geometry_volume_filter.h>

namespace Calvenor::Vistrane::Data {

struct PlaneGeometryVolumeFilterNode;

/// A slab: the points closer to a plane than the thickness, which is thus half the width. Its faces are outside.
class PlaneSelectFilter : public GeometryVolumeFilter {
public:
    /// The XY plane with no thickness, which holds nothing.
    PlaneSelectFilter();
    PlaneSelectFilter(const XoGePlane& plane, double thickness, GeoVolumeType type);
    PlaneSelectFilter(const VqVector3d points[3], double thickness, GeoVolumeType type);

    XoGePlane getPlaneEq() const { return m_plane; }
    double getPlaneThickness() const { return m_thickness; }
    void setPlaneThickness(double thickness) { m_thickness = thickness; }

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    /// Moves the plane. The thickness does not follow a change of scale.
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    void onSave(Engine::CvqpGeometryVolumeFilter* element) const override;
    using GeometryVolumeFilter::onLoad;
    void onLoad(const PlaneGeometryVolumeFilterNode* record);

private:
    void setPlane(const XoGePlane& plane);

    XoGePlane m_plane;
    HalfSpace m_middle;
    double m_thickness;
};

} // namespace Calvenor::Vistrane::Data
