/*
 * Converts between float and half by moving the bit fields: the sign is carried over separately,
 * the exponent is rebased and the mantissa is shortened or widened. Zeros, denormals, infinities
 * and NaNs take their own paths in both directions.
 */
#include <vistrane/render/half.h>

#include <algorithm>
#include <bit>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int floatMantissaBits = 23;
constexpr std::uint32_t floatImplicitBit = 1u << floatMantissaBits;
constexpr int floatMaxExponent = 255;

constexpr int halfMantissaBits = 10;
constexpr std::uint32_t halfImplicitBit = 1u << halfMantissaBits;
constexpr int halfMaxExponent = 31;
constexpr std::uint32_t halfInfinity = halfMaxExponent << halfMantissaBits;
constexpr std::uint32_t halfSign = 0x8000;
constexpr float halfDenormalStep = 0x1p-24f;

// The gap between the exponent biases: 1.0f has the float exponent 127, which becomes 15 in a
// half.
constexpr int biasDifference = 127 - 15;
constexpr int droppedBits = floatMantissaBits - halfMantissaBits;
constexpr int signShift = 16;

std::uint32_t roundMantissa(std::uint32_t mantissa) {
    // Adds half of the last kept unit before cutting: 4095 gives 0, while the tie 4096 gives 1.
    return (mantissa + (1u << (droppedBits - 1))) >> droppedBits;
}

std::uint32_t halfMagnitude(int floatExponent, std::uint32_t mantissa) {
    // A NaN keeps at least one mantissa bit. If all its set bits were among the dropped ones, it
    // would otherwise turn into infinity.
    if (floatExponent == floatMaxExponent)
        return mantissa == 0 ? halfInfinity : halfInfinity | std::max(mantissa >> droppedBits, 1u);
    const int exponent = floatExponent - biasDifference;
    // The result is a denormal or zero. For 2^-24 the exponent is -9, so the implicit bit moves
    // down 10 places to 8192 and rounds to 1. The limit of 31 keeps the shift defined for tiny
    // values.
    if (exponent <= 0)
        return roundMantissa((mantissa | floatImplicitBit) >> std::min(1 - exponent, 31));
    // A mantissa that rounds up past its top carries into the exponent.
    return std::min((static_cast<std::uint32_t>(exponent) << halfMantissaBits) + roundMantissa(mantissa), halfInfinity);
}

} // namespace

half::half(float value) {
    const auto word = std::bit_cast<std::uint32_t>(value);
    const auto exponent = static_cast<int>(word >> floatMantissaBits & floatMaxExponent);
    bits = static_cast<std::uint16_t>((word >> signShift & halfSign) |
                                      halfMagnitude(exponent, word & (floatImplicitBit - 1)));
}

half::operator float() const {
    const std::uint32_t exponent = bits >> halfMantissaBits & halfMaxExponent;
    const std::uint32_t mantissa = bits & (halfImplicitBit - 1);
    const std::uint32_t floatExponent = exponent == halfMaxExponent ? floatMaxExponent : exponent + biasDifference;
    // The multiplication normalizes a half denormal exactly, and turns a zero mantissa into zero.
    const std::uint32_t magnitude = exponent == 0
                                        ? std::bit_cast<std::uint32_t>(static_cast<float>(mantissa) * halfDenormalStep)
                                        : floatExponent << floatMantissaBits | mantissa << droppedBits;
    return std::bit_cast<float>((bits & halfSign) << signShift | magnitude);
}

} // namespace Calvenor::Vistrane::Engine
