#version 130

// White text on black: the glyphs are opaque, and the rest of their box only dims what lies behind it.

const float BACKGROUND_ALPHA = 0.2;

uniform sampler2D textTexture;

smooth in vec2 texCoord;
out vec4 FragColor;

void main() {
    vec3 colour = texture2D(textTexture, texCoord).rgb;
    FragColor = vec4(colour, colour.r + BACKGROUND_ALPHA);
}
