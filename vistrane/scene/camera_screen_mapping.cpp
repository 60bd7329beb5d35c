/*
 * Maps points to pixels and back through the matrices that `look` or `setFromMatrices` has made.
 * The overloads widen their input to double, add w = 1 where it is absent, and end in `toDevice`
 * or `fromDevice`; `pixelOf` narrows to float last. Plain forms pass `m_world`, and the
 * `WithGlobalTransform` forms pass `m_global`, which `look` does not refresh. Both directions also
 * depend on the size given to `setSize`.
 */
#include <vistrane/scene/camera.h>

#include <vistrane/platform/math/math.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

VqVector2f pixelOf(const VqVector3d& device) {
    return {static_cast<float>(device.x), static_cast<float>(device.y)};
}

} // namespace

VqVector3d alCamera::toDevice(const Matrices& matrices, const VqVector4d& point, bool flip) const {
    const VqVector4d clip = matrices.combined * point;
    // Division by w is impossible here. A negative w, behind the eye in a perspective view, is
    // divided as usual, so such a point gets a pixel too.
    if (clip.w == 0.0)
        return {0.0, 0.0, 1.0};
    // Brings -1 to 1 into 0 to 1. Clip (1, 1, 0, 2) becomes (0.75, 0.75, 0.5), which at 800 x 600
    // is column 600, row 450 from the bottom or 150 from the top.
    const VqVector3d fraction = clip.xyz() / clip.w * 0.5 + VqVector3d(0.5, 0.5, 0.5);
    const double row = fraction.y * m_height;
    return {fraction.x * m_width, flip ? m_height - row : row, fraction.z};
}

VqVector3d alCamera::fromDevice(const Matrices& matrices, const VqVector4d& device, bool& ok, bool flip) const {
    constexpr double smallestW = 1e-8;
    const double row = flip ? m_height - device.y : device.y;
    // Undoes `toDevice` step by step, after the row has been turned to count from the bottom:
    // column 600 of 800 gives 0.5. Width and height must not be 0.
    const VqVector4d clip(2.0 * device.x / m_width - 1.0, 2.0 * row / m_height - 1.0, 2.0 * device.z - 1.0, device.w);
    const VqVector4d point = matrices.invCombined * clip;
    ok = std::abs(point.w) >= smallestW;
    return ok ? point.xyz() / point.w : VqVector3d();
}

void alCamera::rayThrough(const Matrices& matrices, int x, int y, VqVector3d& origin, VqVector3d& direction) const {
    const auto atDepth = [&](double depth) {
        bool ok = false;
        return fromDevice(matrices, VqVector4d(x, y, depth, 1.0), ok, true);
    };
    // Two depths on the same pixel define the ray without an eye position, so perspective and
    // orthographic projections work alike.
    origin = atDepth(0.0);
    direction = (atDepth(1.0) - origin).normalized();
}

bool alCamera::project(const VqVector3d& point, int& x, int& y, bool flip) const {
    const VqVector3d device = getDeviceCoordinates({point, 1.0}, flip);
    // Close to the plane of the eye the coordinates can exceed the range of `int`, where a plain
    // cast would be undefined.
    x = VqMath::saturate<int>(device.x);
    y = VqMath::saturate<int>(device.y);
    // Tests w again, because the (0, 0) stored for a point in the plane of the eye is also a real
    // pixel.
    return m_world.combined.toClip(point).w != 0.0;
}

VqVector3d alCamera::getDeviceCoordinates(const VqVector4d& point, bool flip) const {
    return toDevice(m_world, point, flip);
}

VqBox2D alCamera::toViewportBounds(const VqBox& box) const {
    VqBox2D bounds;
    // The corners bound the whole box only while it lies entirely in front of the eye; a corner in
    // the eye's plane counts as pixel (0, 0).
    for (const VqVector3d& corner : getCorners(box))
        bounds.updateBounds(VqVector2d(projectCamera(corner, true)));
    return bounds;
}

VqVector2f alCamera::projectCamera(const VqVector4d& point, bool flip) const {
    return pixelOf(toDevice(m_world, point, flip));
}

VqVector2f alCamera::projectCamera(const VqVector3d& point, bool flip) const {
    return projectCamera(VqVector4d(point, 1.0), flip);
}

VqVector2f alCamera::projectCamera(const VqVector3f& point, bool flip) const {
    return projectCamera(VqVector3d(point), flip);
}

VqVector2f alCamera::projectCamera(const VqVector4f& point, bool flip) const {
    return projectCamera(VqVector4d(point), flip);
}

// `device.w` enters the clip position unchanged, so a plain pixel position needs w = 1.
VqVector3d alCamera::unProjectCamera(const VqVector4d& device, bool& ok, bool flip) const {
    return fromDevice(m_world, device, ok, flip);
}

VqVector3d alCamera::unProjectCamera(const VqVector3d& device, bool& ok, bool flip) const {
    return fromDevice(m_world, {device, 1.0}, ok, flip);
}

void alCamera::createRay(int x, int y, VqVector3d& origin, VqVector3d& direction) const {
    rayThrough(m_world, x, y, origin, direction);
}

VqVector2f alCamera::projectCameraWithGlobalTransform(const VqVector4d& point, bool flip) const {
    return pixelOf(toDevice(m_global, point, flip));
}

VqVector2f alCamera::projectCameraWithGlobalTransform(const VqVector3d& point, bool flip) const {
    return projectCameraWithGlobalTransform(VqVector4d(point, 1.0), flip);
}

VqVector2f alCamera::projectCameraWithGlobalTransform(const VqVector3f& point, bool flip) const {
    return projectCameraWithGlobalTransform(VqVector3d(point), flip);
}

VqVector2f alCamera::projectCameraWithGlobalTransform(const VqVector4f& point, bool flip) const {
    return projectCameraWithGlobalTransform(VqVector4d(point), flip);
}

VqVector3d alCamera::unProjectCameraWithGlobalTransform(const VqVector4d& device, bool& ok, bool flip) const {
    return fromDevice(m_global, device, ok, flip);
}

VqVector3d alCamera::unProjectCameraWithGlobalTransform(const VqVector3d& device, bool& ok, bool flip) const {
    return fromDevice(m_global, {device, 1.0}, ok, flip);
}

// The ray comes out in coordinates from before the up axis is applied, ready to be tested against
// points in that same space.
void alCamera::createRayWithGlobalTransform(int x, int y, VqVector3d& origin, VqVector3d& direction) const {
    rayThrough(m_global, x, y, origin, direction);
}

} // namespace Calvenor::Vistrane::Engine
