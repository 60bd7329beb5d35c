#pragma once

#include <vistrane/filter/geometry_volume_filter.h>
#include <vistrane/platform/filters/multi_plane_spatial_filter.h>

#include <vector>

namespace Calvenor::Vistrane::Engine {
class CvqpLimitBoxList;
}

namespace Calvenor::Vistrane::Data {

struct MultiPlaneFilterNode;

/// The points on or behind every plane of a list: normals point out. Without planes it holds all of space.
class MultiPlaneFilter : public GeometryVolumeFilter {
public:
    MultiPlaneFilter() = default;
    MultiPlaneFilter(const std::vector<XoGePlane>& planes, GeoVolumeType type);
    MultiPlaneFilter(const VqMultiPlaneSpatialFilter& planes, GeoVolumeType type);

    void AddPlane(const XoGePlane& plane) { m_planes.addPlane(plane); }
    /// Adds the plane a x + b y + c z + d = 0.
    void AddPlane(double a, double b, double c, double d);
    void ClearPlanes() { m_planes.clearPlanes(); }

    unsigned int GetPlaneCount() const;
    std::vector<XoGePlane> GetPlanes() const;
    /// The XY plane if there is no such plane.
    XoGePlane getPlaneEq(int index) const;

    /// A box that only touches a plane is not cut by it, on either side.
    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<GeometryVolumeFilter> cloneVolume() const override;
    VqSharedPtr<AVqSpatialFilter> toAVqSpatialFilter() override;

    void onSave(Engine::CvqpGeometryVolumeFilter* element) const override;
    /// Appends the planes to `list` as the limit box of a clip volume.
    void onSave(Engine::CvqpLimitBoxList* list) const;
    using GeometryVolumeFilter::onLoad;
    void onLoad(const MultiPlaneFilterNode* record);

private:
    VqMultiPlaneSpatialFilter m_planes;
};

} // namespace Calvenor::Vistrane::Data
