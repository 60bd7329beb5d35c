#pragma once

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/memory/buffer.h>

#include <array>

namespace Calvenor::Vistrane::Data {

/// What a camera sees through a polygon on its screen, between its near and far planes.
class VqPolygonSpatialFilter : public VqSpatialFilter {
public:
    /// `vertices` are in normalised screen coordinates (-1 to 1, y up). The polygon may be concave and of either
    /// winding; with fewer than three vertices it holds nothing.
    VqPolygonSpatialFilter(VqBuffer<VqVector2T<double>> const& vertices, VqTransform const& view,
                           VqProjection const& projection);

    VqBuffer<VqVector2T<double>> const& getPolygonVertices() const { return m_vertices; }
    VqTransform const& getViewMatrix() const { return m_view; }
    VqProjection const& getProjectionMatrix() const { return m_projection; }

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::Polygon; }

private:
    VqVector4T<double> toClipSpace(VqVector3T<double> const& point) const;

    VqBuffer<VqVector2T<double>> m_vertices;
    VqTransform m_view;
    VqProjection m_projection;
    VqVector2T<double> m_screenMin; ///< The polygon's bounds.
    VqVector2T<double> m_screenMax;
};

} // namespace Calvenor::Vistrane::Data
