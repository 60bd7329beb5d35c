#pragma once

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

/// A view volume: six planes whose normals point inward, and the eight corners where they meet.
/// The tests allocate nothing and may run on several threads at once.
class alFrustum {
public:
    enum PlaneIndex : int { TopPlane, BottomPlane, LeftPlane, RightPlane, NearPlane, FarPlane };
    static constexpr int maxPlanes = 6;

    alFrustum();

    /// The volume that `matrix` maps to OpenGL's clip cube, in the frame that it maps from.
    void setFrustum(const VqProjection& matrix);
    /// The volume in the world.
    void setFrustum(const VqProjection& projection, const VqTransform& modelView);
    /// Recomputes the corners and the far rectangle. With an infinite far plane the far ones keep their values.
    void calcClippingPoints();

    /// A point on a plane is outside.
    bool pointInFrustum(const VqVector3T<double>& point) const { return sphereInFrustum(point, 0.0); }
    bool pointInFrustum(const VqVector3T<float>& point) const;
    /// False when the sphere lies wholly outside one plane.
    bool sphereInFrustum(const VqVector3T<double>& center, double radius) const;
    /// False when no corner is more than 0.01 inside one of the planes. A box beside an edge of the volume can pass.
    /// An empty box never does.
    bool BoxInfrustumLazy(const VqBox& box) const;
    /// `BoxInfrustumLazy` as 1 or 0.
    int BoxInFrustum(const VqBox& box) const { return BoxInfrustumLazy(box) ? 1 : 0; }
    /// `BoxInfrustumLazy` on the corners of `box` carried by `transform`.
    bool transformedBoxInFrustum(const VqBox& box, const VqTransform& transform) const;

    /// The point of the far rectangle at the fractions `x` and `y` from its top left corner.
    void getRayDir(VqVector3T<float>& out, float x, float y) const;

    /// 6, or 5 with an infinite far plane: the leading planes that bound the volume.
    int getPlaneCount() const { return m_infiniteFarPlane ? maxPlanes - 1 : maxPlanes; }
    bool isInfiniteFarPlane() const { return m_infiniteFarPlane; }
    /// All six planes, in the order of `PlaneIndex`.
    const XoGePlane* getPlaneList() const { return m_planes.data(); }
    const XoGePlane& getPlaneAt(int index) const { return m_planes[index]; }
    /// The distance of `point` from a plane, positive on the inner side.
    double signedDistance(int plane, const VqVector3T<double>& point) const {
        const VqVector4T<double>& e = m_equations[plane];
        return e.x * point.x + e.y * point.y + e.z * point.z + e.w;
    }
    /// Corners 0 to 3 are the far ones and 4 to 7 the near ones, each clockwise from the top left.
    const VqVector3T<double>& getCorner(int index) const { return m_corners[index]; }

private:
    void setPlane(int index, const XoGePlane& plane);
    bool reachesInsideEveryPlane(const std::array<VqVector3T<double>, VqBox::cornerCount>& corners) const;

    static constexpr int cornersPerEnd = 4;

    std::array<VqVector3T<double>, 2 * cornersPerEnd> m_corners;
    std::array<XoGePlane, maxPlanes> m_planes;
    std::array<VqVector4T<double>, maxPlanes> m_equations; ///< The planes again, in the form the tests read.
    VqVector3T<float> m_farOrigin;
    VqVector3T<float> m_farHorizontal;
    VqVector3T<float> m_farVertical;
    float m_farWidth = 0.0f;
    float m_farHeight = 0.0f;
    bool m_infiniteFarPlane = false;
};

} // namespace Calvenor::Vistrane::Engine
