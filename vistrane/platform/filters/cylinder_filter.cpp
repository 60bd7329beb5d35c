/*
 * Tests boxes and points against an endless cylinder by mapping them to their offsets from the
 * axis, where the cylinder is a disc around zero. The map and radius used for this come from the
 * cylinder as first given. A transform changes the map but not that radius, so the tests stay
 * exact when the section becomes an ellipse. The cylinder handed to callers is updated beside them
 * and supplies the axis line for the box test.
 */
#include <vistrane/platform/filters/cylinder_filter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Calvenor::Vistrane::Data {
namespace {

using Corners = std::array<VqVector3d, VqBox::cornerCount>;

/// Takes away a vector's part along `axis`.
VqRotationMatrix projectionAlong(const VqVector3d& axis) {
    const VqVector3d a = axis.normalized();
    // The rows of the identity minus the outer product of `a` with itself. A zero `a` leaves the
    // identity, which turns the cylinder into a ball.
    return VqRotationMatrix::fromRows(VqVector3d(1, 0, 0) - a * a.x, VqVector3d(0, 1, 0) - a * a.y,
                                      VqVector3d(0, 0, 1) - a * a.z);
}

double squaredDistanceFromZero(const VqVector3d& start, const VqVector3d& end) {
    const VqVector3d edge = end - start;
    const double squaredLength = edge.lengthSquared();
    // An edge parallel to the axis shrinks to one point here, so its length must not be divided
    // by. From (1, -2, 0) to (1, 2, 0), t is 8 / 16 = 0.5 and the squared distance is 1.
    const double t = squaredLength > 0 ? std::clamp(-start.dot(edge) / squaredLength, 0.0, 1.0) : 0.0;
    return (start + edge * t).lengthSquared();
}

bool someEdgeComesWithin(const Corners& corners, double squaredRadius) {
    // Going only from a clear bit to a set one visits each of the 12 edges once.
    for (std::size_t corner = 0; corner < corners.size(); ++corner)
        for (const std::size_t axisBit : {1u, 2u, 4u})
            if (!(corner & axisBit) &&
                squaredDistanceFromZero(corners[corner], corners[corner | axisBit]) <= squaredRadius)
                return true;
    return false;
}

} // namespace

VqCylinderSpatialFilter::VqCylinderSpatialFilter(const VqCylinder& cylinder)
    : m_cylinder(cylinder), m_toSection(projectionAlong(cylinder.getAxisOfSymmetry())),
      m_sectionRadius(cylinder.getRadius()) {}

VqVector3d VqCylinderSpatialFilter::offsetFromAxis(const VqVector3d& point) const {
    return m_toSection * (point - m_cylinder.getOrigin());
}

bool VqCylinderSpatialFilter::axisCrosses(const VqBox& box) const {
    const VqVector3d low = box.getMin() - m_cylinder.getOrigin();
    const VqVector3d high = box.getMax() - m_cylinder.getOrigin();
    double enter = -std::numeric_limits<double>::infinity();
    double leave = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < 3; ++i) {
        const double step = m_cylinder.getAxisOfSymmetry()[i];
        // A negative step swaps the two crossings, hence the min and max. An axis parallel to this
        // pair of faces never crosses them and must already run between them.
        if (step != 0) {
            enter = std::max(enter, std::min(low[i] / step, high[i] / step));
            leave = std::min(leave, std::max(low[i] / step, high[i] / step));
        } else if (low[i] > 0 || high[i] < 0) {
            return false;
        }
    }
    return enter <= leave;
}

FilterResult VqCylinderSpatialFilter::checkBox(const VqBox& box) const {
    if (box.isEmpty())
        return FilterResult::Outside;
    if (box.getMin() == box.getMax())
        return checkPoint(box.getMin());

    const double squaredRadius = m_sectionRadius * m_sectionRadius;
    Corners offsets = getCorners(box);
    for (VqVector3d& corner : offsets)
        corner = offsetFromAxis(corner);
    // The section is convex, so eight corners strictly inside it put the whole box inside.
    if (std::ranges::all_of(offsets, [&](const VqVector3d& offset) { return offset.lengthSquared() < squaredRadius; }))
        return FilterResult::Inside;

    bool touches = false;
    if (m_cylinder.getAxisOfSymmetry() == VqVector3d()) {
        // Only without an axis can the map be inverted. The ball's bounds are carried back to
        // space, so a box near the ball may get `Intersects` without touching it.
        const VqTransform fromSection(m_toSection.getInverse(), m_cylinder.getOrigin());
        touches = VqBox({}, std::abs(m_sectionRadius)).getTransformed(fromSection).intersectWith(box);
    } else {
        // The box's shadow along the axis is convex. It meets the disc if it covers the centre or
        // if part of its outline is near enough.
        touches = axisCrosses(box) || someEdgeComesWithin(offsets, squaredRadius);
    }
    return touches ? FilterResult::Intersects : FilterResult::Outside;
}

FilterResult VqCylinderSpatialFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(offsetFromAxis(point).lengthSquared() <= m_sectionRadius * m_sectionRadius);
}

VqSpatialFilter& VqCylinderSpatialFilter::transformBy(const VqTransform& transform) {
    const VqVector3d axis = transform.rotateOnly(m_cylinder.getAxisOfSymmetry().normalized());
    const double volumeScale = std::abs(transform.getRotation().determinant());
    // The section's area grows by the volume scale over the stretch along the axis. Doubling x
    // with the axis along z gives a factor of sqrt(2 / 1), about 1.41.
    const double radiusScale = axis.length() > 0 ? std::sqrt(volumeScale / axis.length()) : std::cbrt(volumeScale);
    m_cylinder = {m_cylinder.getRadius() * radiusScale, transform * m_cylinder.getOrigin(), axis.normalized()};
    // Undoing the transform first brings a moved offset back to the frame of the first cylinder.
    m_toSection = m_toSection * transform.getRotation().getInverse();
    return *this;
}

VqSharedPtr<VqSpatialFilter> VqCylinderSpatialFilter::clone() const {
    return makeShared<VqCylinderSpatialFilter>(*this);
}

} // namespace Calvenor::Vistrane::Data
