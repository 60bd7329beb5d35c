#version 330

uniform sampler2D QUADTexture1, QUADTexture2;

smooth in vec2 texCoord;
out vec4 FragColor;

void main() {
    vec4 sum = texture2D(QUADTexture1, texCoord) + texture2D(QUADTexture2, texCoord);
    FragColor = vec4(clamp(sum.rgb, 0.0, 1.0), 1.0);
}
