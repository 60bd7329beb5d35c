#version 330
#include "gaussian.glsl"

uniform float PixelSizeY;

void main() {
    FragColor = blur(vec2(0.0, PixelSizeY));
}
