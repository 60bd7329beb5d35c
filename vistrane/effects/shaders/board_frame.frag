#version 130

uniform vec4 FinalColor;

out vec4 FragColor;

void main() {
    FragColor = FinalColor;
}
