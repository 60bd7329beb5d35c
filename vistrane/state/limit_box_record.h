#pragma once

#include <vistrane/platform/math/vector.h>

#include <array>
#include <string>

namespace Calvenor::Vistrane::Engine {

struct FaceNode {
    std::array<VqVector3d, 4> corners;
};

/// The limit box, as its `onLoad` takes it.
struct LimitBoxNode {
    std::array<FaceNode, 6> faces;
    bool visible = false;
    std::wstring nodeName;
    bool firstTime = false;
};

} // namespace Calvenor::Vistrane::Engine
