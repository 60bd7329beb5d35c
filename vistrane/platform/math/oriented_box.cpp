/*
 * Fits a tight box around points and answers side, corner and containment queries. The fit thins
 * the points to a small set, turns trial axes on that set to shrink the box, and then measures all
 * points along the axes found. The axis-aligned fit wins unless the turned box is smaller in
 * surface and no larger in volume. The fitting helpers need at least one point, which the public
 * function ensures.
 */
#include <vistrane/platform/math/oriented_box.h>

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/kernel_conversions.h>

#include <algorithm>
#include <numbers>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
namespace {

VqOrientedBoundingBox fitAlong(const VqRotationMatrix& axes, std::span<const VqVector3d> points) {
    // For a rotation the transpose is the inverse. Coordinates are taken relative to the first
    // point, so that a cloud far from zero keeps its precision.
    const VqRotationMatrix toLocal = axes.getTransposed();
    const VqVector3d origin = points.front();
    VqBox local;
    for (const VqVector3d& point : points)
        local.updateBounds(toLocal * (point - origin));
    return {VqTransform(axes, origin + axes * local.getCenter()), local.getSize()};
}

/// Half the surface. Unlike the volume it still tells flat boxes apart.
double bulk(const VqOrientedBoundingBox& box) {
    const VqVector3d& s = box.getSize();
    return s.x * s.y + s.y * s.z + s.z * s.x;
}

double volume(const VqOrientedBoundingBox& box) {
    return box.getSize().x * box.getSize().y * box.getSize().z;
}

/// The points that lie farthest along a spread of directions: a small stand-in for the convex hull.
std::vector<VqVector3d> outermost(std::span<const VqVector3d> points) {
    constexpr int directions = 256;
    if (points.size() <= directions)
        return {points.begin(), points.end()};

    const double goldenAngle = std::numbers::pi * (3 - std::sqrt(5.0));
    std::vector<VqVector3d> result;
    for (int i = 0; i < directions; ++i) {
        const double z = 1 - (2 * i + 1.0) / directions;
        const double radius = std::sqrt(1 - z * z);
        const VqVector3d direction(radius * std::cos(i * goldenAngle), radius * std::sin(i * goldenAngle), z);
        // One point can win several directions; duplicates do no harm, as the points only stretch
        // bounds.
        result.push_back(*std::ranges::max_element(points, {}, [&](const VqVector3d& p) { return p.dot(direction); }));
    }
    return result;
}

/// Tries turns of up to `steps` times `step` about each of the box's axes, and keeps every one that shrinks it.
bool improveByTurning(VqOrientedBoundingBox& best, std::span<const VqVector3d> points, double step, int steps) {
    // A gain must exceed one part in a billion, so that rounding alone does not keep the rounds
    // going.
    constexpr double worthwhile = 1 - 1e-9;
    bool improved = false;
    for (const auto turn : {VqRotationMatrix::rotZ, VqRotationMatrix::rotY, VqRotationMatrix::rotX}) {
        // Copied before the trials, so that all turns start from the same axes even after best has
        // been replaced. The next axis then goes on from the best so far.
        const VqRotationMatrix axes = best.getTransform().getRotation();
        for (int i = -steps; i <= steps; ++i) {
            const VqOrientedBoundingBox trial = fitAlong(axes * turn(i * step), points);
            if (bulk(trial) < bulk(best) * worthwhile) {
                best = trial;
                improved = true;
            }
        }
    }
    return improved;
}

VqRotationMatrix tightAxes(std::span<const VqVector3d> points) {
    constexpr int steps = 8;
    constexpr int refinements = 6;
    constexpr int roundLimit = 8;

    VqOrientedBoundingBox best = fitAlong({}, points);
    // The first step is 45 / 8 = 5.625 degrees, so the trials span 45 degrees either way, enough
    // since a quarter turn only swaps sides. Each refinement divides the step by 4 and still
    // reaches two former steps; the last is about 0.0055 degrees.
    double step = std::numbers::pi / 4 / steps;
    for (int refinement = 0; refinement < refinements; ++refinement, step /= 4)
        for (int round = 0; round < roundLimit && improveByTurning(best, points, step, steps); ++round) {
        }
    return best.getTransform().getRotation();
}

} // namespace

VqOrientedBoundingBox::VqOrientedBoundingBox(const VqBox& box) {
    if (!box.isEmpty())
        *this = {VqTransform::translation(box.getCenter()), box.getSize()};
}

VqOrientedBoundingBox VqOrientedBoundingBox::approximateTightFitFromRange(std::span<const VqVector3d> points) {
    if (points.empty())
        return {};
    const VqOrientedBoundingBox aligned = fitAlong({}, points);
    const VqOrientedBoundingBox turned = fitAlong(tightAxes(outermost(points)), points);
    return volume(turned) <= volume(aligned) && bulk(turned) < bulk(aligned) ? turned : aligned;
}

XoGePlane VqOrientedBoundingBox::getSide(int index) const {
    const auto axis = static_cast<std::size_t>(index / 2);
    const VqRotationMatrix& axes = m_transform.getRotation();
    const VqVector3d outward = index & 1 ? axes.getColumn(axis) : -axes.getColumn(axis);
    // The cross product of the other two axes stays perpendicular to the side under shear, where
    // the axis itself may not. Mirroring can turn it inward, which the sign test below corrects.
    const VqVector3d normal = axes.getColumn((axis + 1) % 3).cross(axes.getColumn((axis + 2) % 3)).normalized();
    return {toXoGePoint(getCenter() + outward * (m_size[axis] / 2)),
            toXoGeVector(normal.dot(outward) < 0 ? -normal : normal)};
}

bool VqOrientedBoundingBox::contains(const VqVector3d& point) const {
    // The transform may shear, so the full inverse is taken instead of the transpose.
    return getLocalBox().contains(m_transform.getRotation().getInverse() * (point - getCenter()));
}

std::array<VqVector3d, VqBox::cornerCount> getCorners(const VqOrientedBoundingBox& box) {
    auto corners = getCorners(box.isEmpty() ? VqBox({}, 0.0) : box.getLocalBox());
    for (VqVector3d& corner : corners)
        corner = box.getTransform() * corner;
    return corners;
}

} // namespace Calvenor::Vistrane::Foundation
