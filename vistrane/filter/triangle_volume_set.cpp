/*
 * Tests points and boxes against a union of triangle volumes. Each volume is stored beside the
 * sides derived from it, at the same index; the tests read only the sides, so each change to a
 * volume rebuilds them.
 */
#include <vistrane/filter/triangle_volume_set.h>

#include <algorithm>

namespace Calvenor::Vistrane::Data {

TriangleVolumeSet::TriangleVolumeSet(Shape shape, std::span<const alTriangleSelectionVolume> volumes)
    : m_shape(shape), m_volumes(volumes.begin(), volumes.end()), m_sides(volumes.begin(), volumes.end()) {}

// The new set is built before the old one is replaced, so the span may even point into the current
// volumes.
void TriangleVolumeSet::assign(std::span<const alTriangleSelectionVolume> volumes) {
    *this = TriangleVolumeSet(m_shape, volumes);
}

void TriangleVolumeSet::replace(std::size_t index, const alTriangleSelectionVolume& volume) {
    // The checked access comes first: a bad index throws before anything changes, and the
    // unchecked access below relies on it.
    m_volumes.at(index) = volume;
    m_sides[index] = TriangleVolumeSides(volume);
}

void TriangleVolumeSet::transformBy(const VqTransform& transform) {
    for (std::size_t i = 0; i < m_volumes.size(); ++i) {
        m_volumes[i].transformBy(transform);
        m_sides[i] = TriangleVolumeSides(m_volumes[i]);
    }
}

bool TriangleVolumeSet::contains(const VqVector3d& point) const {
    for (const TriangleVolumeSides& volume : m_sides)
        if (volume.contains(point))
            return true;
    return false;
}

bool TriangleVolumeSet::containsWhole(const VqBox& box) const {
    // In a convex region, corners in different volumes are enough, since the space between them is
    // inside too.
    if (m_shape == Shape::Convex)
        return std::ranges::all_of(getCorners(box), [&](const VqVector3d& corner) { return contains(corner); });
    // A box covered only by two lasso triangles together is therefore reported as Intersects, not
    // Inside.
    return std::ranges::any_of(m_sides, [&](const TriangleVolumeSides& volume) { return volume.contains(box); });
}

FilterResult TriangleVolumeSet::classify(const VqBox& box) const {
    if (box.isEmpty())
        return FilterResult::Outside;
    if (box.getMin() == box.getMax())
        return insideIf(contains(box.getMin()));
    // Must come before the overlap test, which a contained box would pass as well.
    if (containsWhole(box))
        return FilterResult::Inside;
    const bool touches =
        std::ranges::any_of(m_sides, [&](const TriangleVolumeSides& volume) { return volume.intersects(box); });
    return touches ? FilterResult::Intersects : FilterResult::Outside;
}

} // namespace Calvenor::Vistrane::Data
