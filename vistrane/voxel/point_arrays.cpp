/*
 * Feeds packed point records to a shader program and draws them. A table for each record type
 * describes its attributes. The constructor looks up and enables their locations, `draw` points
 * them into the caller's records, and the destructor disables them; `m_locations` keeps the
 * table's order.
 */
#include <vistrane/voxel/point_arrays.h>

#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_shader.h>

#include <cstddef>

namespace Calvenor::Vistrane::Engine {
namespace {

struct Attribute {
    const char* name;
    GLint components;
    GLenum type; ///< `GL_UNSIGNED_INT` reaches the program as integers, any other as floats.
    std::size_t offset;
};

constexpr Attribute terrestrialAttributes[] = {{"voxel_in", 3, GL_UNSIGNED_INT, 0}};
constexpr Attribute lidarAttributes[] = {
    {"xyz_in", 3, GL_FLOAT, 0}, {"color_in", 4, GL_UNSIGNED_BYTE, 12}, {"misc_in", 1, GL_UNSIGNED_INT, 16}};

template <LoadedPoint Point>
constexpr std::span<const Attribute> attributesOf() {
    if (std::same_as<Point, VoxelLidarPoint>)
        return lidarAttributes;
    return terrestrialAttributes;
}

} // namespace

template <LoadedPoint Point>
PointArrays<Point>::PointArrays(alHardwareShader& program) {
    for (const Attribute& attribute : attributesOf<Point>()) {
        // A location of -1 is stored too, so that later entries keep the index of their table row.
        const int location = m_locations.emplace_back(program.getAttributeLocation(attribute.name));
        if (location >= 0)
            glEnableVertexAttribArray(location);
    }
}

template <LoadedPoint Point>
PointArrays<Point>::~PointArrays() {
    for (const int location : m_locations) {
        if (location >= 0)
            glDisableVertexAttribArray(location);
    }
}

template <LoadedPoint Point>
void PointArrays<Point>::draw(std::span<const Point> points) const {
    for (std::size_t index = 0; index < m_locations.size(); ++index) {
        if (m_locations[index] < 0)
            continue;
        const Attribute& attribute = attributesOf<Point>()[index];
        // An address in memory, which OpenGL takes as such only while no buffer is bound to
        // `GL_ARRAY_BUFFER`; otherwise it counts as an offset into that buffer.
        const std::byte* first = std::as_bytes(points).data() + attribute.offset;
        // The integer call passes all 32 bits unchanged. The other converts without normalizing,
        // so a colour byte of 255 arrives as 255.0.
        if (attribute.type == GL_UNSIGNED_INT)
            glVertexAttribIPointer(m_locations[index], attribute.components, attribute.type, sizeof(Point), first);
        else
            glVertexAttribPointer(m_locations[index], attribute.components, attribute.type, GL_FALSE, sizeof(Point),
                                  first);
    }
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
}

template class PointArrays<VoxelTerrestialPoint>;
template class PointArrays<VoxelLidarPoint>;

} // namespace Calvenor::Vistrane::Engine
