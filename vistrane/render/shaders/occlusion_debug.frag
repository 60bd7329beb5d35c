#version 120
#include "occluder_mask.glsl"

uniform vec4 nodeColor;

void main() {
    if (isHole())
        discard;
    gl_FragData[0] = nodeColor;
}
