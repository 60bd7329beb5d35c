/*
 * Turns points, colours and texture coordinates in the caller's memory into OpenGL draw calls.
 * Overloads that take one colour repeat it for each vertex and go on to the overload that takes an
 * array. Circles and arcs are first computed as point lists and then drawn as lines or a fan.
 * Textured figures share one helper that starts the shader, binds the texture, draws and ends the
 * shader. The arrays are read during the call, so the caller may release them afterwards.
 */
#include <vistrane/render/client_arrays.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/hardware_shader.h>
#include <vistrane/render/shape_render.h>

#include <array>

namespace Calvenor::Vistrane::Engine {
namespace {

template <std::size_t Count>
std::array<VqVector4f, Count> repeated(const VqVector4f& colour) {
    std::array<VqVector4f, Count> colours;
    colours.fill(colour);
    return colours;
}

// drawLines expects a colour for each point, so the single colour is copied as often as there are
// points.
void drawStrip(alHardwareRenderer& renderer, const std::vector<VqVector3f>& points, const VqVector4f& colour,
               int width) {
    const std::vector colours(points.size(), colour);
    renderer.drawLines(points.data(), colours.data(), static_cast<int>(points.size()), width);
}

void drawTextured(alHardwareShader* shader, alHardwareTexture* texture, const ClientArrays& arrays, GLenum mode,
                  int count) {
    // A missing shader, or one that does not start, means nothing is drawn, and endUse is not
    // called for a use that never began.
    if (!shader || !shader->beginUse())
        return;
    // Has to follow beginUse, since in OpenGL a uniform is set on the program in use.
    shader->setSampler("tex", texture, true);
    arrays.draw(mode, count);
    shader->endUse();
}

bool programHas(const alVertexAttribute& attribute) {
    // OpenGL reports the location of an attribute the program lacks as -1. Held in an unsigned
    // 32-bit field that reads 4294967295, and the cast makes it negative again.
    return static_cast<int>(attribute.index) >= 0;
}

} // namespace

// The mode is an OpenGL primitive type, and count is a number of vertices. Attributes the program
// lacks are skipped both when enabling and when disabling, so the two loops must use the same
// test.
void alHardwareRendererOGL::drawPrimitive(int mode, const Point* points,
                                          const std::vector<alVertexAttribute>& attributes, int count) {
    for (const alVertexAttribute& attribute : attributes) {
        if (!programHas(attribute))
            continue;
        glEnableVertexAttribArray(attribute.index);
        glVertexAttribPointer(attribute.index, attribute.components, attribute.type, attribute.normalized,
                              attribute.stride, attribute.data);
    }
    ClientArrays{points}.draw(mode, count);
    // An array left enabled would make later draws read through a pointer into memory the caller
    // may have freed.
    for (const alVertexAttribute& attribute : attributes) {
        if (programHas(attribute))
            glDisableVertexAttribArray(attribute.index);
    }
}

// Sets up no arrays of its own: it draws vertices first to first + count - 1 from whatever is
// bound and enabled at the time.
void alHardwareRendererOGL::drawPrimitive(int mode, int first, int count) {
    glDrawArrays(mode, first, count);
}

void alHardwareRendererOGL::drawLine(const Point* points, const Color* colours, int width) {
    // The width stays in force after the call.
    setLineWidth(width);
    ClientArrays{points, colours}.draw(GL_LINES, 2);
}

void alHardwareRendererOGL::drawLine(const Point* points, const Color& colour, int width) {
    drawLine(points, repeated<2>(colour).data(), width);
}

void alHardwareRendererOGL::drawLines(const Point* points, const Color* colours, int count, int width) {
    EngineShapeRender::drawLines(points, colours, count, width);
}

void alHardwareRendererOGL::drawPoints(const Point* points, const Color* colours, int count, int stride, int size) {
    if (count < 1)
        return;
    // A size of 0 or less keeps the current point size. OpenGL would answer such a value with an
    // error.
    if (size > 0)
        glPointSize(static_cast<float>(size));
    ClientArrays{.points = points, .colours = colours, .stride = stride}.draw(GL_POINTS, count);
}

void alHardwareRendererOGL::drawStippledLine(const Point* points, const Color* colours, int factor, int pattern,
                                             int width) {
    // Stippling lasts until the end of this scope, so the line must be drawn inside it.
    const ScopedEnable stipple(GL_LINE_STIPPLE);
    // The low 16 bits of the pattern are used, starting with the lowest. With factor 1, 0x0F0F
    // draws four pixels and skips four; factor 2 doubles both to eight.
    glLineStipple(factor, static_cast<GLushort>(pattern));
    drawLine(points, colours, width);
}

void alHardwareRendererOGL::drawCircle(VqVector3d axis, VqVector3d centre, double radius, const Color& colour,
                                       int segments, int width) {
    drawStrip(*this, circleOutline(axis, centre, radius, segments), colour, width);
}

void alHardwareRendererOGL::drawCircle(Point axis, Point centre, float radius, const Color& colour, int segments,
                                       int width) {
    drawStrip(*this, circleOutline(axis, centre, radius, segments), colour, width);
}

void alHardwareRendererOGL::drawFilledCircle(Point axis, Point centre, float radius, const Color& colour,
                                             int segments) {
    std::vector<Point> fan = circleOutline(axis, centre, radius, segments);
    // The first vertex of a fan belongs to all its triangles, so putting the centre there joins it
    // to each pair of neighbouring outline points.
    fan.insert(fan.begin(), centre);
    drawInColour(GL_TRIANGLE_FAN, fan, colour);
}

void alHardwareRendererOGL::drawArc(const VqVector2f& centre, float radius, float startAngle, float endAngle,
                                    const double (*matrix)[4], const Color& colour, int segments) {
    // Without a segment there is no line to draw, and a negative count could wrap to a huge size
    // in the conversion below.
    if (segments < 1)
        return;
    // An arc of 4 segments has 5 points, since both ends count.
    std::vector<VqVector2f> arc(static_cast<std::size_t>(segments) + 1);
    VqMath::generateArc(centre, radius, startAngle, endAngle, arc.data(), segments);
    // The four rows of four doubles lie one after another in memory, so they can be read as 16
    // values.
    const VqMatrix4x4T<float> placement(reinterpret_cast<const double*>(matrix));
    std::vector<Point> points;
    points.reserve(arc.size());
    // The arc is computed flat, at z = 0, and the matrix then places it in space.
    for (const VqVector2f& point : arc)
        points.push_back(placement.multiplyRowMajor({point.x, point.y, 0}));
    drawStrip(*this, points, colour, 1);
}

void alHardwareRendererOGL::drawFilledRect(const Point* points, const Color* colours) {
    drawQuads(points, colours, 4);
}

void alHardwareRendererOGL::drawFilledRect(const Point* points, const Color& colour) {
    drawFilledRect(points, repeated<4>(colour).data());
}

void alHardwareRendererOGL::drawFilledTriangle(const Point* points, const Color* colours) {
    drawTriangles(points, colours, 3);
}

void alHardwareRendererOGL::drawFilledTriangle(const Point* points, const Color& colour) {
    drawFilledTriangle(points, repeated<3>(colour).data());
}

void alHardwareRendererOGL::drawTriangles(const Point* points, const Color* colours, int count) {
    ClientArrays{points, colours}.draw(GL_TRIANGLES, count);
}

// The count is in vertices, not quads: two quads need a count of 8, with as many points and
// colours.
void alHardwareRendererOGL::drawQuads(const Point* points, const Color* colours, int count) {
    ClientArrays{points, colours}.draw(GL_QUADS, count);
}

void alHardwareRendererOGL::drawTexturedQuad(const Point* points, const TexCoord* texCoords, alHardwareTexture* texture,
                                             const std::wstring& shaderName) {
    drawTextured(getShader(shaderName), texture, {.points = points, .texCoords = texCoords}, GL_QUADS, 4);
}

void alHardwareRendererOGL::drawTexturedTriangle(const Point* points, const TexCoord* texCoords,
                                                 alHardwareTexture* texture, const std::wstring& shaderName) {
    drawTextured(getShader(shaderName), texture, {.points = points, .texCoords = texCoords}, GL_TRIANGLES, 3);
}

// Unlike the other textured calls, this one does not start the shader. The caller calls beginUse
// and sets the texture and uniforms beforehand, and the use ends here.
void alHardwareRendererOGL::drawTexturedTriangles(const Point* points, const TexCoord* texCoords, int count,
                                                  alHardwareShader* shader) {
    if (!shader)
        return;
    ClientArrays{.points = points, .texCoords = texCoords}.draw(GL_TRIANGLES, count);
    shader->endUse();
}

void alHardwareRendererOGL::drawColorRampQuad(const Point* points, const float* rampCoords, alHardwareTexture* ramp) {
    // There is one float for each corner, a position along the ramp, so the array holds 4 values
    // and not 8.
    drawTextured(getShader(ShaderName::ramp), ramp, {.points = points, .texCoords = rampCoords, .texComponents = 1},
                 GL_QUADS, 4);
}

void alHardwareRendererOGL::drawIcon(const Point* points, const TexCoord* texCoords, const Color& colour,
                                     const std::wstring& textureName) {
    // If there is no texture of that name, the icon is left out.
    if (alHardwareTexture* icon = getTexture(textureName))
        drawTextured(getShader(ShaderName::lightIcon), icon, {points, repeated<4>(colour).data(), texCoords}, GL_QUADS,
                     4);
}

} // namespace Calvenor::Vistrane::Engine
