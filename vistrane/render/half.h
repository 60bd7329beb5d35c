#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// An IEEE 754 half-precision number: [sign:1][exponent:5][mantissa:10].
struct half {
    half() = default;
    /// Rounds to nearest, ties away from zero. From 65,520 on the result is infinite; a NaN stays a NaN.
    half(float value);
    /// Exact.
    operator float() const;

    std::uint16_t bits;
};

} // namespace Calvenor::Vistrane::Engine
