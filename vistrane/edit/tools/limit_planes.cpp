/*
 * Converts a limit box between three forms: the faces of the scene object, six planes with outward
 * normals, and eight numbered corners. Planes become corners by intersecting one plane of each
 * opposite pair, and corners become planes by a cross product on each face. Both directions rely
 * on the same numbering of faces and corners, so the order of the planes must be kept.
 */
#include <vistrane/edit/tools/limit_planes.h>

#include <vistrane/platform/filters/half_space.h>
#include <vistrane/platform/math/kernel_conversions.h>
#include <vistrane/scene/face.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/state/volume_elements.h>

#include <cmath>
#include <numeric>

namespace Calvenor::Vistrane::Engine {
namespace {

// Starts at the origin of `a`, which already lies on that plane, and removes the distances to `b`
// and `c`. For x = 1, y = 2, z = 3 with a.origin (1, 0, 0), the distances are -2 and -3, the
// determinant is 1 and the result is (1, 2, 3). The negated comparison also turns away a
// determinant that is not a number.
std::optional<VqVector3d> commonPoint(const HalfSpace& a, const HalfSpace& b, const HalfSpace& c) {
    constexpr double parallelLimit = 1e-10;
    const double determinant = a.normal.dot(b.normal.cross(c.normal));
    if (!(std::abs(determinant) > parallelLimit))
        return std::nullopt;
    return a.origin - (c.normal.cross(a.normal) * b.signedDistanceTo(a.origin) +
                       a.normal.cross(b.normal) * c.signedDistanceTo(a.origin)) /
                          determinant;
}

/// The outward normal of a face of the limit box in the box's own frame: -z, +z, -x, +x, -y, +y.
VqVector3d ownNormalOfFace(int face) {
    VqVector3d normal;
    normal[static_cast<std::size_t>(face / 2 + 2) % 3] = face % 2 ? 1.0 : -1.0;
    return normal;
}

/// The face's plane, or where its corners give it no direction (a box that is flat across the face has them in a
/// line), the plane through its centre square to the box's axis.
XoGePlane facePlaneOf(const alLimitBox& box, int index) {
    const alFace& face = *box.getFaceAt(index);
    double a = 0, b = 0, c = 0, d = 0;
    face.getPlane().getCoefficients(a, b, c, d);
    if (planeReadsBack({a, b, c}, d))
        return face.getPlane();
    // The rotated axis is normalized again, so its length does not depend on the box's transform.
    const VqVector3d normal = box.getTransform().rotateOnly(ownNormalOfFace(index)).normalized();
    return {toXoGePoint(*face.getCenter()), toXoGeVector(normal)};
}

VqVector3d meanOf(const LimitCorners& corners) {
    return std::accumulate(corners.begin(), corners.end(), VqVector3d()) / static_cast<double>(corners.size());
}

} // namespace

std::vector<XoGePlane> facePlanesOf(const alLimitBox& box) {
    std::vector<XoGePlane> planes;
    for (int index = 0; index < alLimitBox::faceCount; ++index) {
        if (!box.getFaceAt(index))
            return {};
        planes.push_back(facePlaneOf(box, index));
    }
    return planes;
}

std::optional<LimitCorners> cornersOf(const MultiPlaneFilter& limits) {
    if (limits.GetPlaneCount() != alLimitBox::faceCount)
        return std::nullopt;
    const auto face = [&](int index) { return HalfSpace::behind(limits.getPlaneEq(index)); };
    LimitCorners corners;
    for (int i = 0; i < std::ssize(corners); ++i) {
        // Corner 5 has bits 0 and 2 set, so it is where planes 1, 2 and 5 meet.
        const auto corner = commonPoint(face(i & 1), face(2 + (i >> 1 & 1)), face(4 + (i >> 2 & 1)));
        if (!corner)
            return std::nullopt;
        corners[i] = *corner;
    }
    return corners;
}

std::vector<XoGePlane> facePlanesThrough(const LimitCorners& corners) {
    // The middle corner of each triple shares an edge with the other two, so their differences
    // span the face. Face 0 takes corners 0, 2 and 6, all with bit 0 clear.
    constexpr std::array<std::array<int, 3>, alLimitBox::faceCount> cornersOfFace{
        {{0, 2, 6}, {7, 3, 1}, {5, 1, 0}, {2, 3, 7}, {0, 1, 3}, {7, 5, 4}}};
    const VqVector3d center = meanOf(corners);
    std::vector<XoGePlane> planes;
    for (const auto& [first, middle, last] : cornersOfFace) {
        const VqVector3d& origin = corners[middle];
        const VqVector3d normal = (corners[first] - origin).cross(corners[last] - origin).normalized();
        // Mirrored corners reverse the cross product, so a normal that points towards the centre
        // is flipped.
        planes.emplace_back(toXoGePoint(origin), toXoGeVector(normal.dot(origin - center) < 0 ? -normal : normal));
    }
    return planes;
}

VqVector3d centerOf(const MultiPlaneFilter& limits) {
    const auto corners = cornersOf(limits);
    return corners ? meanOf(*corners) : VqVector3d();
}

} // namespace Calvenor::Vistrane::Engine
