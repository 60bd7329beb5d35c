#pragma once

#include <vistrane/geometry/bound_block.h>
#include <vistrane/platform/filters/half_space.h>
#include <vistrane/platform/filters/spatial_filter.h>

#include <array>

namespace Calvenor::Vistrane::Data {

/// A box in any pose, with its surface. It may be skewed or flat.
class VqBoxSpatialFilter : public VqSpatialFilter {
public:
    /// An empty `box` gives a filter that holds nothing.
    explicit VqBoxSpatialFilter(const VqBox& box);
    explicit VqBoxSpatialFilter(const XoGeBoundBlock3d& block);
    /// The box spanned from `base` by three sides of either handedness.
    VqBoxSpatialFilter(const VqVector3d& base, const VqVector3d& side1, const VqVector3d& side2,
                       const VqVector3d& side3);

    XoGeBoundBlock3d getBox() const;
    bool isEmpty() const { return m_empty; }

    const VqVector3d& getBase() const { return m_base; }
    /// The sides as a right-handed triple that spans some room: a flat box is given a hair's thickness along the
    /// third, and a box that is only a line runs along the third.
    std::array<VqVector3d, 3> getSolidSides() const;

    FilterResult checkBox(const VqBox& box) const override;
    FilterResult checkPoint(const VqVector3d& point) const override;
    VqSpatialFilter& transformBy(const VqTransform& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::Box; }

private:
    void updateFaces();

    VqVector3d m_base;
    std::array<VqVector3d, 3> m_sides;
    std::array<HalfSpace, 6> m_faces;
    bool m_empty = false;
};

} // namespace Calvenor::Vistrane::Data
