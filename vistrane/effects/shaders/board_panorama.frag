#version 130

uniform sampler2D MirrorBallTexture;

smooth in vec2 texCoord;
out vec4 FragColor;

void main() {
    FragColor = texture2D(MirrorBallTexture, texCoord);
}
