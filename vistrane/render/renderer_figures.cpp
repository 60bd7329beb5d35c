/*
 * Draws the renderer's composite figures: a grid, a rectangle with rounded corners, box outlines,
 * and solids such as spheres and cones. The grid and the boxes are broken down into single
 * drawLine calls, while the rounded rectangle is built as one outline that serves for both fill
 * and border. The box overloads all end in the one that takes eight Point corners. Polygons and
 * solids are passed straight on to EngineShapeRender.
 */
#include <vistrane/render/client_arrays.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/shape_render.h>

#include <array>
#include <cmath>
#include <limits>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr float axisBrightening = 1.2f;
constexpr int axisWidth = 2;

/// Whether adding `spacing` moves every float between the two ends, so that a walk along the grid ends.
bool advancesThroughout(float halfSize, float spacing) {
    // Floats lie furthest apart at the outer end, so the gap just above halfSize is the largest
    // the walk meets. An addition of half a gap or less can round back to the same value. At
    // halfSize 16777216 the gap is 2, so a spacing of 1 is refused. Zero and negative spacings are
    // refused too.
    const float coarsestStep = std::nextafter(halfSize, std::numeric_limits<float>::infinity()) - halfSize;
    return spacing > coarsestStep / 2;
}

// Returns 40 points: for each of the four sides, the two ends of the straight edge and then 8
// points round the corner that follows. The outline is convex as long as the radius is at most
// half the shorter side, and the triangle fan that fills it relies on that.
std::vector<VqVector3f> roundedOutline(float x, float y, float width, float height, float radius) {
    constexpr int arcPoints = 8;
    constexpr float arcStep = 0.2f;
    constexpr float quarterTurn = 1.57075f, halfTurn = 3.1415f, threeQuarterTurn = 4.7122498f;
    const float left = x + radius, right = x + width - radius, top = y + radius, bottom = y + height - radius;

    std::vector<VqVector3f> outline;
    const auto addEdgeAndCorner = [&](VqVector2f from, VqVector2f to, VqVector2f centre, float angle) {
        outline.emplace_back(from.x, from.y, 0);
        outline.emplace_back(to.x, to.y, 0);
        // The last arc point lies at 7 * 0.2 = 1.4 radians, short of the quarter turn of about
        // 1.57. The first point of the next side closes the gap.
        for (int i = 0; i < arcPoints; ++i, angle += arcStep)
            outline.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), 0);
    };
    // With y growing downwards the walk runs clockwise from the top left. Each starting angle
    // points from the corner's centre to the end of the edge just added.
    addEdgeAndCorner({left, y}, {right, y}, {right, top}, threeQuarterTurn);
    addEdgeAndCorner({x + width, top}, {x + width, bottom}, {right, bottom}, 0);
    addEdgeAndCorner({right, y + height}, {left, y + height}, {left, bottom}, quarterTurn);
    addEdgeAndCorner({x, bottom}, {x, top}, {left, top}, halfTurn);
    return outline;
}

} // namespace

void alHardwareRendererOGL::drawGrid(float halfSize, float spacing, const VqTransform& transform, const Color& colour) {
    const auto drawCross = [&](double offset, const Color& lineColour, int width) {
        const auto place = [&](double x, double y) { return Point(transform * VqVector3d(x, y, 0)); };
        drawLine(std::array{place(-halfSize, offset), place(halfSize, offset)}.data(), lineColour, width);
        drawLine(std::array{place(offset, -halfSize), place(offset, halfSize)}.data(), lineColour, width);
    };
    enableAlphaBlending();
    // A spacing too small to move the offset would loop forever, so the grid lines are left out
    // and just the two axes are drawn.
    if (advancesThroughout(halfSize, spacing)) {
        // A halfSize of 10 and a spacing of 5 give offsets -10, -5, 0, 5 and 10, that is ten
        // lines.
        for (float offset = -halfSize; offset <= halfSize; offset += spacing)
            drawCross(offset, colour, 1);
    }
    // Drawn last, so that the wider, brighter axes come after the grid lines they cover.
    drawCross(0, Color(colour.xyz() * axisBrightening, colour.w), axisWidth);
    // Width and blending are set to fixed values, not to what the caller had: blending is off on
    // return even if it was on before.
    setLineWidth(1);
    glDisable(GL_BLEND);
}

void alHardwareRendererOGL::drawBevelledRect(int x, int y, int width, int height, int radius, const Color& fill,
                                             const Color& border, int lineWidth) {
    const auto outline = roundedOutline(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                        static_cast<float>(height), static_cast<float>(radius));
    // The fill goes first so that the border is drawn over it.
    drawInColour(GL_TRIANGLE_FAN, outline, fill);
    setLineWidth(lineWidth);
    drawInColour(GL_LINE_LOOP, outline, border);
}

void alHardwareRendererOGL::drawBoundByCorners(const Point* corners, const Color& colour) {
    // Two corners share an edge when their indices differ in exactly one bit: 1 and 3 do, 1 and 2
    // do not. The corners must therefore be ordered with one bit of the index for each box
    // direction.
    constexpr int edges[][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& [from, to] : edges)
        drawLine(std::array{corners[from], corners[to]}.data(), colour, 1);
}

void alHardwareRendererOGL::drawBoundByCorners(const VqVector3d* corners, const Color& colour) {
    // The vector is a temporary, but it lives until the call returns, and the lines have been
    // issued by then.
    drawBoundByCorners(std::vector<Point>(corners, corners + VqBox::cornerCount).data(), colour);
}

void alHardwareRendererOGL::drawDebugBounds(const VqBox& box, const Color& colour) {
    // An empty box has no extent to outline, so nothing is drawn.
    if (!box.isEmpty())
        drawBoundByCorners(getCorners(box).data(), colour);
}

void alHardwareRendererOGL::drawOrientedBounds(const VqOrientedBoundingBox& box, const Color& colour) {
    drawBoundByCorners(getCorners(box).data(), colour);
}

void alHardwareRendererOGL::drawCylinder(float radius, float height, const Point& centre, float azimuth, float tilt) {
    EngineShapeRender::drawCylinder(radius, height, centre, azimuth, tilt);
}

void alHardwareRendererOGL::drawPolygon(const Point* points, const Color* colours, int count) {
    EngineShapeRender::drawPolygon(points, colours, count);
}

void alHardwareRendererOGL::drawPolygon(const Point* points, const Color& colour, int count) {
    EngineShapeRender::drawPolygon(points, colour, count);
}

void alHardwareRendererOGL::drawTorus(const Point& centre, const Point& axis, float ringRadius, float tubeRadius) {
    EngineShapeRender::drawTorus(centre, axis, ringRadius, tubeRadius);
}

void alHardwareRendererOGL::drawCone(const Point& apex, const Point& axis, float radius1, float radius2,
                                     float halfAngle) {
    EngineShapeRender::drawCone(apex, axis, radius1, radius2, halfAngle);
}

void alHardwareRendererOGL::drawSphere(const Point& centre, float radius, const Color& colour, int stacks, int slices) {
    EngineShapeRender::drawSphere(centre, radius, colour, stacks, slices);
}

} // namespace Calvenor::Vistrane::Engine
