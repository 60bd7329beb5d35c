#version 330
#include "gaussian.glsl"

uniform float PixelSizeX;

void main() {
    FragColor = blur(vec2(PixelSizeX, 0.0));
}
