#pragma once

#include <vistrane/platform/math/vector.h>

namespace Calvenor::Vistrane::Foundation {

/// A circular cylinder without ends. The axis is kept as given, whatever its length.
class VqCylinder {
public:
    constexpr VqCylinder() = default;
    constexpr VqCylinder(double radius, const VqVector3d& origin, const VqVector3d& axis)
        : m_radius(radius), m_origin(origin), m_axis(axis) {}

    constexpr double getRadius() const { return m_radius; }
    constexpr const VqVector3d& getOrigin() const { return m_origin; }
    constexpr const VqVector3d& getAxisOfSymmetry() const { return m_axis; }

    constexpr bool operator==(const VqCylinder&) const = default;

private:
    double m_radius = 0;
    VqVector3d m_origin;
    VqVector3d m_axis{0, 0, 1};
};

} // namespace Calvenor::Vistrane::Foundation
