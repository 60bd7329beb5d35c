#pragma once

#include <vistrane/platform/filters/spatial_filter.h>

#include <memory>

namespace Calvenor::Vistrane::Data {

class MultiPlaneFilter;

/// The test against the limit box, which the engine state builds once and keeps until the box changes.
/// At most one of `planes` and `box` is filled; with neither, everything is inside. Copies share them.
struct VqLimitBoxFilter {
    bool built = false;
    std::shared_ptr<MultiPlaneFilter> planes; ///< The six faces of a turned limit box.
    std::shared_ptr<VqBox> box;               ///< An axis-aligned limit box.

    void reset() { *this = {}; }

    VqSpatialFilter::FilterResult checkPoint(const VqVector3d& point) const;
    VqSpatialFilter::FilterResult checkBound(const VqBox& bounds) const;
};

} // namespace Calvenor::Vistrane::Data
