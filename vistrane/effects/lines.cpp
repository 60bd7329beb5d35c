/*
 * Draws lines in two ways. The smooth drawers activate an effect, set its width and edge uniforms,
 * and leave the common uniforms, blending and draw call to `drawSegments`. `KLine` and
 * `KStippleLine` use OpenGL's own line width and stipple instead and need no effect. Smooth lines
 * depend on the viewport size last given to `updateViewportParams`.
 */
#include <vistrane/effects/lines.h>

#include <vistrane/effects/drawing_scopes.h>
#include <vistrane/effects/line_effects.h>
#include <vistrane/render/client_arrays.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Calvenor::Vistrane::Engine {
namespace {

// The shaders clip at a near plane only when its distance is above 0.
constexpr float noNearPlane = -1;

// Values of `ThickLineUniforms::lineSmooth`.
constexpr float softEdge = 0.7f;
constexpr float crispEdge = 0.3f;
constexpr float narrowestCrispLine = 3;

VqProjection projectionAlone() {
    return VqProjection::fromColumnMajor(glMatrix(GL_PROJECTION_MATRIX).data());
}

VqProjection projectionWithModelView() {
    // The right-hand matrix acts first, so points go through the model-view matrix and then the
    // projection.
    return projectionAlone() * VqProjection::fromColumnMajor(glMatrix(GL_MODELVIEW_MATRIX).data());
}

} // namespace

void SmoothLineDrawer::updateViewportParams(int width, int height) {
    const VqVector2f size(static_cast<float>(width), static_cast<float>(height));
    // An 800 by 600 viewport gives 800, 600, 0.00125 and about 0.00167. Neither side may be 0,
    // because of the reciprocals.
    m_windowInfo = {size.x, size.y, 1 / size.x, 1 / size.y};
}

void SmoothLineDrawer::drawSegments(const ThickLineUniforms& uniforms, const VqVector3f* vertices, int vertexCount,
                                    const VqProjection& wvp, const VqVector4f& color, float nearPlaneZ) const {
    // These go to the program in use, so the caller must hold its effect active until this
    // function returns.
    uniforms.wvp.set(wvp);
    uniforms.windowInfo.set(m_windowInfo);
    uniforms.lineColor.set(color);
    uniforms.nearPlaneZ.set(nearPlaneZ);

    // The mask covers the switches for culling and blending as well as the blend function, which
    // are changed below.
    const ScopedAttributes hostState(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    // With culling on, a quad that winds the other way would disappear.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    selectCoverageBlending();
    ClientArrays{vertices}.draw(GL_LINES, vertexCount);
}

void KAALine::drawAALine(const VqVector3f* points, VqVector4f color, float width) const {
    drawAALines(points, color, 2, width);
}

void KAALine::drawAALines(const VqVector3f* points, VqVector4f color, int count, float width) const {
    if (!points || count < 2)
        return;
    // The effect takes separate segments, so inner points are doubled: 4 points become 3 segments
    // with 6 vertices.
    std::vector<VqVector3f> segments;
    segments.reserve(2 * static_cast<std::size_t>(count - 1));
    for (int i = 1; i < count; ++i)
        segments.insert(segments.end(), {points[i - 1], points[i]});
    renderThickLineEffect(segments.data(), static_cast<int>(segments.size()), projectionAlone(), color, width,
                          noNearPlane);
}

void KAALine::drawTriangleBoundary(const VqVector3f* points, const VqVector4f& color, float width) const {
    if (!points)
        return;
    // Repeating the first corner closes the outline, which `drawAALines` turns into three
    // segments.
    const std::array outline{points[0], points[1], points[2], points[0]};
    drawAALines(outline.data(), color, outline.size(), width);
}

void KAALine::drawAALine3d(const VqVector3f* points, VqVector4f color, float nearPlaneZ, float width) const {
    // Unlike the drawing calls above, this one applies the model-view matrix too. `points` must
    // hold two points, as nothing checks it here.
    renderThickLineEffect(points, 2, projectionWithModelView(), color, width, nearPlaneZ);
}

bool KAALine::renderThickLineEffect(const VqVector3f* vertices, int vertexCount, const VqProjection& wvp,
                                    const VqVector4f& color, float width, float nearPlaneZ) const {
    const ScopedEffect<KAAThickLineEffect> effect(m_effects);
    if (!effect)
        return false;
    constexpr float fringe = 1;
    effect->filterWidth.set(fringe);
    // The quad is one pixel wider on each side to make room for the fade. A width of 4 reaches 3
    // pixels from the centre: alpha is 0 at the border, 0.7 one pixel in, and almost 1 in the
    // middle.
    effect->totalHalfWidth.set(width / 2 + fringe);
    // Lines thinner than 3 pixels get the softer edge.
    effect->lineSmooth.set(width < narrowestCrispLine ? softEdge : crispEdge);
    drawSegments(*effect, vertices, vertexCount, wvp, color, nearPlaneZ);
    return true;
}

void KAAStippleLine::drawAAStippleLine(const VqVector3f* points, const VqVector4f& color, int factor, int pattern,
                                       int width) const {
    renderThickStippleLineEffect(points, 2, projectionAlone(), color, factor, pattern, width, noNearPlane);
}

void KAAStippleLine::drawAAStippleLine3d(const VqVector3f* points, const VqVector4f& color, int factor, int pattern,
                                         float nearPlaneZ, int width) const {
    renderThickStippleLineEffect(points, 2, projectionWithModelView(), color, factor, pattern, width, nearPlaneZ);
}

bool KAAStippleLine::renderThickStippleLineEffect(const VqVector3f* vertices, int vertexCount, const VqProjection& wvp,
                                                  const VqVector4f& color, int factor, int pattern, int width,
                                                  float nearPlaneZ) const {
    const ScopedEffect<KAAThickStippleLineEffect> effect(m_effects);
    if (!effect)
        return false;
    const float halfWidth = static_cast<float>(width) / 2;
    // Distances are measured in half widths here, so the fade grows with the line. A width of 4
    // gives a scale of 0.5 and a reach of 4 pixels, hence a scaled distance of 2 and an alpha of 1
    // - 0.7 ^ 4, about 0.76, at the centre. `width` must be above 0.
    effect->filterWidth.set(1 / halfWidth);
    effect->totalHalfWidth.set(2 * halfWidth);
    effect->lineSmooth.set(softEdge);
    // Raises a factor of 0 or less to 1, the least that the effect takes.
    effect->stippleFactor.set(std::max(factor, 1));
    effect->stipplePattern.set(pattern);
    drawSegments(*effect, vertices, vertexCount, wvp, color, nearPlaneZ);
    return true;
}

void KLine::drawLine(const VqVector3f* points, VqVector4f color, float width) const {
    // `drawLines` wants a colour for each vertex, so the single colour is given to both ends.
    const std::array colors{color, color};
    drawLines(points, colors.data(), colors.size(), width);
}

void KLine::drawLines(const VqVector3f* points, const VqVector4f* colors, int count, float width) const {
    // OpenGL rejects a width of 0 or less, so such a value keeps the current width. A width set
    // here stays in force after the call.
    if (width > 0)
        glLineWidth(width);
    ClientArrays{points, colors}.draw(GL_LINE_STRIP, count);
}

void KStippleLine::drawStippleLine(const VqVector3f* points, const VqVector4f* colors, int factor, int pattern,
                                   int width) const {
    glEnable(GL_LINE_STIPPLE);
    // Only the low 16 bits of `pattern` count: 0x1F0F0 becomes 0xF0F0.
    glLineStipple(factor, static_cast<GLushort>(pattern));
    KLine().drawLines(points, colors, 2, static_cast<float>(width));
    // Stippling is off afterwards even if the caller had it on.
    glDisable(GL_LINE_STIPPLE);
}

} // namespace Calvenor::Vistrane::Engine
