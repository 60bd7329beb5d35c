#pragma once

#include <vistrane/platform/filters/spatial_filter.h>

namespace Calvenor::Vistrane::Data {

/// A region with which a host asks whether a selection would touch any point.
class VqSelectFilter {
public:
    using FilterResult = Foundation::FilterResult;

    /// Keeps a copy of `region`, which is in world coordinates.
    explicit VqSelectFilter(const VqSpatialFilter& region) : m_region(region.clone()) {}

    FilterResult checkBox(const VqBox& box) const { return m_region->checkBox(box); }
    FilterResult checkPoint(const VqVector3d& point) const { return m_region->checkPoint(point); }

    /// The same region in the frame of a scan that `scanToWorld` places in the world.
    VqSharedPtr<VqSelectFilter> inScanFrame(const VqTransform& scanToWorld) const;

private:
    VqSharedPtr<VqSpatialFilter> m_region; ///< Never changed once made, so copies share it.
};

} // namespace Calvenor::Vistrane::Data
