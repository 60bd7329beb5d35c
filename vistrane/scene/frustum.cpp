/*
 * Turns a projection matrix into six inward planes and tests points, spheres and boxes against
 * them. `setFrustum` extracts the planes first, because the corners and the far rectangle are
 * worked out from where they meet. The tests read just the equations, which `setPlane` keeps in
 * step with the planes. A test ends at the first plane that shuts the volume out.
 */
#include <vistrane/scene/frustum.h>

#include <vistrane/geometry/line.h>
#include <vistrane/platform/math/kernel_conversions.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

XoGePlane planeOf(const VqVector4d& coefficients) {
    return XoGePlane(coefficients.x, coefficients.y, coefficients.z, coefficients.w);
}

} // namespace

alFrustum::alFrustum() {
    // The equation of a default plane, z = 0.
    m_equations.fill({0.0, 0.0, 1.0, 0.0});
}

// The equation is read back from the plane, so the two describe the same thing. Radii and margins
// are compared with its result, which calls for unit normals.
void alFrustum::setPlane(int index, const XoGePlane& plane) {
    m_planes[index] = plane;
    VqVector4d& equation = m_equations[index];
    plane.getCoefficients(equation.x, equation.y, equation.z, equation.w);
}

void alFrustum::setFrustum(const VqProjection& matrix) {
    // A point is inside while each of its clip coordinates lies between -w and w.
    const VqVector4d& w = matrix.getRow(3);
    // Row 3 minus row 0, applied to a point, gives w - x, which is negative beyond the right side:
    // x = 3 with w = 2 gives -1. The other planes follow the same pattern.
    setPlane(RightPlane, planeOf(w - matrix.getRow(0)));
    setPlane(LeftPlane, planeOf(w + matrix.getRow(0)));
    setPlane(BottomPlane, planeOf(w + matrix.getRow(1)));
    setPlane(TopPlane, planeOf(w - matrix.getRow(1)));
    setPlane(NearPlane, planeOf(w + matrix.getRow(2)));

    const VqVector4d farCoefficients = w - matrix.getRow(2);
    // With no x, y or z part there is no normal to build a plane from. The comparison is exact, so
    // a very distant far plane still counts as finite.
    m_infiniteFarPlane = farCoefficients.xyz().lengthSquared() == 0.0;
    // The default plane merely fills the slot. The tests skip it because `FarPlane` comes last and
    // `getPlaneCount` then answers 5.
    setPlane(FarPlane, m_infiniteFarPlane ? XoGePlane() : planeOf(farCoefficients));
    calcClippingPoints();
}

// `modelView` applies first, so the planes come out in the frame that it maps from.
void alFrustum::setFrustum(const VqProjection& projection, const VqTransform& modelView) {
    setFrustum(projection * modelView);
}

void alFrustum::calcClippingPoints() {
    constexpr PlaneIndex sidesAtCorner[cornersPerEnd][2] = {
        {LeftPlane, TopPlane}, {RightPlane, TopPlane}, {RightPlane, BottomPlane}, {LeftPlane, BottomPlane}};

    // Where planes fail to meet, a corner repeats the one before it.
    XoGePoint3d point;
    XoGeLine3d edge;
    for (int corner = m_infiniteFarPlane ? cornersPerEnd : 0; corner < 2 * cornersPerEnd; ++corner) {
        const auto [side, otherSide] = sidesAtCorner[corner % cornersPerEnd];
        // Two side planes meet in a line, and the end plane cuts that line at the corner. Corner
        // 5, for example, takes the right, top and near planes.
        if (m_planes[side].intersectWith(m_planes[otherSide], edge))
            m_planes[corner < cornersPerEnd ? FarPlane : NearPlane].intersectWith(edge, point);
        m_corners[corner] = toVqVector(point);
    }

    const VqVector3f across(m_corners[1] - m_corners[0]);
    const VqVector3f down(m_corners[3] - m_corners[0]);
    m_farOrigin = VqVector3f(m_corners[0]);
    m_farWidth = across.length();
    m_farHeight = down.length();
    m_farHorizontal = across.normalized();
    m_farVertical = down.normalized();
}

// The result is a position, not a direction: 0.5 and 0.5 give the middle of the far rectangle.
void alFrustum::getRayDir(VqVector3f& out, float x, float y) const {
    out = m_farOrigin + m_farHorizontal * (x * m_farWidth) + m_farVertical * (y * m_farHeight);
}

bool alFrustum::pointInFrustum(const VqVector3f& point) const {
    return pointInFrustum(VqVector3d(point));
}

bool alFrustum::sphereInFrustum(const VqVector3d& center, double radius) const {
    for (int plane = 0; plane < getPlaneCount(); ++plane) {
        // With radius 2, a centre at -2 is out and one at -1.9 still passes.
        if (signedDistance(plane, center) <= -radius)
            return false;
    }
    return true;
}

bool alFrustum::BoxInfrustumLazy(const VqBox& box) const {
    return !box.isEmpty() && reachesInsideEveryPlane(getCorners(box));
}

// Moves the eight corners themselves instead of boxing them again, which would enlarge a rotated
// box.
bool alFrustum::transformedBoxInFrustum(const VqBox& box, const VqTransform& transform) const {
    auto corners = getCorners(box);
    for (VqVector3d& corner : corners)
        corner = transform * corner;
    return !box.isEmpty() && reachesInsideEveryPlane(corners);
}

// A box is refused only when all its corners fail the same plane. One that encloses the whole
// volume therefore passes, though none of its corners is inside.
bool alFrustum::reachesInsideEveryPlane(const std::array<VqVector3d, VqBox::cornerCount>& corners) const {
    constexpr double margin = 0.01;
    for (int plane = 0; plane < getPlaneCount(); ++plane) {
        const auto inside = [&](const VqVector3d& corner) { return signedDistance(plane, corner) > margin; };
        if (std::ranges::none_of(corners, inside))
            return false;
    }
    return true;
}

} // namespace Calvenor::Vistrane::Engine
