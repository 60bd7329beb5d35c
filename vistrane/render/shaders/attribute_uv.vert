#version 120

attribute vec2 uvCoords;
varying vec2 uv;

void main() {
    uv = uvCoords;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
