#pragma once

#include <vistrane/platform/math/projection.h>
#include <vistrane/scene/frustum.h>

#include <optional>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;

/// How many times `size` has to be halved until it is no more than `limit`, but no more often than `most`; 0 for NaN.
/// Levels of detail follow from sizes in a picture by this rule, and the depth of a preview tree's cut from widths.
[[nodiscard]] inline int halvingsDownTo(float size, float limit, int most) {
    int halvings = 0;
    for (; size > limit && halvings < most; size *= 0.5f)
        ++halvings;
    return halvings;
}

/// Gives blocks a level of detail from their size in one camera's picture.
class ScreenLevels {
public:
    /// The picture is `width` pixels wide, and a node may span `threshold` of them.
    ScreenLevels(const VqProjection& projection, const VqTransform& modelView, int width, float threshold);

    /// How often the block's projected radius has to be halved to reach the threshold, but no more often than `most`.
    /// Nothing for a block that the camera does not see.
    std::optional<int> levelOf(const VoxelContainer& block, int most) const;

private:
    float columnOf(const VqVector3d& point) const;

    VqProjection m_combined;
    alFrustum m_frustum;
    VqVector3d m_side;
    int m_width;
    float m_threshold;
};

} // namespace Calvenor::Vistrane::Engine
