/*
 * Turns a block's bounding sphere into a level of detail by projecting its centre and a point one
 * radius to the side, then halving their distance in pixel columns.
 */
#include <vistrane/voxel/screen_levels.h>

#include <vistrane/voxel/voxel_container.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {

ScreenLevels::ScreenLevels(const VqProjection& projection, const VqTransform& modelView, int width, float threshold)
    : m_combined(projection * modelView), m_side(getSide(modelView).normalized()), m_width(width),
      m_threshold(threshold) {
    m_frustum.setFrustum(m_combined);
}

std::optional<int> ScreenLevels::levelOf(const VoxelContainer& block, int most) const {
    const VqVector3d center = block.getTransformedCenter();
    const double radius = block.getTransformedNodeRadius();
    if (!m_frustum.sphereInFrustum(center, radius))
        return std::nullopt;
    // With 40 columns and a threshold of 10, two halvings suffice: 40, 20, 10.
    return halvingsDownTo(std::abs(columnOf(center + m_side * radius) - columnOf(center)), m_threshold, most);
}

float ScreenLevels::columnOf(const VqVector3d& point) const {
    const VqVector4d clip = m_combined.toClip(point);
    // Maps -1..1 after the division to 0..`m_width`; a zero `w` yields column 0 instead of
    // dividing.
    return clip.w == 0 ? 0.0f : static_cast<float>((clip.x * (0.5 / clip.w) + 0.5) * m_width);
}

} // namespace Calvenor::Vistrane::Engine
