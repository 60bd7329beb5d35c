attribute vec2 texCoordIn;
varying vec2 uv;

void main() {
    uv = texCoordIn;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
