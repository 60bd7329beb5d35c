#pragma once

#include <vistrane/platform/math/transform.h>

#include <array>
#include <cfloat>

class XoGePlane;

namespace Calvenor::Vistrane::Foundation {

/// A closed axis-aligned box: boxes that touch intersect. The default box is empty, meets nothing, and stays empty
/// when it is expanded, moved or transformed. Stored in files as it is: minimum, then maximum.
class VqBox {
public:
    static constexpr int cornerCount = 8;
    static constexpr int sideCount = 6;

    constexpr VqBox() = default;
    constexpr VqBox(const VqVector3d& min, const VqVector3d& max) : m_min(min), m_max(max) {}
    constexpr VqBox(const VqVector3d& centre, double halfExtent)
        : m_min(centre - VqVector3d(halfExtent, halfExtent, halfExtent)),
          m_max(centre + VqVector3d(halfExtent, halfExtent, halfExtent)) {}

    constexpr const VqVector3d& getMin() const { return m_min; }
    constexpr const VqVector3d& getMax() const { return m_max; }
    constexpr VqVector3d getCenter() const { return (m_min + m_max) * 0.5; }
    /// The full extents; zero for an empty box.
    constexpr VqVector3d getSize() const { return isEmpty() ? VqVector3d() : m_max - m_min; }
    constexpr bool isEmpty() const { return m_min.x > m_max.x || m_min.y > m_max.y || m_min.z > m_max.z; }
    /// Bits 0, 1 and 2 of `index` select the maximum in x, y and z.
    constexpr VqVector3d getCorner(int index) const {
        return {index & 1 ? m_max.x : m_min.x, index & 2 ? m_max.y : m_min.y, index & 4 ? m_max.z : m_min.z};
    }
    /// The sides -x, +x, -y, +y, -z, +z, with normals that point outward.
    XoGePlane getSide(int index) const;

    constexpr void clear() { *this = {}; }
    /// Grows the box to hold the argument.
    constexpr void updateBounds(const VqVector3d& point) {
        m_min = componentMin(m_min, point);
        m_max = componentMax(m_max, point);
    }
    constexpr void updateBounds(const VqBox& box) {
        if (!box.isEmpty()) {
            updateBounds(box.m_min);
            updateBounds(box.m_max);
        }
    }
    /// Moves every side outward by `amount`.
    constexpr VqBox& expand(double amount) {
        if (!isEmpty()) {
            m_min -= {amount, amount, amount};
            m_max += {amount, amount, amount};
        }
        return *this;
    }
    constexpr VqBox getTranslated(const VqVector3d& offset) const {
        return isEmpty() ? *this : VqBox(m_min + offset, m_max + offset);
    }
    /// Exactly the bounds of the eight transformed corners.
    VqBox getTransformed(const VqTransform& transform) const;

    constexpr bool contains(const VqVector3d& p) const {
        return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y && p.z >= m_min.z && p.z <= m_max.z;
    }
    constexpr bool contains(const VqBox& box) const { return contains(box.m_min) && contains(box.m_max); }
    constexpr bool intersectWith(const VqBox& box) const { return !getIntersection(box).isEmpty(); }
    /// Whether some point of the box lies within `halfWidth` of the plane.
    bool intersectWith(const XoGePlane& plane, double halfWidth) const;
    /// The common part; an empty box when there is none.
    constexpr VqBox getIntersection(const VqBox& box) const {
        const VqBox common(componentMax(m_min, box.m_min), componentMin(m_max, box.m_max));
        return common.isEmpty() ? VqBox() : common;
    }
    /// The point of the box that is nearest to `point`.
    constexpr VqVector3d closestPointTo(const VqVector3d& point) const {
        return componentMin(componentMax(point, m_min), m_max);
    }

    constexpr bool operator==(const VqBox&) const = default;

private:
    VqVector3d m_min{DBL_MAX, DBL_MAX, DBL_MAX};
    VqVector3d m_max{-DBL_MAX, -DBL_MAX, -DBL_MAX};
};

static_assert(sizeof(VqBox) == 48 && std::is_trivially_copyable_v<VqBox>);

/// The corners in the order of `VqBox::getCorner`.
constexpr std::array<VqVector3d, VqBox::cornerCount> getCorners(const VqBox& box) {
    return {box.getCorner(0), box.getCorner(1), box.getCorner(2), box.getCorner(3),
            box.getCorner(4), box.getCorner(5), box.getCorner(6), box.getCorner(7)};
}

/// The number of the corner that lies farthest along `direction`, as `VqBox::getCorner` counts them. A zero
/// component selects the minimum.
constexpr int cornerToward(const VqVector3d& direction) {
    return (direction.x > 0 ? 1 : 0) | (direction.y > 0 ? 2 : 0) | (direction.z > 0 ? 4 : 0);
}

/// A closed rectangle, empty by default.
class VqBox2D {
public:
    constexpr VqBox2D() = default;
    constexpr VqBox2D(const VqVector2d& min, const VqVector2d& max) : m_min(min), m_max(max) {}

    constexpr const VqVector2d& getMin() const { return m_min; }
    constexpr const VqVector2d& getMax() const { return m_max; }
    constexpr VqVector2d getCenter() const { return (m_min + m_max) * 0.5; }
    constexpr VqVector2d getSize() const { return isEmpty() ? VqVector2d() : m_max - m_min; }
    constexpr bool isEmpty() const { return m_min.x > m_max.x || m_min.y > m_max.y; }

    constexpr void clear() { *this = {}; }
    constexpr void updateBounds(const VqVector2d& p) {
        m_min = {p.x < m_min.x ? p.x : m_min.x, p.y < m_min.y ? p.y : m_min.y};
        m_max = {p.x > m_max.x ? p.x : m_max.x, p.y > m_max.y ? p.y : m_max.y};
    }
    constexpr bool contains(const VqVector2d& p) const {
        return p.x >= m_min.x && p.x <= m_max.x && p.y >= m_min.y && p.y <= m_max.y;
    }
    constexpr bool intersectWith(const VqBox2D& box) const {
        return !isEmpty() && !box.isEmpty() && m_min.x <= box.m_max.x && box.m_min.x <= m_max.x &&
               m_min.y <= box.m_max.y && box.m_min.y <= m_max.y;
    }

    constexpr bool operator==(const VqBox2D&) const = default;

private:
    VqVector2d m_min{DBL_MAX, DBL_MAX};
    VqVector2d m_max{-DBL_MAX, -DBL_MAX};
};

/// A `VqBox2D` as files store it. An empty box stays empty either way.
struct LegacyBox2f {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::array<std::uint8_t, 8> reserved{};

    static LegacyBox2f fromVqBox(const VqBox2D& box);
    VqBox2D toVqBox2D() const;
};

static_assert(sizeof(LegacyBox2f) == 24 && std::is_trivially_copyable_v<LegacyBox2f>);

} // namespace Calvenor::Vistrane::Foundation
