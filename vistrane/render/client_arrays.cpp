/*
 * Draws from vertex arrays in the caller's memory, switching on the optional arrays only for the
 * one call.
 */
#include <vistrane/render/client_arrays.h>

namespace Calvenor::Vistrane::Engine {

void ClientArrays::draw(GLenum mode, int count) const {
    if (!points || count < 1)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    // OpenGL reads this memory only when drawing, so it must stay valid until glDrawArrays
    // returns. A stride of 0 means tightly packed.
    glVertexPointer(3, GL_FLOAT, stride, points);
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, stride, colours);
    }
    if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(texComponents, GL_FLOAT, stride, texCoords);
    }

    glDrawArrays(mode, 0, count);

    glDisableClientState(GL_VERTEX_ARRAY);
    if (colours)
        glDisableClientState(GL_COLOR_ARRAY);
    if (texCoords)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void drawInColour(GLenum mode, std::span<const VqVector3f> points, const VqVector4f& colour) {
    // One copy of the colour for each point; with no points the count is 0 and nothing is drawn.
    const std::vector colours(points.size(), colour);
    ClientArrays{points.data(), colours.data()}.draw(mode, static_cast<int>(points.size()));
}

} // namespace Calvenor::Vistrane::Engine
