/*
 * Builds the shader programs for the balls and their panorama board. Each `init` adds a vertex and
 * a fragment shader, then ties the uniforms' GLSL names to the members through which callers set
 * them. The first failure ends it with false, and the lookups come last because they need the
 * program. A name here must match the shader's spelling, so rename both together.
 */
#include <vistrane/effects/mirror_ball_effects.h>

#include <vistrane/effects/shader_sources.h>

namespace Calvenor::Vistrane::Engine {

using namespace EffectShaders;

bool KMirrorBallPanoBoardEffect::init() {
    return addShaders(placed_quad_vert, board_panorama_frag) &&
           findUniforms({{"WVP", wvp}, {"MirrorBallTexture", texture}});
}

bool KMirrorBallPanoBoardFrameEffect::init() {
    return addShaders(board_frame_vert, board_frame_frag) && findUniforms({{"WVP", wvp}, {"FinalColor", finalColor}});
}

// The two ball effects look these up before their own, so a uniform added here has to be in both
// programs.
std::array<NamedUniform, 5> BallUniforms::named() {
    return {{
        {"WVP", wvp},
        {"World", world},
        {"OrthographicMode", orthographicMode},
        {"Eye", eye},
        {"ViewDir", viewDir},
    }};
}

bool KMirrorBallGlowBalloonEffect::init() {
    return addShaders(ball_glow_vert, ball_glow_frag) && findUniforms(named()) &&
           findUniforms({{"Inflate", inflate}, {"GlowColor", glowColor}, {"GlowStrength", glowStrength}});
}

// `ID` is the packed index that `ballUnderMouse` reads back; the others only shape the look.
bool KMirrorBallHighlightEffect::init() {
    return addShaders(ball_highlight_vert, ball_highlight_frag) && findUniforms(named()) &&
           findUniforms({{"ID", id},
                         {"Alpha", alpha},
                         {"MirrorBallColor", mirrorBallColor},
                         {"SpecColor", specColor},
                         {"SpecCoef", specCoef},
                         {"SpecExpon", specExpon},
                         {"LightVec", lightVec},
                         {"GlossyMax", glossyMax},
                         {"GlossyMin", glossyMin},
                         {"GlossyDrop", glossyDrop}});
}

bool KMirrorBallFirstPassEffect::init() {
    return addShaders(placed_quad_330_vert, ball_first_pass_frag) &&
           findUniforms({{"WVP", wvp}, {"ID", id}, {"BrightScale", brightScale}, {"MirrorBallTexture", texture}});
}

bool KMirrorBallFinalCompoPassEffect::init() {
    return addShaders(screen_quad_330_vert, ball_composition_frag) &&
           findUniforms({{"QUADTexture1", texture1}, {"QUADTexture2", texture2}});
}

} // namespace Calvenor::Vistrane::Engine
