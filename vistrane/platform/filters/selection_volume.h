#pragma once

#include <vistrane/platform/filters/half_space.h>

#include <array>

namespace Calvenor::Vistrane::Data {

/// A screen triangle swept through the view: a closed volume with two caps and three sides.
///
/// Every test reads the planes alone, since clip volumes are saved without their corners. A volume with a plane that
/// has no normal holds nothing.
struct alTriangleSelectionVolume {
    using Triangle = std::array<VqVector3T<double>, 3>;

    /// How far outside a plane a point may lie and still be inside.
    static constexpr double tolerance = 0.0001;

    std::array<XoGePlane, 5> planes; ///< Near cap, far cap, then the sides 1-2, 0-1 and 0-2; normals point out.
    Triangle nearCorners;            ///< Clockwise as the eye sees them.
    Triangle farCorners;             ///< Each on the sight ray of its near corner.

    static alTriangleSelectionVolume fromCorners(Triangle const& nearCorners, Triangle const& farCorners);

    /// The part of the view through a screen triangle that lies between the depths at which `bounds` begins and ends,
    /// widened by five per cent at either end. The triangle is given by its corners on the near and the far plane.
    static alTriangleSelectionVolume sweep(Triangle const& onNearPlane, Triangle const& onFarPlane,
                                           VqBox const& bounds);

    /// Makes the planes from the corners. Corners that enclose no room give planes that hold nothing.
    void rebuildPlanes();

    /// Moves the planes and the corners.
    void transformBy(VqTransform const& transform);

    bool contains(VqVector3T<double> const& point) const;

    /// Whether the two share some point.
    bool intersects(VqBox const& box) const;
    bool intersects(alTriangleSelectionVolume const& other) const;
    /// Whether some point of the volume is within `halfWidth` of `plane`.
    bool intersectWith(XoGePlane const& plane, double halfWidth) const;
};

/// The planes of a triangle selection volume, read once for many tests.
class TriangleVolumeSides {
public:
    explicit TriangleVolumeSides(alTriangleSelectionVolume const& volume);

    bool contains(VqVector3T<double> const& point) const {
        return allContain(m_sides, point, alTriangleSelectionVolume::tolerance);
    }
    bool contains(VqBox const& box) const;
    bool intersects(VqBox const& box) const;
    bool intersects(TriangleVolumeSides const& other) const;
    bool intersectsSlab(HalfSpace const& middle, double halfWidth) const;

private:
    std::array<HalfSpace, 5> m_sides;
};

struct alSphereSelectionVolume {
    VqVector3T<double> center;
    double radius = 0.0;
};

} // namespace Calvenor::Vistrane::Data
