#version 130

flat in vec4 colour, normal, material;
in vec2 onDisc;

void main() {
    if (dot(onDisc, onDisc) > 1.0)
        discard;
    gl_FragData[0] = colour;
    gl_FragData[1] = normal;
    gl_FragData[2] = material;
}
