#pragma once

#include <vistrane/effects/gl_object.h>

#include <cstddef>
#include <span>

namespace Calvenor::Vistrane::Engine {

/// Triangles in OpenGL buffers, for the screen effects. A vertex is a position of three floats, attribute 0, followed
/// by the floats of attribute 1 if it has any. No operation leaves a buffer or a vertex array bound, since points and
/// lines are drawn from the caller's memory.
///
/// Building takes three steps, each of which replaces what it made before and is false on a device error.
class IndexedMesh {
public:
    template <class Vertex>
    bool uploadVertices(std::span<const Vertex> vertices) {
        return uploadVertices(std::as_bytes(vertices), sizeof(Vertex));
    }
    bool uploadIndices(std::span<const unsigned> indices);
    bool createVertexArray();

    /// With the effect in use. A mesh that is not built draws nothing.
    void draw() const;

    unsigned triangleCount() const { return static_cast<unsigned>(m_indexCount / 3); }
    unsigned vertexBuffer() const { return m_vertices.name(); }
    unsigned indexBuffer() const { return m_indices.name(); }

private:
    bool uploadVertices(std::span<const std::byte> vertices, int stride);

    GLObject<GLKind::Buffer> m_vertices;
    GLObject<GLKind::Buffer> m_indices;
    GLObject<GLKind::VertexArray> m_array;
    int m_stride = 0;
    int m_indexCount = 0;
};

} // namespace Calvenor::Vistrane::Engine
