#pragma once

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/memory/buffer.h>

namespace Calvenor::Vistrane::Data {

/// What a camera sees through a polygon on its screen, between its near and far planes.
class VqPolygonSpatialFilter : public VqSpatialFilter {
public:
    /// `vertices` are in normalised screen coordinates (-1 to 1, y up). The polygon may be concave and of either
    /// winding; with fewer than three vertices it holds nothing.
    VqPolygonSpatialFilter(const VqBuffer<VqVector2d>& vertices, const VqTransform& view,
                           const VqProjection& projection);

    const VqBuffer<VqVector2d>& getPolygonVertices() const { return m_vertices; }
    const VqTransform& getViewMatrix() const { return m_view; }
    const VqProjection& getProjectionMatrix() const { return m_projection; }

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::Polygon; }

private:
    bool polygonContains(const VqVector2d& point) const;
    bool outlineTouches(const VqBox2D& rectangle) const;
    bool isBesideTheView(std::span<const VqVector4d> clipCorners) const;

    VqBuffer<VqVector2d> m_vertices;
    VqTransform m_view;
    VqProjection m_projection;
    VqBox2D m_screenBounds;
};

} // namespace Calvenor::Vistrane::Data
