#version 130

uniform sampler2D FadeInTexture, FadeOutTexture;
uniform float BlendFactorIn, BlendFactorOut;

smooth in vec2 texCoord;
out vec4 FragColor;

void main() {
    vec4 sum = BlendFactorIn * texture2D(FadeInTexture, texCoord) +
               BlendFactorOut * texture2D(FadeOutTexture, texCoord);
    FragColor = vec4(clamp(sum.rgb, 0.0, 1.0), 1.0);
}
