#pragma once

#include <vistrane/platform/math/vector.h>

#include <span>

namespace Calvenor::Mirastel::SDK::Interface {

/// Any map of points, affine or not.
class VqGenericTransformation {
public:
    virtual ~VqGenericTransformation() = default;

    /// `in` and `out` may be the same object.
    virtual void transformPoint(const VqVector3d& in, VqVector3d& out) const = 0;
    /// The same in place, for a map that has a quicker way with many points.
    virtual void transformPoints(std::span<VqVector3d> points) const {
        for (VqVector3d& point : points)
            transformPoint(point, point);
    }
};

} // namespace Calvenor::Mirastel::SDK::Interface
