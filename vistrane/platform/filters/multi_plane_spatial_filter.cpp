/*
 * Keeps each plane twice, as the plane that callers read and as the half-space that tests use.
 * Both lists must keep the same length and order, and each half-space is derived from the saved
 * form of its plane.
 */
#include <vistrane/platform/filters/multi_plane_spatial_filter.h>

namespace Calvenor::Vistrane::Data {

void VqMultiPlaneSpatialFilter::addPlane(const XoGePlane& plane) {
    // Made before either list grows, since `plane` may refer to an element of `m_planes`.
    const XoGePlane saved = equationForm(plane);
    m_halfSpaces.push_back(HalfSpace::behind(saved));
    m_planes.append(saved);
}

// The count is read once; otherwise adding the filter's own list would never end.
void VqMultiPlaneSpatialFilter::addPlanes(const VqBuffer<XoGePlane>& planes) {
    // By index, since `planes` may be this filter's own.
    for (std::uint32_t i = 0, count = planes.size(); i < count; ++i)
        addPlane(planes[i]);
}

void VqMultiPlaneSpatialFilter::clearPlanes() {
    m_planes.clear();
    m_halfSpaces.clear();
}

FilterResult VqMultiPlaneSpatialFilter::checkBox(const VqBox& box) const {
    return classifyBox(m_halfSpaces, box);
}

FilterResult VqMultiPlaneSpatialFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(allContain(m_halfSpaces, point));
}

VqSpatialFilter& VqMultiPlaneSpatialFilter::transformBy(const VqTransform& transform) {
    for (std::size_t i = 0; i < m_halfSpaces.size(); ++i) {
        m_planes[i] = equationForm(m_halfSpaces[i].transformed(transform).plane());
        // Taken from the stored plane, not from the moved half-space, so that both agree to the
        // last bit.
        m_halfSpaces[i] = HalfSpace::behind(m_planes[i]);
    }
    return *this;
}

VqSharedPtr<VqSpatialFilter> VqMultiPlaneSpatialFilter::clone() const {
    return makeShared<VqMultiPlaneSpatialFilter>(*this);
}

} // namespace Calvenor::Vistrane::Data
