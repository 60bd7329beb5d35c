// One pass of a separable blur. The weights are not normalised.

const int MAX_TAPS = 20;
const float PI = 3.141592;
const float DEVIATION_PER_HALF_WIDTH = 0.35;

uniform sampler2D QUADTexture;
uniform int FilterWidth;
uniform float FilterWidthScale, FilterStrength;

smooth in vec2 texCoord;
out vec4 FragColor;

float gaussian(float x, float variance) {
    return exp(-x * x / (2.0 * variance)) / sqrt(2.0 * PI * variance);
}

// `texel` is one texel along the direction of the pass.
vec4 blur(vec2 texel) {
    float halfWidth = float(FilterWidth) * 0.5;
    float deviation = halfWidth * DEVIATION_PER_HALF_WIDTH;
    vec3 sum = vec3(0.0);
    for (int tap = 0; tap < min(FilterWidth, MAX_TAPS); ++tap) {
        float offset = float(tap) - halfWidth;
        float weight = gaussian(offset * (1.0 - FilterStrength), deviation * deviation);
        sum += texture2D(QUADTexture, texCoord + offset * FilterWidthScale * texel).rgb * weight;
    }
    return vec4(clamp(sum, 0.0, 1.0), 1.0);
}
