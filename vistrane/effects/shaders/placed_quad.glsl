// A textured shape placed by a matrix. With FLIP_V the texture's last row lies at v = 0.

uniform mat4 WVP;

in vec3 vertexIn;
in vec2 texCoordIn;
smooth out vec2 texCoord;

void main() {
#ifdef FLIP_V
    texCoord = vec2(texCoordIn.x, 1.0 - texCoordIn.y);
#else
    texCoord = texCoordIn;
#endif
    gl_Position = WVP * vec4(vertexIn, 1.0);
}
