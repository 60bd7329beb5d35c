varying vec2 uv;
varying vec3 normal;

void main() {
    uv = gl_MultiTexCoord0.st;
    normal = gl_Normal;
    gl_Position = ftransform();
}
