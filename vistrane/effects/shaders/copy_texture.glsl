uniform sampler2D QUADTexture;

smooth in vec2 texCoord;
out vec4 FragColor;

void main() {
    FragColor = texture2D(QUADTexture, texCoord);
}
