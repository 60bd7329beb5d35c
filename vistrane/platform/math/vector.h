/*
 * Supplies the small value types that the matrices, transforms and triangulation compute with.
 * Lengths, distances and normalization all rest on dot, and the compound operators on the binary
 * ones, so a change there reaches the rest. Components are public and stored in order with nothing
 * beside them, which data() and the assertions near the end depend on. Indexing and division check
 * nothing: in the floating-point types, dividing by 0 gives infinities or NaN.
 */
#pragma once

#include <vistrane/platform/namespaces.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Calvenor::Vistrane::Foundation {

// Plain vectors, zero by default. A change of component type is explicit: `VqVector3f(position)`.

template <typename T>
struct VqVector2T {
    T x{}, y{};

    constexpr VqVector2T() = default;
    constexpr VqVector2T(T x, T y) : x(x), y(y) {}
    template <typename U>
    constexpr explicit VqVector2T(const VqVector2T<U>& v) : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)) {}

    // Any index other than 0 means y; there is no range check.
    constexpr T& operator[](std::size_t i) { return i == 0 ? x : y; }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : y; }

    constexpr T dot(const VqVector2T& v) const { return x * v.x + y * v.y; }
    /// Positive when `v` lies counter-clockwise of this vector.
    constexpr T cross(const VqVector2T& v) const { return x * v.y - y * v.x; }
    constexpr T lengthSquared() const { return dot(*this); }
    T length() const { return std::sqrt(lengthSquared()); }
    // `t` is not clamped: 0 gives `a`, and values outside 0 to 1 go past the ends. From (2, 0) to
    // (4, 0), t = 0.25 gives (2.5, 0).
    static constexpr VqVector2T lerp(const VqVector2T& a, const VqVector2T& b, T t) { return a + (b - a) * t; }

    constexpr VqVector2T operator-() const { return {-x, -y}; }
    constexpr VqVector2T operator+(const VqVector2T& v) const { return {x + v.x, y + v.y}; }
    constexpr VqVector2T operator-(const VqVector2T& v) const { return {x - v.x, y - v.y}; }
    constexpr VqVector2T operator*(T s) const { return {x * s, y * s}; }
    constexpr VqVector2T operator/(T s) const { return {x / s, y / s}; }
    friend constexpr VqVector2T operator*(T s, const VqVector2T& v) { return v * s; }
    constexpr VqVector2T& operator+=(const VqVector2T& v) { return *this = *this + v; }
    constexpr VqVector2T& operator-=(const VqVector2T& v) { return *this = *this - v; }
    constexpr VqVector2T& operator*=(T s) { return *this = *this * s; }
    constexpr bool operator==(const VqVector2T&) const = default;
};

template <typename T>
struct VqVector3T {
    // data() hands out the address of x and expects y and z right behind it, so neither the order
    // may change nor a member come between.
    T x{}, y{}, z{};

    constexpr VqVector3T() = default;
    constexpr VqVector3T(T x, T y, T z) : x(x), y(y), z(z) {}
    template <typename U>
    constexpr explicit VqVector3T(const VqVector3T<U>& v)
        : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z)) {}

    constexpr T& operator[](std::size_t i) { return i == 0 ? x : i == 1 ? y : z; }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : i == 1 ? y : z; }
    /// The components as an array, for OpenGL.
    const T* data() const { return &x; }

    constexpr T dot(const VqVector3T& v) const { return x * v.x + y * v.y + z * v.z; }
    // At right angles to both vectors and right-handed: x cross y is z. It is zero for parallel
    // vectors, which VqTransform::lookAt uses to notice that it looks along `up`.
    constexpr VqVector3T cross(const VqVector3T& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    constexpr T lengthSquared() const { return dot(*this); }
    // The squares must fit in T: as floats, components near 1e20 already overflow and make the
    // length infinite.
    T length() const { return std::sqrt(lengthSquared()); }
    T distanceTo(const VqVector3T& v) const { return (*this - v).length(); }
    /// The zero vector when the length is not above 0.
    VqVector3T normalized() const {
        // A NaN length fails the comparison too and so yields the zero vector.
        const T size = length();
        return size > 0 ? *this / size : VqVector3T();
    }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    static constexpr VqVector3T lerp(const VqVector3T& a, const VqVector3T& b, T t) { return a + (b - a) * t; }

    constexpr VqVector3T operator-() const { return {-x, -y, -z}; }
    constexpr VqVector3T operator+(const VqVector3T& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr VqVector3T operator-(const VqVector3T& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr VqVector3T operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr VqVector3T operator/(T s) const { return {x / s, y / s, z / s}; }
    friend constexpr VqVector3T operator*(T s, const VqVector3T& v) { return v * s; }
    // The whole sum is formed before it is stored, so `v += v` works.
    constexpr VqVector3T& operator+=(const VqVector3T& v) { return *this = *this + v; }
    constexpr VqVector3T& operator-=(const VqVector3T& v) { return *this = *this - v; }
    constexpr VqVector3T& operator*=(T s) { return *this = *this * s; }
    constexpr VqVector3T& operator/=(T s) { return *this = *this / s; }
    // Exact, component by component: 0 equals -0, and a vector that holds a NaN differs even from
    // itself.
    constexpr bool operator==(const VqVector3T&) const = default;
};

/// A homogeneous point, a plane's coefficients, or a colour (red, green, blue, alpha).
template <typename T>
struct VqVector4T {
    T x{}, y{}, z{}, w{};

    constexpr VqVector4T() = default;
    constexpr VqVector4T(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}
    // With w = 1 a matrix's translation moves the result, as a point needs; with w = 0 it has no
    // effect, as a direction needs.
    constexpr VqVector4T(const VqVector3T<T>& v, T w) : x(v.x), y(v.y), z(v.z), w(w) {}
    // Converts without scaling or rounding: a colour component of 1.0 becomes 1 in VqVector4ub,
    // not 255, and 2.7 becomes 2. Floating-point values must fit the integer type, as the language
    // leaves the result undefined otherwise.
    template <typename U>
    constexpr explicit VqVector4T(const VqVector4T<U>& v)
        : x(static_cast<T>(v.x)), y(static_cast<T>(v.y)), z(static_cast<T>(v.z)), w(static_cast<T>(v.w)) {}

    constexpr T& operator[](std::size_t i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    /// The components as an array, for OpenGL.
    const T* data() const { return &x; }
    constexpr VqVector3T<T> xyz() const { return {x, y, z}; }

    // For a plane's coefficients and a point with w = 1 this evaluates the plane's equation: (0,
    // 0, 1, -5) with (2, 3, 7, 1) gives 2.
    constexpr T dot(const VqVector4T& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    static constexpr VqVector4T lerp(const VqVector4T& a, const VqVector4T& b, T t) { return a + (b - a) * t; }

    constexpr VqVector4T operator-() const { return {-x, -y, -z, -w}; }
    constexpr VqVector4T operator+(const VqVector4T& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr VqVector4T operator-(const VqVector4T& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr VqVector4T operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr VqVector4T operator/(T s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr bool operator==(const VqVector4T&) const = default;
};

using VqVector2f = VqVector2T<float>;
using VqVector2d = VqVector2T<double>;
using VqVector3f = VqVector3T<float>;
using VqVector3d = VqVector3T<double>;
using VqVector4f = VqVector4T<float>;
using VqVector4d = VqVector4T<double>;
using VqVector4ub = VqVector4T<std::uint8_t>;

// Padding, an extra member or a virtual function would break the build here, before tightly packed
// arrays of these types could be misread.
static_assert(sizeof(VqVector3d) == 24 && sizeof(VqVector3f) == 12 && sizeof(VqVector4ub) == 4);
static_assert(std::is_trivially_copyable_v<VqVector3d> && std::is_trivially_copyable_v<VqVector4ub>);

template <typename T>
constexpr VqVector3T<T> componentMin(const VqVector3T<T>& a, const VqVector3T<T>& b) {
    // Each component is chosen by itself, so the result may be neither input: (1, 5, 3) and (2, 4,
    // 3) give (1, 4, 3). A NaN in `b` is passed over, while one in `a` stays.
    return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}

template <typename T>
constexpr VqVector3T<T> componentMax(const VqVector3T<T>& a, const VqVector3T<T>& b) {
    // The same inputs give (2, 5, 3) here, and NaN is treated as in componentMin.
    return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
}

} // namespace Calvenor::Vistrane::Foundation
