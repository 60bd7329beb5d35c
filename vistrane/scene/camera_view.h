#pragma once

#include <vistrane/scene/frustum.h>
#include <vistrane/scene/view.h>

namespace Calvenor::Vistrane::Engine {

/// The view of a camera at one moment, which chooses levels of detail by size on screen.
/// It never changes: make a new one when the camera moves.
class alCameraView : public alView {
public:
    /// `pointSize` is the size in pixels up to which a box needs only the first level.
    alCameraView(const VqTransform& modelView, const VqProjection& projection, int width, int height, float pointSize);

    /// 1 for a box no larger than the point size, and one more for each halving that it takes to get there.
    /// 0 for a box that cannot be seen, and the largest `int` for one of infinite size.
    int calcLOD(const VqBox& box, const VqGenericTransformation& toWorld) const override;
    bool hasCameraParameters() const override { return true; }
    void getCameraParameters(CameraViewParams& parameters) const override { parameters = m_camera; }

    /// The width and height in pixels of the projected box, not clipped to the screen; zero when it cannot be seen.
    VqVector2T<double> calcPixelSize(const VqBox& box, const VqGenericTransformation& toWorld) const;

    const VqTransform& getModelviewMatrix() const { return m_camera.modelView; }
    const VqProjection& getProjectionMatrix() const { return m_camera.projection; }
    const VqProjection& getCombinedMatrix() const { return m_combined; }
    const VqProjection& getInvertCombinedMatrix() const { return m_invCombined; }
    const alFrustum& getFrustum() const { return m_frustum; }
    int getViewportWidth() const { return m_camera.viewportWidth; }
    int getViewportHeight() const { return m_camera.viewportHeight; }
    float getPointSize() const { return m_camera.pointSize; }
    /// Twice the number of pixels that one world unit spans halfway between the clip planes.
    double getPixelSize() const { return m_camera.pixelSize; }
    /// How far that halfway point lies beyond the near plane.
    double getHalfCenterDistToNearPlane() const { return m_camera.halfCenterDistToNearPlane; }

private:
    VqVector3T<double> middleOfView() const;

    CameraViewParams m_camera;
    VqProjection m_combined;
    VqProjection m_invCombined;
    alFrustum m_frustum;
    VqVector3T<double> m_nearNormal;
};

} // namespace Calvenor::Vistrane::Engine
