#pragma once

#include <vistrane/platform/code.h>
#include <vistrane/platform/math/vector.h>

#include <gmock/gmock.h>

#include <ostream>

namespace Calvenor::Vistrane::Foundation {

template <typename T>
void PrintTo(const VqVector3T<T>& v, std::ostream* out) {
    *out << testing::PrintToString(std::tuple(v.x, v.y, v.z));
}

inline void PrintTo(VqCode code, std::ostream* out) {
    *out << static_cast<int>(code) << " (" << describe(code) << ')';
}

} // namespace Calvenor::Vistrane::Foundation

namespace support {

/// For any two things with an x, a y and a z.
MATCHER_P2(IsNear, expected, tolerance, "") {
    return std::hypot(double(arg.x) - expected.x, double(arg.y) - expected.y, double(arg.z) - expected.z) <= tolerance;
}

} // namespace support
