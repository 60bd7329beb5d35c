#pragma once

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>

#include <cmath>
#include <span>

namespace Calvenor::Vistrane::Data {

/// What lies behind a plane, as plain numbers: the form in which filters keep their planes for point loops.
struct HalfSpace {
    VqVector3d origin;
    VqVector3d normal; ///< Of unit length, pointing out.

    static HalfSpace behind(const XoGePlane& plane);

    /// Positive outside.
    double signedDistanceTo(const VqVector3d& p) const {
        return (p.x - origin.x) * normal.x + (p.y - origin.y) * normal.y + (p.z - origin.z) * normal.z;
    }

    /// The signed distances of the corners of `box` that lie deepest inside and farthest outside.
    double leastDistanceTo(const VqBox& box) const;
    double greatestDistanceTo(const VqBox& box) const;

    HalfSpace grownBy(double distance) const { return {origin + normal * distance, normal}; }
    HalfSpace opposite() const { return {origin, -normal}; }
    HalfSpace transformed(const VqTransform& transform) const;
    XoGePlane plane() const;
};

/// Whether `point` is at most `tolerance` outside each of the half-spaces.
inline bool allContain(std::span<const HalfSpace> sides, const VqVector3d& point, double tolerance = 0.0) {
    for (const HalfSpace& side : sides)
        if (side.signedDistanceTo(point) > tolerance)
            return false;
    return true;
}

/// Tests a box against each half-space in turn. A box that touches a plane from either side is cut by it.
FilterResult classifyBox(std::span<const HalfSpace> sides, const VqBox& box);

/// The same tests for the open slab of the points that are closer than `halfWidth` to the plane of `middle`.
inline bool slabContains(const HalfSpace& middle, double halfWidth, const VqVector3d& point) {
    return std::abs(middle.signedDistanceTo(point)) < halfWidth;
}
FilterResult classifyBoxAgainstSlab(const HalfSpace& middle, double halfWidth, const VqBox& box);

/// Whether some point lies in all of the half-spaces. Regions that miss each other by a rounding error meet.
bool haveCommonPoint(std::span<const HalfSpace> sides);

/// The plane that its equation a x + b y + c z + d = 0 gives back: the form in which a plane is saved and read.
/// Filters keep their planes in this form, so that a filter read back from its equation tests every point, one on
/// the plane included, bit for bit as the filter that was saved. A plane whose normal has no length stays as it is.
XoGePlane equationForm(const XoGePlane& plane);

/// The plane's image under `transform`. What was behind the plane stays behind it, also in a mirror.
XoGePlane transformedPlane(const XoGePlane& plane, const VqTransform& transform);

} // namespace Calvenor::Vistrane::Data
