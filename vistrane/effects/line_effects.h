#pragma once

// The effects behind `KAALine` and `KAAStippleLine`. They take `GL_LINES` and need OpenGL 3.3.

#include <vistrane/effects/effect.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

struct ThickLineUniforms {
    Uniform wvp;
    Uniform windowInfo;     ///< The viewport's width and height, then their reciprocals.
    Uniform filterWidth;    ///< Scales the distance from the border of a segment's quad.
    Uniform totalHalfWidth; ///< How many pixels the quad reaches beyond the segment on every side.
    Uniform lineSmooth;     ///< At scaled distance d from a border the alpha is 1 - `lineSmooth` ^ (d * d).
    Uniform lineColor;
    Uniform nearPlaneZ; ///< The distance of the near plane to clip at; not above 0 for none.

    /// Each with its name in the GLSL that both line programs share.
    std::array<NamedUniform, 7> named();
};

class KAAThickLineEffect : public KEffect, public ThickLineUniforms {
public:
    static constexpr wchar_t registeredName[] = L"AATHICKLINEEFFECT";

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::Position); }
};

class KAAThickStippleLineEffect : public KEffect, public ThickLineUniforms {
public:
    static constexpr wchar_t registeredName[] = L"AATHICKSTIPPLELINEEFFECT";

    Uniform stippleFactor;  ///< An int of at least 1: pixels for each bit.
    Uniform stipplePattern; ///< An int of 16 bits, the lowest first.

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::Position); }
};

} // namespace Calvenor::Vistrane::Engine
