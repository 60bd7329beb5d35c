#version 120
#include "occluder_mask.glsl"

varying vec4 feedback;

void main() {
    if (isHole())
        discard;
    gl_FragData[0] = feedback;
}
