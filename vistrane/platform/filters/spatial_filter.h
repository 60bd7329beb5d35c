#pragma once

#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>
#include <vistrane/platform/memory/shared_ptr.h>

namespace Calvenor::Vistrane::Data {

/// A region of space that sorts boxes and points. A host uses the library's kinds or derives its own.
/// The tests are called from many threads at once and must change nothing.
class VqSpatialFilter {
public:
    using FilterResult = Foundation::FilterResult;
    using FilterType = Foundation::FilterType;

    virtual ~VqSpatialFilter() = default;

    /// `Inside` and `Outside` hold for every point of the box; `Intersects` is always a safe answer.
    virtual FilterResult checkBox(const VqBox& box) const = 0;
    virtual FilterResult checkPoint(const VqVector3d& point) const = 0;

    /// Moves the region in place: it then answers at `transform(p)` as it did at `p`.
    virtual VqSpatialFilter& transformBy(const VqTransform& transform) = 0;

    /// An independent copy of the same kind.
    virtual VqSharedPtr<VqSpatialFilter> clone() const = 0;

    virtual FilterType getType() const { return FilterType::Custom; }

protected:
    VqSpatialFilter() = default;
    VqSpatialFilter(const VqSpatialFilter&) = default;
    VqSpatialFilter& operator=(const VqSpatialFilter&) = default;
};

} // namespace Calvenor::Vistrane::Data
