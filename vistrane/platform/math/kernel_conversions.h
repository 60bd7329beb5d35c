#pragma once

#include <vistrane/geometry/point.h>
#include <vistrane/geometry/vector.h>
#include <vistrane/platform/math/vector.h>

namespace Calvenor::Vistrane::Foundation {

// The geometry kernel has its own points and vectors. They are exchanged by value, never by a cast.

inline XoGePoint3d toXoGePoint(const VqVector3d& p) {
    return {p.x, p.y, p.z};
}

inline XoGeVector3d toXoGeVector(const VqVector3d& v) {
    return {v.x, v.y, v.z};
}

inline VqVector3d toVqVector(const XoGePoint3d& p) {
    return {p.x, p.y, p.z};
}

inline VqVector3d toVqVector(const XoGeVector3d& v) {
    return {v.x, v.y, v.z};
}

} // namespace Calvenor::Vistrane::Foundation
