#pragma once

#include <vistrane/platform/api/generic_transformation.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/math/transform.h>

namespace Calvenor::Vistrane::Engine {

/// The camera behind a view, as culling, picking and drawing read it.
struct CameraViewParams {
    VqTransform modelView;
    VqProjection projection;
    int viewportWidth = 0;
    int viewportHeight = 0;
    float pointSize = 0.0f;
    double pixelSize = 0.0;                 ///< See `alCameraView::getPixelSize`.
    double halfCenterDistToNearPlane = 0.0; ///< See `alCameraView::getHalfCenterDistToNearPlane`.
};

/// What culling sees of a camera: something that says how much detail a box deserves.
/// The host owns its views and registers them with the project.
class alView {
public:
    alView() = default;
    alView(const alView&) = default;
    alView& operator=(const alView&) = default;
    virtual ~alView() = default;

    /// The level of detail for `box`, which `toWorld` carries into the world. 0 means that it cannot be seen.
    virtual int calcLOD(const VqBox& box, const VqGenericTransformation& toWorld) const = 0;
    virtual bool hasCameraParameters() const { return false; }
    /// Leaves `parameters` alone unless the view has a camera.
    virtual void getCameraParameters(CameraViewParams& /*parameters*/) const {}
    virtual unsigned short getLODReduction() const { return 0; }

    /// Kept for the view's owner.
    void setK2NativeOrtho(bool nativeOrtho) { m_k2NativeOrtho = nativeOrtho; }
    bool getK2NativeOrtho() const { return m_k2NativeOrtho; }

private:
    bool m_k2NativeOrtho = false;
};

} // namespace Calvenor::Vistrane::Engine
