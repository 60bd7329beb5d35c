#include "deferred_surface.glsl"

uniform vec3 lightDirection;

void main() {
    gl_FragData[0] = litFrom(-lightDirection);
}
