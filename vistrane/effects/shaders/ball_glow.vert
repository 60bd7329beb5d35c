#version 130
#include "ball_vertex.glsl"

uniform float Inflate;

void main() {
    placeVertex(Inflate);
}
