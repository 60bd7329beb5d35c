#pragma once

// Shapes that a host leaves with the project and reads back to draw. The engine only stores them.
// Colours are red, green, blue and alpha from 0 to 1.

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/vector.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

struct alDebugBounds {
    VqBox m_box;
    VqVector4T<float> m_color;
};

struct alDebugPoint {
    VqVector3T<float> m_position;
    VqVector4T<float> m_color;
};

struct alDebugTriangle {
    std::array<VqVector3T<float>, 3> m_corners;
    VqVector4T<float> m_color;
};

struct alDebugQuad {
    std::array<VqVector3T<float>, 4> m_corners; ///< In drawing order.
    VqVector4T<float> m_color;
};

} // namespace Calvenor::Vistrane::Engine
