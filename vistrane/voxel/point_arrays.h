#pragma once

#include <vistrane/voxel/point_records.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class alHardwareShader;

/// While it lives, the vertex arrays are enabled through which a point or preview program reads one kind of record.
/// The records go to OpenGL as they lie in memory.
template <LoadedPoint Point>
class PointArrays {
public:
    explicit PointArrays(alHardwareShader& program);
    ~PointArrays();
    PointArrays(const PointArrays&) = delete;
    PointArrays& operator=(const PointArrays&) = delete;

    /// One draw call with the program in use. The points are not needed afterwards.
    void draw(std::span<const Point> points) const;

private:
    std::vector<int> m_locations; ///< Of each attribute; -1 for one that the program does not read.
};

} // namespace Calvenor::Vistrane::Engine
