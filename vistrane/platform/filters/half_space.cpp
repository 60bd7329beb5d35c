/*
 * Holds the plane arithmetic that the filters share: distances from a plane to a box, images under
 * a transform, box classification, and the search for a point common to many half-spaces.
 * Classification looks only at the two extreme corners per plane and may answer `Intersects` for a
 * box that misses the region. The common point search has no such doubt beyond its slack, but
 * costs more. Both count on unit normals pointing out.
 */
#include <vistrane/platform/filters/half_space.h>

#include <vistrane/platform/math/kernel_conversions.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace Calvenor::Vistrane::Data {
namespace {

/// The corner of `box` that lies farthest along `direction`.
VqVector3d farthestCorner(const VqBox& box, const VqVector3d& direction) {
    return box.getCorner(cornerToward(direction));
}

// The search for a common point keeps the point of the half-spaces seen so far that is nearest to a reference. When
// the next half-space excludes it, the new nearest point lies on that one's plane, which leaves the same search in
// one dimension less.

/// How far outside a half-space a point may be and still count.
constexpr double slack = 1e-7;
/// Directions are taken to be parallel below this sine.
constexpr double parallelSine = 1e-12;

VqVector3d projectOnto(const HalfSpace& side, const VqVector3d& point) {
    // Yields the true foot only because the normal has unit length.
    return point - side.normal * side.signedDistanceTo(point);
}

// `start` must be the line's nearest point to the reference, since the answer is the allowed point
// closest to it. Gives nothing if the sides leave no part of the line.
std::optional<VqVector3d> nearestOnLine(std::span<const HalfSpace> sides, const VqVector3d& start,
                                        const VqVector3d& direction) {
    double first = -std::numeric_limits<double>::infinity();
    double last = std::numeric_limits<double>::infinity();
    for (const HalfSpace& side : sides) {
        const double slope = side.normal.dot(direction);
        // Each side bounds the line parameter. With `start` at zero, the direction along x and a
        // side facing x at 5, room is about 5 and slope 1, so `last` becomes about 5. A negative
        // slope bounds it from below instead.
        const double room = slack - side.signedDistanceTo(start);
        if (slope > parallelSine)
            last = std::min(last, room / slope);
        else if (slope < -parallelSine)
            first = std::max(first, room / slope);
        else if (room < 0)
            return std::nullopt;
    }
    if (first > last)
        return std::nullopt;
    // `std::clamp` needs ordered bounds, which the check above ensures.
    return start + direction * std::clamp(0.0, first, last);
}

// Finds the point of `plane` nearest to `reference` that all `sides` admit, or nothing if there is
// none.
std::optional<VqVector3d> nearestOnPlane(std::span<const HalfSpace> sides, const HalfSpace& plane,
                                         const VqVector3d& reference) {
    const VqVector3d foot = projectOnto(plane, reference);
    std::optional<VqVector3d> nearest = foot;
    for (std::size_t i = 0; nearest && i < sides.size(); ++i) {
        if (sides[i].signedDistanceTo(*nearest) <= slack)
            continue;
        const VqVector3d along = plane.normal.cross(sides[i].normal);
        const double sine = along.length();
        // The planes are parallel, so every point of `plane` is as far outside this side as the
        // one that just failed.
        if (sine <= parallelSine)
            return std::nullopt;
        const VqVector3d direction = along / sine;
        // Lies in the plane and points out of the side. The distance to the side changes by `sine`
        // per unit along it: from 4 outside at a sine of 0.8, the step is 5.
        const VqVector3d outward = direction.cross(plane.normal);
        // Only earlier sides bound the line. Later ones are tested as the loop goes on.
        nearest = nearestOnLine(sides.first(i), foot - outward * (sides[i].signedDistanceTo(foot) / sine), direction);
    }
    return nearest;
}

} // namespace

HalfSpace HalfSpace::behind(const XoGePlane& plane) {
    return {toVqVector(plane.anchorPoint()), toVqVector(plane.normal())};
}

XoGePlane HalfSpace::plane() const {
    return {toXoGePoint(origin), toXoGeVector(normal)};
}

// Distance is linear, so its extremes over a box lie at corners, and the signs of the normal pick
// the right one without trying all eight.
double HalfSpace::leastDistanceTo(const VqBox& box) const {
    return signedDistanceTo(farthestCorner(box, -normal));
}

double HalfSpace::greatestDistanceTo(const VqBox& box) const {
    return signedDistanceTo(farthestCorner(box, normal));
}

HalfSpace HalfSpace::transformed(const VqTransform& transform) const {
    // Normals follow the inverse transpose. The cofactors give its direction without a division.
    const VqRotationMatrix& linear = transform.getRotation();
    const VqVector3d a = linear.getColumn(0), b = linear.getColumn(1), c = linear.getColumn(2);
    // The cofactors are the inverse transpose times the determinant, so a mirror flips the normal
    // and the sign test below flips it back. Stretching x by 2 turns the direction (1, 1, 0) into
    // (1, 2, 0), before scaling to unit length.
    const VqVector3d image = (b.cross(c) * normal.x + c.cross(a) * normal.y + a.cross(b) * normal.z).normalized();
    return {transform * origin, linear.determinant() < 0 ? -image : image};
}

FilterResult classifyBox(std::span<const HalfSpace> sides, const VqBox& box) {
    FilterResult result = FilterResult::Inside;
    for (const HalfSpace& side : sides) {
        if (side.greatestDistanceTo(box) < 0)
            continue;
        if (side.leastDistanceTo(box) > 0)
            return FilterResult::Outside;
        // The loop must go on, because a later side may still exclude the box. Without sides the
        // answer stays `Inside`.
        result = FilterResult::Intersects;
    }
    return result;
}

FilterResult classifyBoxAgainstSlab(const HalfSpace& middle, double halfWidth, const VqBox& box) {
    if (box.isEmpty())
        return FilterResult::Outside;
    // The box rules below count touching a face as `Intersects`, whereas a single point on a face
    // is outside the open slab.
    if (box.getMin() == box.getMax())
        return insideIf(slabContains(middle, halfWidth, box.getMin()));
    const double least = middle.leastDistanceTo(box);
    const double greatest = middle.greatestDistanceTo(box);
    if (least > -halfWidth && greatest < halfWidth)
        return FilterResult::Inside;
    // With a half width of 1, a box from 0.5 to 1 along the normal is cut, and so is one from 1 to
    // 2, which only touches.
    return least <= halfWidth && greatest >= -halfWidth ? FilterResult::Intersects : FilterResult::Outside;
}

bool haveCommonPoint(std::span<const HalfSpace> sides) {
    if (sides.empty())
        return true;
    // Lies on the first plane and so satisfies the first side, which is why the loop starts at the
    // second.
    const VqVector3d reference = sides.front().origin;
    std::optional<VqVector3d> nearest = reference;
    for (std::size_t i = 1; nearest && i < sides.size(); ++i)
        if (sides[i].signedDistanceTo(*nearest) > slack)
            nearest = nearestOnPlane(sides.first(i), sides[i], reference);
    return nearest.has_value();
}

XoGePlane equationForm(const XoGePlane& plane) {
    double a = 0, b = 0, c = 0, d = 0;
    plane.getCoefficients(a, b, c, d);
    // Also catches lengths that are subnormal, infinite or not a number, from which no usable
    // plane could be built.
    if (!std::isnormal(VqVector3d(a, b, c).length()) || !std::isfinite(d))
        return plane;
    return {a, b, c, d};
}

XoGePlane transformedPlane(const XoGePlane& plane, const VqTransform& transform) {
    return HalfSpace::behind(plane).transformed(transform).plane();
}

} // namespace Calvenor::Vistrane::Data
