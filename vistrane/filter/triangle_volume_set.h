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

    explicit TriangleVolumeSet(Shape shape, std::span<alTriangleSelectionVolume const> volumes = {});

    std::vector<alTriangleSelectionVolume> const& volumes() const { return m_volumes; }
    void assign(std::span<alTriangleSelectionVolume const> volumes);
    /// Throws `std::out_of_range` if there is no such volume.
    void replace(std::size_t index, alTriangleSelectionVolume const& volume);
    void transformBy(VqTransform const& transform);

    bool contains(VqVector3T<double> const& point) const;
    FilterResult classify(VqBox const& box) const;

private:
    bool containsWhole(VqBox const& box) const;

    Shape m_shape;
    std::vector<alTriangleSelectionVolume> m_volumes;
    std::vector<TriangleVolumeSides> m_sides; ///< One for each volume.
};

} // namespace Calvenor::Vistrane::Data
