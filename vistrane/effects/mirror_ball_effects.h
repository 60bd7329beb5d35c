#pragma once

// The effects of the mirror balls and their panorama board. One without a `registeredName` is not registered: it needs
// OpenGL 3.3, and whoever wants it builds it through `KEffect::init`.

#include <vistrane/effects/effect.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

/// The panorama: a texture as it is.
class KMirrorBallPanoBoardEffect : public KEffect {
public:
    static constexpr wchar_t registeredName[] = L"MirrorBallPanoBoard";

    Uniform wvp, texture;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// A shape in one colour.
class KMirrorBallPanoBoardFrameEffect : public KEffect {
public:
    static constexpr wchar_t registeredName[] = L"MirrorBallPanoBoardFrame";

    Uniform wvp, finalColor;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::Position); }
};

/// Where a unit sphere stands and how it is seen. Its far side is left out whether or not faces are culled.
struct BallUniforms {
    Uniform wvp, world;
    Uniform orthographicMode; ///< 1 takes `viewDir` for the line of sight, 0 the line from `eye`.
    Uniform eye, viewDir;

    /// Each with its name in the GLSL that both ball programs share.
    std::array<NamedUniform, 5> named();
};

/// A shell that is clear where it faces the eye and brightest at its silhouette.
class KMirrorBallGlowBalloonEffect : public KEffect, public BallUniforms {
public:
    static constexpr wchar_t registeredName[] = L"MirrorBallGlowBalloon";

    Uniform inflate; ///< How far the shell lies outside the ball, in radii.
    Uniform glowColor;
    Uniform glowStrength; ///< An exponent: the greater, the thinner the rim.

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndNormal); }
};

/// A glossy ball, lit from both sides, into draw buffer 0, and `id` into draw buffer 1.
class KMirrorBallHighlightEffect : public KEffect, public BallUniforms {
public:
    static constexpr wchar_t registeredName[] = L"MirrorBallHighlight";

    Uniform id; ///< A vec4.
    Uniform alpha, mirrorBallColor;
    Uniform specColor, specCoef, specExpon;
    Uniform lightVec; ///< Towards the light; its length is the brightness.
    /// A highlight weaker than the minimum keeps the share `glossyDrop` of itself, one above the maximum all.
    Uniform glossyMax, glossyMin, glossyDrop;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndNormal); }
};

/// A panorama, with grey for black, into draw buffer 0; the same times `brightScale`, with the float `id` as its
/// alpha, into draw buffer 1.
class KMirrorBallFirstPassEffect : public KEffect {
public:
    Uniform wvp, id, brightScale, texture;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

/// The sum of two textures, clamped and opaque. It takes positions in clip space.
class KMirrorBallFinalCompoPassEffect : public KEffect {
public:
    Uniform texture1, texture2;

private:
    bool init() override;
    void bindAttributeLocation() override { bindAttributes(Attributes::PositionAndTexCoord); }
};

} // namespace Calvenor::Vistrane::Engine
