#pragma once

#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/transform.h>

namespace Calvenor::Mirastel::SDK::Interface {

/// A region that tests points and boxes given as plain arrays of doubles. The tests may run on many threads at once.
class AVqSpatialFilter {
public:
    using FilterResult = Vistrane::Foundation::FilterResult;
    using FilterType = Vistrane::Foundation::FilterType;

    virtual ~AVqSpatialFilter() = default;

    /// `min` and `max` are the least and the greatest corner, three doubles each.
    virtual FilterResult checkBox(const double* min, const double* max) const = 0;
    virtual FilterResult checkPoint(const double* xyz) const = 0;

    /// Tests `count` points, given as one array for each coordinate.
    virtual void checkPointList(const double* x, const double* y, const double* z, unsigned int count,
                                FilterResult* results) const {
        for (unsigned int i = 0; i < count; ++i) {
            const double point[] = {x[i], y[i], z[i]};
            results[i] = checkPoint(point);
        }
    }

    /// A moved copy and a plain copy. The caller owns them and ends them with `free`.
    virtual AVqSpatialFilter* getTransformed(const VqTransform& transform) const = 0;
    virtual AVqSpatialFilter* clone() const = 0;

    /// Deletes this object.
    virtual void free() = 0;

    virtual FilterType getType() const { return FilterType::Custom; }

protected:
    AVqSpatialFilter() = default;
    AVqSpatialFilter(const AVqSpatialFilter&) = default;
    AVqSpatialFilter& operator=(const AVqSpatialFilter&) = default;
};

} // namespace Calvenor::Mirastel::SDK::Interface
