#pragma once

#include <vistrane/platform/math/vector.h>

namespace Calvenor::Vistrane::Engine {

/// Simple figures, drawn into the current OpenGL context with its current matrices. Angles are in radians.
/// Cylinder, torus and cone are half-transparent yellow.
class EngineShapeRender {
public:
    using Point = VqVector3T<float>;
    using Color = VqVector4T<float>;

    static void drawCircle(float radius, const Point& centre, const Point& axis, const Color& colour, int segments);
    /// One connected strip.
    static void drawLines(const Point* points, const Color* colours, int count, int width);

    /// Convex polygons, blended when the caller has blending on.
    static void drawPolygon(const Point* points, const Color* colours, int count);
    static void drawPolygon(const Point* points, const Color& colour, int count);

    /// An open tube whose axis leans from z by `tilt` towards `azimuth`. Blends, and leaves blending off.
    static void drawCylinder(float radius, float height, const Point& centre, float azimuth, float tilt);
    /// Blended when the caller has blending on.
    static void drawTorus(const Point& centre, const Point& axis, float ringRadius, float tubeRadius);
    /// The band between two radii of a cone that opens against `axis`. Blended when the caller has blending on.
    static void drawCone(const Point& apex, const Point& axis, float radius1, float radius2, float halfAngle);
    /// Blends, and leaves blending off.
    static void drawSphere(const Point& centre, float radius, const Color& colour, int stacks, int slices);
};

} // namespace Calvenor::Vistrane::Engine
