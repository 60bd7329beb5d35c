#pragma once

#include <vistrane/platform/filters/half_space.h>

#include <array>

namespace Calvenor::Vistrane::Data {

/// A screen triangle swept through the view: a closed volume with two caps and three sides.
///
/// Every test reads the planes alone, since clip volumes are saved without their corners. A volume with a plane that
/// has no normal holds nothing.
struct alTriangleSelectionVolume {
    using Triangle = std::array<VqVector3d, 3>;

    /// How far outside a plane a point may lie and still be inside.
    static constexpr double tolerance = 0.0001;

    /// Near cap, far cap, then the sides 1-2, 0-1 and 0-2; normals point out. `rebuildPlanes` and `transformBy` keep
    /// them as the equations that a save writes (`equationForm`), so that a volume read back, or carried through the
    /// frames from one read back, tests each point bit for bit as this one does.
    std::array<XoGePlane, 5> planes;
    Triangle nearCorners; ///< Clockwise as the eye sees them.
    Triangle farCorners;  ///< Each on the sight ray of its near corner.

    static alTriangleSelectionVolume fromCorners(const Triangle& nearCorners, const Triangle& farCorners);

    /// The part of the view through a screen triangle that lies between the depths at which `bounds` begins and ends,
    /// widened by five per cent at either end. The triangle is given by its corners on the near and the far plane.
    static alTriangleSelectionVolume sweep(const Triangle& onNearPlane, const Triangle& onFarPlane,
                                           const VqBox& bounds);

    /// Makes the planes from the corners. Corners that enclose no room give planes that hold nothing.
    void rebuildPlanes();

    /// Moves the planes and the corners.
    void transformBy(const VqTransform& transform);

    bool contains(const VqVector3d& point) const;

    /// Whether the two share some point.
    bool intersects(const VqBox& box) const;
    bool intersects(const alTriangleSelectionVolume& other) const;
    /// Whether some point of the volume is within `halfWidth` of `plane`.
    bool intersectWith(const XoGePlane& plane, double halfWidth) const;
};

/// The planes of a triangle selection volume, read once for many tests.
class TriangleVolumeSides {
public:
    explicit TriangleVolumeSides(const alTriangleSelectionVolume& volume);

    bool contains(const VqVector3d& point) const {
        return allContain(m_sides, point, alTriangleSelectionVolume::tolerance);
    }
    bool contains(const VqBox& box) const;
    bool intersects(const VqBox& box) const;
    bool intersects(const TriangleVolumeSides& other) const;
    bool intersectsSlab(const HalfSpace& middle, double halfWidth) const;

private:
    std::array<HalfSpace, 5> m_sides;
};

struct alSphereSelectionVolume {
    VqVector3d center;
    double radius = 0.0;
};

} // namespace Calvenor::Vistrane::Data
