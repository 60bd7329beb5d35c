// A textured shape whose positions are in clip space already.

in vec3 vertexIn;
in vec2 texCoordIn;
smooth out vec2 texCoord;

void main() {
    texCoord = texCoordIn;
    gl_Position = vec4(vertexIn, 1.0);
}
