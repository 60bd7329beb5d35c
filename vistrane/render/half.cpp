#include <vistrane/render/half.h>

#include <algorithm>
#include <bit>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int FloatMantissaBits = 23;
constexpr std::uint32_t FloatImplicitBit = 1u << FloatMantissaBits;
constexpr int FloatMaxExponent = 255;

constexpr int HalfMantissaBits = 10;
constexpr std::uint32_t HalfImplicitBit = 1u << HalfMantissaBits;
constexpr int HalfMaxExponent = 31;
constexpr std::uint32_t HalfInfinity = HalfMaxExponent << HalfMantissaBits;
constexpr std::uint32_t HalfSign = 0x8000;
constexpr float HalfDenormalStep = 0x1p-24f;

constexpr int BiasDifference = 127 - 15;
constexpr int DroppedBits = FloatMantissaBits - HalfMantissaBits;
constexpr int SignShift = 16;

std::uint32_t roundMantissa(std::uint32_t mantissa) {
    return (mantissa + (1u << (DroppedBits - 1))) >> DroppedBits;
}

std::uint32_t halfMagnitude(int floatExponent, std::uint32_t mantissa) {
    if (floatExponent == FloatMaxExponent)
        return mantissa == 0 ? HalfInfinity : HalfInfinity | std::max(mantissa >> DroppedBits, 1u);
    const int exponent = floatExponent - BiasDifference;
    if (exponent <= 0)
        return roundMantissa((mantissa | FloatImplicitBit) >> std::min(1 - exponent, 31));
    // A mantissa that rounds up past its top carries into the exponent.
    return std::min((static_cast<std::uint32_t>(exponent) << HalfMantissaBits) + roundMantissa(mantissa), HalfInfinity);
}

} // namespace

half::half(float value) {
    const auto word = std::bit_cast<std::uint32_t>(value);
    const auto exponent = static_cast<int>(word >> FloatMantissaBits & FloatMaxExponent);
    bits = static_cast<std::uint16_t>((word >> SignShift & HalfSign) |
                                      halfMagnitude(exponent, word & (FloatImplicitBit - 1)));
}

half::operator float() const {
    const std::uint32_t exponent = bits >> HalfMantissaBits & HalfMaxExponent;
    const std::uint32_t mantissa = bits & (HalfImplicitBit - 1);
    const std::uint32_t floatExponent = exponent == HalfMaxExponent ? FloatMaxExponent : exponent + BiasDifference;
    const std::uint32_t magnitude = exponent == 0
                                        ? std::bit_cast<std::uint32_t>(static_cast<float>(mantissa) * HalfDenormalStep)
                                        : floatExponent << FloatMantissaBits | mantissa << DroppedBits;
    return std::bit_cast<float>((bits & HalfSign) << SignShift | magnitude);
}

} // namespace Calvenor::Vistrane::Engine
