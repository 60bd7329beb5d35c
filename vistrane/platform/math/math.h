#pragma once

#include <vistrane/platform/math/vector.h>

#include <bit>
#include <concepts>
#include <limits>
#include <numbers>

namespace Calvenor::Vistrane::Foundation::VqMath {

constexpr double toRadians(double degrees) {
    return degrees * (std::numbers::pi / 180);
}

constexpr double toDegrees(double radians) {
    return radians * (180 / std::numbers::pi);
}

// Comparisons within a tolerance, the tolerance itself included. Vectors are compared component by component.

constexpr bool zero(double value, double tolerance) {
    return value >= -tolerance && value <= tolerance;
}

constexpr bool equals(double a, double b, double tolerance) {
    return zero(a - b, tolerance);
}

template <typename T>
constexpr bool equals(const VqVector3T<T>& a, const VqVector3T<T>& b, double tolerance) {
    return equals(a.x, b.x, tolerance) && equals(a.y, b.y, tolerance) && equals(a.z, b.z, tolerance);
}

/// Whether the sine of the angle between them is within the tolerance: opposite vectors are parallel too.
/// The zero vector is parallel to nothing.
bool areParallel(const VqVector3d& a, const VqVector3d& b, double tolerance);

/// NaN gives `low`.
template <typename T>
constexpr T clamp(T value, std::type_identity_t<T> low, std::type_identity_t<T> high) {
    return value > high ? high : value >= low ? value : low;
}

/// Truncates as a cast does, but is defined for every value: the nearest limit when out of range, 0 for NaN.
template <std::integral Integer>
constexpr Integer saturate(double value) {
    using Limits = std::numeric_limits<Integer>;
    if (value >= static_cast<double>(Limits::max()))
        return Limits::max();
    if (value > static_cast<double>(Limits::min()))
        return static_cast<Integer>(value);
    return value < 0 ? Limits::min() : 0;
}

template <typename T>
constexpr T lerp(T a, T b, std::type_identity_t<T> t) {
    return a + (b - a) * t;
}

/// False for 0 and below.
constexpr bool isPowerOfTwo(std::int64_t value) {
    return value > 0 && std::has_single_bit(static_cast<std::uint64_t>(value));
}

constexpr int bitCount(std::uint32_t value) {
    return std::popcount(value);
}

/// Uniform between the bounds; the integer form can give both of them. Each thread has its own generator.
int random(int low, int high);
float random(float low, float high);

/// Fills `segments` points of a circle about the origin, turning right-handed about `axis`.
void generateCircle(const VqVector3f& axis, float radius, VqVector3f* points, int segments);
void generateCircle(const VqVector3d& axis, double radius, VqVector3d* points, int segments);

/// Fills `segments` + 1 points from the angle `start` to the angle `end`, in radians from the x axis.
void generateArc(const VqVector2f& centre, float radius, float start, float end, VqVector2f* points, int segments);

} // namespace Calvenor::Vistrane::Foundation::VqMath
