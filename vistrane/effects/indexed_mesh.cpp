/*
 * Keeps triangles in a vertex buffer and an index buffer and draws them through a vertex array
 * that records both. The intended order is `uploadVertices`, `uploadIndices`, `createVertexArray`,
 * then `draw`. Either upload drops the vertex array, so `draw` does nothing until it is created
 * again.
 */
#include <vistrane/effects/indexed_mesh.h>

#include <vistrane/render/gl.h>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int positionFloats = 3;

GLObject<GLKind::Buffer> makeBuffer(std::span<const std::byte> bytes) {
    // Indices go the same way: binding them as such would change whatever vertex array is bound.
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, std::ssize(bytes), bytes.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return GLObject<GLKind::Buffer>(name);
}

void enableAttribute(GLuint location, int floats, int stride, std::size_t offset) {
    glEnableVertexAttribArray(location);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): OpenGL takes an offset into the buffer as a pointer.
    glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

} // namespace

bool IndexedMesh::uploadVertices(std::span<const std::byte> vertices, int stride) {
    if (!ensureGLEntryPoints())
        return false;
    // The old array still refers to the buffer that is about to be replaced.
    m_array = {};
    m_vertices = makeBuffer(vertices);
    m_stride = stride;
    return !glFailed();
}

bool IndexedMesh::uploadIndices(std::span<const unsigned> indices) {
    // Entry points are not loaded here; a preceding `uploadVertices` sees to that.
    m_array = {};
    m_indices = makeBuffer(std::as_bytes(indices));
    m_indexCount = static_cast<int>(indices.size());
    return !glFailed();
}

bool IndexedMesh::createVertexArray() {
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    m_array = GLObject<GLKind::VertexArray>(name);
    glBindVertexArray(name);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices.name());
    // The vertex array records this binding, so it must be made while the array is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.name());
    enableAttribute(0, positionFloats, m_stride, 0);
    // A stride of 20 bytes gives 20 / 4 - 3 = 2 further floats, starting at byte 12. A stride of
    // 12 gives 0, and attribute 1 stays off.
    if (const int otherFloats = m_stride / int{sizeof(float)} - positionFloats; otherFloats > 0)
        enableAttribute(1, otherFloats, m_stride, positionFloats * sizeof(float));
    // The array goes first: unbinding the index buffer while it is bound would erase the recorded
    // binding.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return !glFailed();
}

void IndexedMesh::draw() const {
    if (!m_array)
        return;
    glBindVertexArray(m_array.name());
    // With an index buffer bound, the null pointer means offset 0 in that buffer.
    glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

} // namespace Calvenor::Vistrane::Engine
