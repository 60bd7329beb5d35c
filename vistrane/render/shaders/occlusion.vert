#version 120

// Encodes which block a pixel shows, for a target with 16 bits to a channel: red is the scan's index plus one,
// green and blue are the block's number modulo and divided by 65535, and alpha is its projected size.

const float U16_TO_FLOAT = 1.0 / 65535.0;

uniform int treeIndex;
uniform vec4 nearPlaneEq;
uniform float distanceNearPlane;
uniform float pixelSize;

attribute vec2 voxInfo; // The block's number and its radius.
attribute vec2 uvCoords;

varying vec2 uv;
varying vec4 feedback;

void main() {
    float away = abs(dot(nearPlaneEq.xyz, gl_Vertex.xyz) + nearPlaneEq.w);
    float projectedSize = distanceNearPlane / away * pixelSize * voxInfo.y;
    float number = voxInfo.x * U16_TO_FLOAT;
    feedback = vec4(float(treeIndex + 1) * U16_TO_FLOAT, fract(number), floor(number) * U16_TO_FLOAT,
                    projectedSize * U16_TO_FLOAT);
    uv = uvCoords;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
