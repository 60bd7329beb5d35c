#pragma once

#include <vistrane/platform/filters/selection_volume.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Data {

/// The union of some triangle selection volumes: the region behind a rectangle or a lasso on the screen.
class TriangleVolumeSet {
public:
    /// Decides when a box is known to lie wholly inside.
    enum class Shape {
        Convex,  ///< When each corner is in some volume.
        Concave, ///< When one volume holds all the corners.
    };

    explicit TriangleVolumeSet(Shape shape, std::span<const alTriangleSelectionVolume> volumes = {});

    const std::vector<alTriangleSelectionVolume>& volumes() const { return m_volumes; }
    void assign(std::span<const alTriangleSelectionVolume> volumes);
    /// Throws `std::out_of_range` if there is no such volume.
    void replace(std::size_t index, const alTriangleSelectionVolume& volume);
    void transformBy(const VqTransform& transform);

    bool contains(const VqVector3d& point) const;
    FilterResult classify(const VqBox& box) const;

private:
    bool containsWhole(const VqBox& box) const;

    Shape m_shape;
    std::vector<alTriangleSelectionVolume> m_volumes;
    std::vector<TriangleVolumeSides> m_sides; ///< One for each volume.
};

} // namespace Calvenor::Vistrane::Data
