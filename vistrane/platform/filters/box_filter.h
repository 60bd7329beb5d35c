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
    explicit VqBoxSpatialFilter(VqBox const& box);
    explicit VqBoxSpatialFilter(XoGeBoundBlock3d const& block);
    /// The box spanned from `base` by three sides of either handedness.
    VqBoxSpatialFilter(VqVector3T<double> const& base, VqVector3T<double> const& side1, VqVector3T<double> const& side2,
                       VqVector3T<double> const& side3);

    XoGeBoundBlock3d getBox() const;
    bool isEmpty() const { return m_empty; }

    FilterResult checkBox(VqBox const& box) const override;
    FilterResult checkPoint(VqVector3T<double> const& point) const override;
    VqSpatialFilter& transformBy(VqTransform const& transform) override;
    VqSharedPtr<VqSpatialFilter> clone() const override;
    FilterType getType() const override { return FilterType::Box; }

private:
    void updateFaces();

    VqVector3T<double> m_base;
    std::array<VqVector3T<double>, 3> m_sides;
    std::array<HalfSpace, 6> m_faces;
    bool m_empty = false;
};

} // namespace Calvenor::Vistrane::Data
