/*
 * Tests points and boxes against a block given by a base corner and three side vectors, which may
 * be skewed, flat or empty. The constructors and transformBy set the base and sides and then
 * rebuild six half-spaces from them, and the checks read those half-spaces. An empty box is
 * remembered by a flag that both checks ask first.
 */
#include <vistrane/platform/filters/box_filter.h>

#include <vistrane/platform/math/kernel_conversions.h>

#include <algorithm>
#include <functional>

namespace Calvenor::Vistrane::Data {
namespace {

/// A box is flat when it is thinner than this.
constexpr double hair = 1e-5;
/// Keeps the surface inside although the faces are rounded.
constexpr double surfaceTolerance = 1e-9;

// The helper axis is never close to parallel: below 0.5 in x the vector is at least 60 degrees
// from the x axis, and otherwise at least 30 degrees from the y axis. The cross product is thus at
// least 0.5 long and can be normalized.
VqVector3d perpendicularTo(const VqVector3d& unit) {
    return unit.cross(std::abs(unit.x) < 0.5 ? VqVector3d(1, 0, 0) : VqVector3d(0, 1, 0)).normalized();
}

} // namespace

VqBoxSpatialFilter::VqBoxSpatialFilter(const VqBox& box)
    : VqBoxSpatialFilter(box.isEmpty() ? VqVector3d() : box.getMin(), {box.getSize().x, 0, 0}, {0, box.getSize().y, 0},
                         {0, 0, box.getSize().z}) {
    m_empty = box.isEmpty();
}

VqBoxSpatialFilter::VqBoxSpatialFilter(const XoGeBoundBlock3d& block) {
    XoGePoint3d base;
    XoGeVector3d side1, side2, side3;
    block.get(base, side1, side2, side3);
    m_base = toVqVector(base);
    m_sides = {toVqVector(side1), toVqVector(side2), toVqVector(side3)};
    updateFaces();
}

VqBoxSpatialFilter::VqBoxSpatialFilter(const VqVector3d& base, const VqVector3d& side1, const VqVector3d& side2,
                                       const VqVector3d& side3)
    : m_base(base), m_sides{side1, side2, side3} {
    updateFaces();
}

XoGeBoundBlock3d VqBoxSpatialFilter::getBox() const {
    return {toXoGePoint(m_base), toXoGeVector(m_sides[0]), toXoGeVector(m_sides[1]), toXoGeVector(m_sides[2])};
}

// Gives three sides that span a volume, so that their cross products have a direction even for a
// point, a needle or a sheet. Missing directions are filled in with length hair.
std::array<VqVector3d, 3> VqBoxSpatialFilter::getSolidSides() const {
    const auto farthest = [this](auto&& reach) { return std::ranges::max(m_sides, std::less(), reach); };

    const VqVector3d longest = farthest([](const VqVector3d& side) { return side.length(); });
    if (longest.length() < hair)
        return {{{hair, 0, 0}, {0, hair, 0}, {0, 0, hair}}};

    const VqVector3d along = longest.normalized();
    // The cross product with a unit vector is as long as the side's distance from the line of the
    // longest side. Should even the widest fall below hair, all sides lie along one line.
    const VqVector3d widest = farthest([&](const VqVector3d& side) { return along.cross(side).length(); });
    if (along.cross(widest).length() < hair) {
        const VqVector3d across = perpendicularTo(along) * hair;
        return {across, along.cross(across), longest};
    }

    const VqVector3d up = along.cross(widest).normalized();
    if (std::ranges::all_of(m_sides, [&](const VqVector3d& side) { return std::abs(up.dot(side)) < hair; }))
        return {longest, widest, up * hair};

    const auto& [u, v, w] = m_sides;
    // Swapping two sides makes the set right-handed: x, y and -z have the triple product -1, and
    // y, x and -z have 1.
    return u.cross(v).dot(w) < 0 ? std::array{v, u, w} : m_sides;
}

void VqBoxSpatialFilter::updateFaces() {
    const std::array<VqVector3d, 3> directions = getSolidSides();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const VqVector3d normal = directions[(axis + 1) % 3].cross(directions[(axis + 2) % 3]).normalized();
        VqVector3d low = m_base, high = m_base;
        // Each side goes to the corner it pushes outward, so sides may point either way. The
        // extent comes from m_sides and not from the filled-in directions: a sheet of thickness 0
        // gets low and high at the same height.
        for (const VqVector3d& side : m_sides)
            (side.dot(normal) < 0 ? low : high) += side;
        m_faces[2 * axis] = HalfSpace{low, -normal}.grownBy(surfaceTolerance);
        m_faces[2 * axis + 1] = HalfSpace{high, normal}.grownBy(surfaceTolerance);
    }
}

FilterResult VqBoxSpatialFilter::checkBox(const VqBox& box) const {
    return m_empty ? FilterResult::Outside : classifyBox(m_faces, box);
}

FilterResult VqBoxSpatialFilter::checkPoint(const VqVector3d& point) const {
    return insideIf(!m_empty && allContain(m_faces, point));
}

VqSpatialFilter& VqBoxSpatialFilter::transformBy(const VqTransform& transform) {
    // The sides are differences between corners, so unlike the base they must not take up a
    // translation.
    m_base = transform * m_base;
    for (VqVector3d& side : m_sides)
        side = transform.rotateOnly(side);
    updateFaces();
    return *this;
}

VqSharedPtr<VqSpatialFilter> VqBoxSpatialFilter::clone() const {
    return makeShared<VqBoxSpatialFilter>(*this);
}

} // namespace Calvenor::Vistrane::Data
