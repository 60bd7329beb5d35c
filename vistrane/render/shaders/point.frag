#version 130

flat in vec4 colour, normal, material;

void main() {
    gl_FragData[0] = colour;
    gl_FragData[1] = normal;
    gl_FragData[2] = material;
}
