#include "deferred_surface.glsl"

uniform vec3 lightPos, lightDirection;
uniform float innerConeAngle, outerConeAngle; // Cosines.

void main() {
    vec3 towardsLight = normalize(lightPos - surfacePosition());
    float cosine = dot(-towardsLight, lightDirection);
    float spot = clamp((cosine - innerConeAngle) / (innerConeAngle - outerConeAngle), 0.0, 1.0);
    gl_FragData[0] = cosine > innerConeAngle ? litFrom(towardsLight) * spot : vec4(0.0);
}
