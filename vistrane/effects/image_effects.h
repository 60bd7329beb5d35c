#pragma once

// The effects that put pictures on the screen. One without a `wvp` takes positions in clip space. One without a
// `registeredName` is not registered: it needs OpenGL 3.3, and whoever wants it builds it through `KEffect::init`.

#include <vistrane/effects/effect.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

/// A cross-fade: the weighted sum of two textures, clamped and opaque.
class KImageSmoothTransitionEffect : public KEffect {
public:
    static constexpr wchar_t registeredName[] = L"IST";

    Uniform fadeInTexture, fadeOutTexture;
    Uniform blendFactorIn, blendFactorOut;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// A texture with v turned over, so that it stands upright where y grows downward.
class KTexturedQuadEffect : public KEffect {
public:
    static constexpr wchar_t registeredName[] = L"TexturedQuad";

    Uniform wvp, texture;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// A texture as it is.
class KHTexturedQuadEffect : public KEffect {
public:
    static constexpr wchar_t registeredName[] = L"HTexturedQuad";

    Uniform texture;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// A texture of `KText`, with v turned over: opaque glyphs on a ground that covers by a fifth.
class KTextEffect : public KEffect {
public:
    static constexpr wchar_t registeredName[] = L"Text";

    Uniform wvp, texture;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// A texture as it is, for drawing into a smaller target.
class KDownsampleEffect : public KEffect {
public:
    Uniform texture;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// Has no program. A blur is the two passes below, one after the other.
class KGaussianEffect : public KEffect {
private:
    bool init() override { return true; }
    void bindAttributeLocation() override {}
};

struct GaussianUniforms {
    Uniform texture;
    Uniform filterWidth;      ///< An int: the number of taps, of which the first 20 are taken.
    Uniform filterWidthScale; ///< Texels from one tap to the next.
    Uniform filterStrength;   ///< 0 weights the taps by a bell curve; towards 1 they all get its peak.
    Uniform pixelSize;        ///< One texel along the pass, in texture coordinates.

    /// Each but `pixelSize` with its name in the GLSL that both passes share.
    std::array<NamedUniform, 4> named();
};

class KHorizontalGaussianEffect : public KEffect, public GaussianUniforms {
private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

class KVerticalGaussianEffect : public KEffect, public GaussianUniforms {
private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

} // namespace Calvenor::Vistrane::Engine
