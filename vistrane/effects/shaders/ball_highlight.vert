#version 130
#include "ball_vertex.glsl"

void main() {
    placeVertex(0.0);
}
