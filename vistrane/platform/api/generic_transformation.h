#pragma once

#include <vistrane/platform/math/vector.h>

namespace Calvenor::Mirastel::SDK::Interface {

/// Any map of points, affine or not.
class VqGenericTransformation {
public:
    virtual ~VqGenericTransformation() = default;

    /// `in` and `out` may be the same object.
    virtual void transformPoint(const VqVector3d& in, VqVector3d& out) const = 0;
};

} // namespace Calvenor::Mirastel::SDK::Interface
