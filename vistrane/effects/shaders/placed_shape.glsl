uniform mat4 WVP;

in vec3 vertexIn;

void main() {
    gl_Position = WVP * vec4(vertexIn, 1.0);
}
