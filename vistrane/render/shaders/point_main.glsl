#include "point_shading.glsl"

// Clipping drops such a point before it costs a fragment.
const vec4 OUTSIDE_THE_VIEW = vec4(8.0, 8.0, 8.0, 1.0);

flat out vec4 colour, normal, material;

void main() {
    Point point = readPoint();
    bool shows = shade(point, colour);
    normal = encodeNormal(point.normal);
    material = point.position;
    gl_PointSize = sizeUnlessHovered(pointSize);
    gl_Position = shows ? gl_ModelViewProjectionMatrix * point.position : OUTSIDE_THE_VIEW;
}
