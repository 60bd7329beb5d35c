/*
 * Builds the two thick-line programs, each with a geometry stage, from a common vertex shader. The
 * uniforms they share get their names from one table, `named`.
 */
#include <vistrane/effects/line_effects.h>

#include <vistrane/effects/shader_sources.h>

namespace Calvenor::Vistrane::Engine {

using namespace EffectShaders;

std::array<NamedUniform, 7> ThickLineUniforms::named() {
    return {{{"WVP", wvp},
             {"WindowInfo", windowInfo},
             {"_FilterWidth", filterWidth},
             {"TotalHalfWidth", totalHalfWidth},
             {"LineSmooth", lineSmooth},
             {"LineColor", lineColor},
             {"NearPlaneZ", nearPlaneZ}}};
}

bool KAAThickLineEffect::init() {
    return addShaders(thick_line_vert, thick_line_frag, thick_line_geom) && findUniforms(named());
}

bool KAAThickStippleLineEffect::init() {
    // The stipple uniforms exist only in this program, so they are looked up separately after the
    // shared ones.
    return addShaders(thick_line_vert, stipple_line_frag, stipple_line_geom) && findUniforms(named()) &&
           findUniforms({{"StippleFactor", stippleFactor}, {"StipplePattern", stipplePattern}});
}

} // namespace Calvenor::Vistrane::Engine
