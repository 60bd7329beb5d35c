#version 330

const vec3 UNSCANNED = vec3(0.7); // Stands in where the panorama is black.

uniform sampler2D MirrorBallTexture;
uniform float ID, BrightScale;

smooth in vec2 texCoord;
out vec4 FragColor[2];

void main() {
    vec3 colour = texture2D(MirrorBallTexture, texCoord).rgb;
    if (colour == vec3(0.0))
        colour = UNSCANNED;
    FragColor[0] = vec4(colour, 1.0);
    FragColor[1] = vec4(colour * BrightScale, ID);
}
