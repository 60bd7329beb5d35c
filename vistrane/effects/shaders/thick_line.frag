#version 330
#include "line_coverage.glsl"

void main() {
    shadeLine();
}
