/*
 * Builds and tests a wedge between a near and a far triangle, bounded by two caps and three side
 * planes with normals pointing out. Corners give the planes once, on building; after that, planes
 * and corners are transformed side by side. Tests first turn the planes into half-spaces and widen
 * them by the tolerance. A shape without room, or with an unusable plane, gets a fixed set of
 * sides that nothing satisfies. Overlap is decided by searching for a point common to all
 * half-spaces involved.
 */
#include <vistrane/platform/filters/selection_volume.h>

#include <algorithm>
#include <limits>

namespace Calvenor::Vistrane::Data {
namespace {

using Triangle = alTriangleSelectionVolume::Triangle;
using Sides = std::array<HalfSpace, 5>;
constexpr double tolerance = alTriangleSelectionVolume::tolerance;

/// The caps face each other across a gap, so nothing is behind both: not after a transform, nor after saving.
constexpr Sides sidesOfNothing = {
    {{{0, 0, -1}, {0, 0, 1}}, {{0, 0, 1}, {0, 0, -1}}, {{}, {1, 0, 0}}, {{}, {0, 1, 0}}, {{}, {0, -1, 0}}}};

/// Oriented as the kernel's plane through three points, but with a unit normal however small the triangle.
HalfSpace through(const VqVector3d& first, const VqVector3d& origin, const VqVector3d& last) {
    return {origin, (first - origin).cross(last - origin).normalized()};
}

bool allHaveNormals(const Sides& sides) {
    return std::ranges::all_of(sides, [](const HalfSpace& side) {
        // A side without a normal would measure zero everywhere and so exclude nothing, which
        // would open the volume.
        return side.normal.lengthSquared() > 0 && side.normal.isFinite() && side.origin.isFinite();
    });
}

/// Below this height, as a share of its longest side, a triangle counts as a line.
constexpr double flatness = 1e-9;
/// How many units in the last place of a corner's coordinates their rounding may have moved it.
constexpr double roundingUlps = 16;

/// Whether the triangle is higher than the rounding of its corners could make a line.
bool hasArea(const Triangle& triangle) {
    const auto& [a, b, c] = triangle;
    const double longest = std::max({a.distanceTo(b), b.distanceTo(c), c.distanceTo(a)});
    const double noise =
        std::max(flatness * longest, roundingUlps * std::numeric_limits<double>::epsilon() * a.length());
    // The cross product is the longest side times the height above it, so this compares the height
    // with the noise. Sides of 3, 4 and 5 give 12 / 5 = 2.4. Far from zero the rounding term takes
    // over: at 1e7 it is about 3.6e-8, against 5e-9 for flatness.
    return (b - a).cross(c - a).length() > noise * longest;
}

std::array<HalfSpace, VqBox::sideCount> facesOf(const VqBox& box) {
    const VqVector3d &min = box.getMin(), &max = box.getMax();
    return {{{min, {-1, 0, 0}},
             {max, {1, 0, 0}},
             {min, {0, -1, 0}},
             {max, {0, 1, 0}},
             {min, {0, 0, -1}},
             {max, {0, 0, 1}}}};
}

// Works on its own copy, so the stored sides never collect the tolerance twice.
Sides withTolerance(Sides sides) {
    for (HalfSpace& side : sides)
        side = side.grownBy(tolerance);
    return sides;
}

/// Whether the volume, with its tolerance, has a point in all of `others`.
template <std::size_t Count>
bool meets(const Sides& sides, const std::array<HalfSpace, Count>& others) {
    std::array<HalfSpace, Count + std::tuple_size_v<Sides>> all;
    // Only `sides` are widened here; `others` count as they are given.
    std::ranges::copy(others, std::ranges::copy(withTolerance(sides), all.begin()).out);
    return haveCommonPoint(all);
}

} // namespace

alTriangleSelectionVolume alTriangleSelectionVolume::fromCorners(const Triangle& nearCorners,
                                                                 const Triangle& farCorners) {
    alTriangleSelectionVolume volume;
    volume.nearCorners = nearCorners;
    volume.farCorners = farCorners;
    volume.rebuildPlanes();
    return volume;
}

alTriangleSelectionVolume alTriangleSelectionVolume::sweep(const Triangle& onNearPlane, const Triangle& onFarPlane,
                                                           const VqBox& bounds) {
    constexpr double nearMargin = 0.95;
    constexpr double farMargin = 1.05;
    constexpr double grazingCosine = 1e-6;

    // Points from the near plane to the far one, provided that the corners are wound so that the
    // near cap's normal points away from the far triangle.
    const HalfSpace depth{onNearPlane[0], -through(onFarPlane[0], onFarPlane[1], onFarPlane[2]).normal};
    const double viewDepth = depth.signedDistanceTo(onFarPlane[0]);
    // Keeps depths between the two planes. Bounds wholly before the near plane give zero twice, so
    // near and far corners coincide and the volume holds nothing.
    const auto withinView = [&](double value) { return value < 0 ? 0.0 : std::min(value, viewDepth); };
    const auto [least, greatest] = std::minmax({depth.leastDistanceTo(bounds), depth.greatestDistanceTo(bounds)});

    Triangle nearCorners = onNearPlane, farCorners = onNearPlane;
    for (std::size_t i = 0; i < onNearPlane.size(); ++i) {
        const VqVector3d ray = (onFarPlane[i] - onNearPlane[i]).normalized();
        const double cosine = std::abs(ray.dot(depth.normal));
        // Such a ray hardly gains depth, and the division below would throw its corners far away.
        // Both stay on the near plane instead.
        if (cosine < grazingCosine)
            continue;
        // A depth becomes a length along the slanted ray. At a cosine of 0.5, depths of 10 and 30
        // become 20 and 60, and the margins make them 19 and 63, so the caps clear the bounds.
        nearCorners[i] += ray * (withinView(least) / cosine * nearMargin);
        farCorners[i] += ray * (withinView(greatest) / cosine * farMargin);
    }
    return fromCorners(nearCorners, farCorners);
}

void alTriangleSelectionVolume::rebuildPlanes() {
    const Triangle& a = nearCorners;
    const Triangle& b = farCorners;
    // The far cap takes its corners in reverse order, because it must face the other way.
    const Sides sides = {through(a[0], a[1], a[2]), through(b[2], b[1], b[0]), through(a[2], a[1], b[1]),
                         through(b[1], a[1], a[0]), through(a[0], a[2], b[0])};
    const bool enclosesRoom = hasArea(a) && hasArea(b) && allHaveNormals(sides);
    std::ranges::transform(enclosesRoom ? sides : sidesOfNothing, planes.begin(),
                           [](const HalfSpace& side) { return equationForm(side.plane()); });
}

void alTriangleSelectionVolume::transformBy(const VqTransform& transform) {
    // The planes are moved, not rebuilt from the corners: a mirror reverses the winding, and
    // rebuilt normals would point inwards.
    for (XoGePlane& plane : planes)
        plane = equationForm(transformedPlane(plane, transform));
    for (Triangle* triangle : {&nearCorners, &farCorners})
        for (VqVector3d& corner : *triangle)
            corner = transform * corner;
}

bool alTriangleSelectionVolume::contains(const VqVector3d& point) const {
    // Every call converts all five planes again. A `TriangleVolumeSides` kept across a loop does
    // so once.
    return TriangleVolumeSides(*this).contains(point);
}

bool alTriangleSelectionVolume::intersects(const VqBox& box) const {
    return TriangleVolumeSides(*this).intersects(box);
}

bool alTriangleSelectionVolume::intersects(const alTriangleSelectionVolume& other) const {
    return TriangleVolumeSides(*this).intersects(TriangleVolumeSides(other));
}

bool alTriangleSelectionVolume::intersectWith(const XoGePlane& plane, double halfWidth) const {
    return TriangleVolumeSides(*this).intersectsSlab(HalfSpace::behind(plane), halfWidth);
}

TriangleVolumeSides::TriangleVolumeSides(const alTriangleSelectionVolume& volume) {
    std::ranges::transform(volume.planes, m_sides.begin(), HalfSpace::behind);
    if (!allHaveNormals(m_sides))
        m_sides = sidesOfNothing;
}

bool TriangleVolumeSides::contains(const VqBox& box) const {
    return std::ranges::all_of(m_sides,
                               [&](const HalfSpace& side) { return side.greatestDistanceTo(box) <= tolerance; });
}

bool TriangleVolumeSides::intersects(const VqBox& box) const {
    const auto excludesBox = [&](const HalfSpace& side) { return side.leastDistanceTo(box) > tolerance; };
    // A quick rejection. Passing it proves nothing, since a box beside an edge can reach behind
    // every plane and still miss the volume, so the full search follows.
    if (box.isEmpty() || std::ranges::any_of(m_sides, excludesBox))
        return false;
    return meets(m_sides, facesOf(box));
}

bool TriangleVolumeSides::intersects(const TriangleVolumeSides& other) const {
    // The other volume is widened here as well, so both count with their tolerance and the order
    // of the two makes no difference.
    return meets(m_sides, withTolerance(other.m_sides));
}

bool TriangleVolumeSides::intersectsSlab(const HalfSpace& middle, double halfWidth) const {
    // Two half-spaces facing opposite ways form the slab. Around z = 0 with a half width of 2 they
    // keep z <= 2 and z >= -2, faces included.
    return meets(m_sides, std::array{middle.grownBy(halfWidth), middle.opposite().grownBy(halfWidth)});
}

} // namespace Calvenor::Vistrane::Data
