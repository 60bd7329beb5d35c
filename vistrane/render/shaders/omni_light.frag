#include "deferred_surface.glsl"

uniform vec3 lightPos;
uniform float invLightRadius;

void main() {
    vec3 toLight = lightPos - surfacePosition();
    gl_FragData[0] = litFrom(normalize(toLight)) * max(0.0, 1.0 - length(toLight) * invLightRadius);
}
