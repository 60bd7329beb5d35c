/*
 * Answers for an open slab by comparing distances from its middle plane with half the thickness.
 */
#include <vistrane/platform/filters/planar_slab_filter.h>

namespace Calvenor::Vistrane::Data {

VqPlanarSlabSpatialFilter::VqPlanarSlabSpatialFilter(const XoGePlane& middle, double thickness)
    : m_plane(middle), m_middle(HalfSpace::behind(middle)), m_thickness(thickness) {}

FilterResult VqPlanarSlabSpatialFilter::checkBox(const VqBox& box) const {
    return classifyBoxAgainstSlab(m_middle, m_thickness / 2, box);
}

FilterResult VqPlanarSlabSpatialFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(slabContains(m_middle, m_thickness / 2, point));
}

VqSpatialFilter& VqPlanarSlabSpatialFilter::transformBy(const VqTransform& transform) {
    const HalfSpace moved = m_middle.transformed(transform);
    // Measures how far the old unit normal's image reaches along the new normal, so `m_middle`
    // must still be the old one. Scaling by 3 along the normal triples the thickness, while
    // sliding the faces along themselves keeps it.
    m_thickness *= moved.normal.dot(transform.rotateOnly(m_middle.normal));
    m_middle = moved;
    m_plane = moved.plane();
    return *this;
}

VqSharedPtr<VqSpatialFilter> VqPlanarSlabSpatialFilter::clone() const {
    return makeShared<VqPlanarSlabSpatialFilter>(*this);
}

} // namespace Calvenor::Vistrane::Data
