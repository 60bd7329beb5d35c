#version 330
#include "line_coverage.glsl"

const int PATTERN_BITS = 16;

uniform int StippleFactor; // Pixels for each bit; at least 1.
uniform int StipplePattern;

flat in vec2 NormalizedLineDir;
flat in vec2 BasePoint;

void main() {
    int pixels = int(abs(dot(gl_FragCoord.xy - BasePoint, NormalizedLineDir)));
    int bit = pixels / StippleFactor % PATTERN_BITS;
    if ((StipplePattern & (1 << bit)) == 0)
        discard;
    shadeLine();
}
