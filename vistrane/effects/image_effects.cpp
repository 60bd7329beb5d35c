/*
 * Pairs the vertex and fragment shaders of each picture effect and connects its `Uniform` members
 * to their GLSL names. Each `init` builds first and looks names up second, since locations exist
 * only after a successful link; the && keeps that order and passes a failed build on.
 */
#include <vistrane/effects/image_effects.h>

#include <vistrane/effects/shader_sources.h>

namespace Calvenor::Vistrane::Engine {

using namespace EffectShaders;

bool KImageSmoothTransitionEffect::init() {
    return addShaders(screen_quad_vert, cross_fade_frag) && findUniforms({{"FadeInTexture", fadeInTexture},
                                                                          {"FadeOutTexture", fadeOutTexture},
                                                                          {"BlendFactorIn", blendFactorIn},
                                                                          {"BlendFactorOut", blendFactorOut}});
}

bool KTexturedQuadEffect::init() {
    // Shares its fragment shader with `KHTexturedQuadEffect`; the turned v and the matrix come
    // from the vertex shader.
    return addShaders(flipped_quad_vert, copy_texture_frag) && findUniforms({{"WVP", wvp}, {"QUADTexture", texture}});
}

bool KHTexturedQuadEffect::init() {
    return addShaders(screen_quad_vert, copy_texture_frag) && findUniforms({{"QUADTexture", texture}});
}

bool KTextEffect::init() {
    return addShaders(flipped_quad_vert, text_frag) && findUniforms({{"WVP", wvp}, {"textTexture", texture}});
}

bool KDownsampleEffect::init() {
    return addShaders(screen_quad_330_vert, downsample_frag) && findUniforms({{"QUADTexture", texture}});
}

std::array<NamedUniform, 4> GaussianUniforms::named() {
    // The pairs hold references to this object's members, so `findUniforms` writes the locations
    // straight into them.
    return {{{"QUADTexture", texture},
             {"FilterWidth", filterWidth},
             {"FilterWidthScale", filterWidthScale},
             {"FilterStrength", filterStrength}}};
}

bool KHorizontalGaussianEffect::init() {
    return addShaders(screen_quad_330_vert, gaussian_horizontal_frag) && findUniforms(named()) &&
           findUniforms({{"PixelSizeX", pixelSize}});
}

bool KVerticalGaussianEffect::init() {
    return addShaders(screen_quad_330_vert, gaussian_vertical_frag) && findUniforms(named()) &&
           findUniforms({{"PixelSizeY", pixelSize}});
}

} // namespace Calvenor::Vistrane::Engine
