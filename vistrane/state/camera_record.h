#pragma once

#include <vistrane/platform/math/rotation.h>

#include <string>

namespace Calvenor::Vistrane::Engine {

/// The orbit camera, as its `onLoad` takes it.
struct CameraNode {
    VqQuaternion orientation; ///< A zero quaternion loads as no rotation.
    VqVector3d center;
    double distance = 0;
    bool orthographic = false;
    bool visible = false;
    std::wstring nodeName;
    double nearPlane = 0;
    double farPlane = 0;
    double fieldOfView = 0; ///< In degrees.
    int upAxis = 0;         ///< As `alVeyraCamera::setUpAxis` takes it: 1 to 6 choose a transform.
};

struct ActiveViewportNode : CameraNode {};

} // namespace Calvenor::Vistrane::Engine
