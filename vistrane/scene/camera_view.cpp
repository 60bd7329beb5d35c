/*
 * Measures how large a box appears on screen and turns that size into a level of detail. The
 * constructor derives the combined matrix, its inverse, the frustum and the near plane's normal
 * once, and the const methods then only read them. `calcLOD` takes the larger side of what
 * `calcPixelSize` returns and counts halvings of it.
 */
#include <vistrane/scene/camera_view.h>

#include <vistrane/platform/math/kernel_conversions.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace Calvenor::Vistrane::Engine {

alCameraView::alCameraView(const VqTransform& modelView, const VqProjection& projection, int width, int height,
                           float pointSize)
    : m_camera{modelView, projection, width, height, pointSize}, m_combined(projection * modelView),
      m_invCombined(m_combined.getInverse()) {
    // The order matters: the normal is read from the frustum, and `middleOfView` falls back on the
    // normal when there is no far point.
    m_frustum.setFrustum(m_combined);
    m_nearNormal = toVqVector(m_frustum.getPlaneAt(alFrustum::NearPlane).normal());

    const VqVector3d middle = middleOfView();
    const VqVector3d unitAside = middle + getSide(modelView).normalized();
    const VqVector3d span = m_combined.transformPoint(unitAside) - m_combined.transformPoint(middle);
    // Clip space is two units wide, so multiplying by the full width counts double: a span of 0.1
    // on 1000 pixels gives 100, though it covers 50.
    m_camera.pixelSize = std::abs(std::hypot(span.x, span.y) * width);
    m_camera.halfCenterDistToNearPlane = m_frustum.signedDistance(alFrustum::NearPlane, middle);
}

/// Halfway between the clip planes, under the middle pixel.
VqVector3d alCameraView::middleOfView() const {
    constexpr double smallestW = 1e-7;
    constexpr double depthWithoutFarPlane = 1000.0;
    const auto middleOf = [](int pixels) {
        // Integer division picks a whole pixel: 4 pixels give 0.0, but 5 give pixel 2 and so -0.2.
        const int middlePixel = pixels / 2;
        return 2.0 * middlePixel / pixels - 1.0;
    };
    const auto atDepth = [&](double z) -> std::optional<VqVector3d> {
        const VqVector4d point = m_invCombined.toClip({middleOf(getViewportWidth()), middleOf(getViewportHeight()), z});
        // A `w` near zero or below means that no finite point lies there, as with a far plane at
        // infinity.
        if (point.w >= smallestW)
            return point.xyz() / point.w;
        return std::nullopt;
    };
    const VqVector3d nearPoint = atDepth(-1.0).value_or(VqVector3d());
    const VqVector3d farPoint = atDepth(1.0).value_or(nearPoint + m_nearNormal * depthWithoutFarPlane);
    return (nearPoint + farPoint) * 0.5;
}

VqVector2d alCameraView::calcPixelSize(const VqBox& box, const VqGenericTransformation& toWorld) const {
    if (box.isEmpty())
        return {};

    std::array<VqVector3d, VqBox::cornerCount> corners = getCorners(box);
    toWorld.transformPoints(corners);

    VqBox2D onScreen;
    bool reachesPastNearPlane = false;
    bool reachesBeforeFarPlane = false;
    for (const VqVector3d& corner : corners) {
        VqVector4d clip = m_combined.toClip(corner);
        // A corner behind the eye would project to the wrong side, so it is moved up to the near plane.
        if (clip.z < -clip.w) [[unlikely]]
            clip = m_combined.toClip(corner - m_nearNormal * m_frustum.signedDistance(alFrustum::NearPlane, corner));
        else
            reachesPastNearPlane = true;
        reachesBeforeFarPlane |= clip.z <= clip.w;
        // With `w` at 0 the division is left out, so the bounds stay finite.
        onScreen.updateBounds(VqVector2d(clip.x, clip.y) / (clip.w == 0 ? 1.0 : clip.w));
    }

    constexpr VqBox2D screen({-1.0, -1.0}, {1.0, 1.0});
    // The box is dropped only when every corner fails the same depth test or the bounds miss the
    // screen.
    if (!reachesPastNearPlane || !reachesBeforeFarPlane || !onScreen.intersectWith(screen))
        return {};
    const VqVector2d size = onScreen.getSize();
    return {size.x * getViewportWidth() * 0.5, size.y * getViewportHeight() * 0.5};
}

int alCameraView::calcLOD(const VqBox& box, const VqGenericTransformation& toWorld) const {
    const VqVector2d size = calcPixelSize(box, toWorld);
    double pixels = std::max(size.x, size.y);
    // Negated so that a NaN size also gives 0.
    if (!(pixels > 0.0))
        return 0;
    // Halving infinity leaves it infinite, so the loop below would not end.
    if (std::isinf(pixels))
        return std::numeric_limits<int>::max();

    // Halving reaches 0 in the end, but never a negative size.
    const double threshold = std::max(getPointSize(), 0.0f);
    // With a point size of 30, 100 pixels shrink to 50 and then 25: two halvings, so level 3.
    int level = 1;
    for (; pixels > threshold; pixels *= 0.5)
        ++level;
    return level;
}

} // namespace Calvenor::Vistrane::Engine
