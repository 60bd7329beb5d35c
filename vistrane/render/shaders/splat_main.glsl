#include "point_shading.glsl"

const float MAX_POINT_SIZE = 16.0;

uniform float pointScaleOrtho, pointScalePersp;

out vec4 splatColour, splatNormal, splatEncodedNormal;
out float splatSize; // The diameter in pixels; negative for a point that does not show.

void main() {
    Point point = readPoint();
    bool shows = shade(point, splatColour);
    vec4 inEye = gl_ModelViewMatrix * point.position;
    float size = min(pointScalePersp / length(inEye.xyz / inEye.w) + pointScaleOrtho, MAX_POINT_SIZE) * pointSize;
    splatSize = shows ? abs(sizeUnlessHovered(size)) : -1.0;
    splatNormal = point.normal;
    splatEncodedNormal = encodeNormal(point.normal);
    gl_Position = point.position;
}
