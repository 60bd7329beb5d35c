#pragma once

/// The bounds under which the kernel takes two things for the same. Both are absolute: they do not grow with
/// the magnitude of the coordinates.
class XoGeTolerance {
public:
    /// The default tolerance, used wherever an operation is given none.
    static const XoGeTolerance standard;

    constexpr XoGeTolerance() = default;
    constexpr XoGeTolerance(double point, double vector) : equalPoint(point), equalVector(vector) {}

    constexpr double pointDistance() const { return equalPoint; }
    constexpr double vectorLength() const { return equalVector; }

    /// A distance between points.
    double equalPoint = 1e-10;
    /// Bounds vector lengths, differences of unit vectors and cosines.
    double equalVector = 1e-12;
};

inline constexpr XoGeTolerance XoGeTolerance::standard{};
