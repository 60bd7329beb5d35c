#pragma once

#include <vistrane/platform/math/box.h>

#include <span>

namespace Calvenor::Vistrane::Foundation {

/// The box from -size / 2 to size / 2, placed by a transform. The default box is empty: its size is negative.
class VqOrientedBoundingBox {
public:
    constexpr VqOrientedBoundingBox() = default;
    constexpr VqOrientedBoundingBox(const VqTransform& transform, const VqVector3d& size)
        : m_transform(transform), m_size(size) {}
    explicit VqOrientedBoundingBox(const VqBox& box);

    /// A box that holds all the points and is never larger than their axis-aligned bounds; empty without points.
    static VqOrientedBoundingBox approximateTightFitFromRange(std::span<const VqVector3d> points);

    constexpr const VqTransform& getTransform() const { return m_transform; }
    constexpr const VqVector3d& getSize() const { return m_size; }
    constexpr const VqVector3d& getCenter() const { return m_transform.getTranslation(); }
    constexpr bool isEmpty() const { return m_size.x < 0 || m_size.y < 0 || m_size.z < 0; }

    /// The box in its own frame.
    constexpr VqBox getLocalBox() const { return isEmpty() ? VqBox() : VqBox(m_size * -0.5, m_size * 0.5); }
    /// The axis-aligned box around it.
    VqBox getBounds() const { return getLocalBox().getTransformed(m_transform); }
    /// Numbered as `VqBox::getSide`. The normals point outward, also under a mirroring or shearing transform.
    XoGePlane getSide(int index) const;
    bool contains(const VqVector3d& point) const;

    constexpr bool operator==(const VqOrientedBoundingBox&) const = default;

private:
    VqTransform m_transform;
    VqVector3d m_size{-1, -1, -1};
};

/// The corners, numbered along the box's own axes as those of a `VqBox` are.
std::array<VqVector3d, VqBox::cornerCount> getCorners(const VqOrientedBoundingBox& box);

} // namespace Calvenor::Vistrane::Foundation
