#pragma once

#include <vistrane/geometry/array.h>
#include <vistrane/geometry/entity_impl.h>
#include <vistrane/geometry/range.h>

#include <array>

class NmZonotope;

/// An axis-aligned box or a parallelepiped: the points base + a side1 + b side2 + c side3 with a, b and c in [0, 1].
/// Sides may be zero.
class XoGeImpBoundBlock3d final : public XoGeImpEntity3d {
public:
    /// The parallelepiped that holds the origin alone.
    XoGeImpBoundBlock3d();
    XoGeImpBoundBlock3d(const XoGePoint3d& corner1, const XoGePoint3d& corner2);
    XoGeImpBoundBlock3d(const XoGeImpBoundBlock3d&) = default;
    XoGeImpBoundBlock3d& operator=(const XoGeImpBoundBlock3d& other);

    /// The box with these opposite corners.
    XoGeImpBoundBlock3d& set(const XoGePoint3d& corner1, const XoGePoint3d& corner2);
    /// A parallelepiped.
    XoGeImpBoundBlock3d& set(const XoGePoint3d& base, const XoGeVector3d& side1, const XoGeVector3d& side2,
                             const XoGeVector3d& side3);
    /// Coordinates that the region lacks become zero.
    XoGeImpBoundBlock3d& setFromRecord(const NmZonotope& region);
    /// The block around the points along their principal axes. Only extents above `tol` give a side, and those come
    /// first: collinear points have one, coplanar points two. Unchanged when the axes cannot be found.
    XoGeImpBoundBlock3d& setToPrincipalBox(const XoGePoint3dArray& points, double tol);
    /// Becomes the axis-aligned box around itself.
    XoGeImpBoundBlock3d& setToBox();
    /// Lengthens every side by `distance` at both ends. A zero side grows at right angles to the others.
    XoGeImpBoundBlock3d& swell(double distance);

    bool isBox() const { return m_isBox; }
    const XoGePoint3d& basePoint() const { return m_basePoint; }
    const std::array<XoGeVector3d, 3>& sides() const { return m_sides; }
    void get(XoGePoint3d& base, XoGeVector3d& side1, XoGeVector3d& side2, XoGeVector3d& side3) const;
    std::array<XoGePoint3d, 8> corners() const;
    void getMinMaxPoints(XoGePoint3d& min, XoGePoint3d& max) const;
    /// The sides' directions and lengths. A zero side gets a direction at right angles to the others.
    void getUnitFrame(std::array<XoGeVector3d, 3>& axes, std::array<double, 3>& lengths) const;
    NmZonotope& getRegion(NmZonotope& region) const;
    bool contains(const XoGePoint3d& point, double tol) const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::BoundBlock3d; }
    XoGeImpBoundBlock3d* copyForHandle(const void* owner) const override;
    XoGeImpBoundBlock3d* copy() const override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// A box becomes the box around its carried corners. A projective matrix leaves the block as it is.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

private:
    bool m_isBox = false;
    XoGePoint3d m_basePoint;
    std::array<XoGeVector3d, 3> m_sides;
};

/// A curve's cached block for one range of parameters and one dimension. It follows the curve's transformations where
/// it can, and deletes itself at any other change.
class XoGeIntervalBoundBlock final : public XoGeImpObject {
public:
    XoGeIntervalBoundBlock(const XoGeImpBoundBlock3d& block, const XoGeRange& interval, int dimension)
        : m_block(block), m_interval(interval), m_dimension(dimension) {}

    const XoGeImpBoundBlock3d& boundingBlock() const { return m_block; }
    const XoGeRange& getInterval() const { return m_interval; }
    int dimension() const { return m_dimension; }

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool) const override { return XoGeEntityType::IntervalBoundBlock; }
    XoGeIntervalBoundBlock* copyForHandle(const void* owner) const override;
    XoGeIntervalBoundBlock* copy() const override;
    void onModified(const XoGeAssocLink& link) override;
    void onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) override;

private:
    XoGeImpBoundBlock3d m_block;
    XoGeRange m_interval;
    int m_dimension;
};
