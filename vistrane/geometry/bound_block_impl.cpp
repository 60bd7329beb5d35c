/*
 * Stores a block as a base point, three side vectors and a flag that marks an axis-aligned box,
 * and derives corners, extents, unit directions and containment from them. Both kinds share one
 * form, so the flag alone decides whether a transformation ends in a new box and whether the
 * region is built from two corners or from generators. Assignment and `transformBy` notify linked
 * objects; the `set` functions and `swell` do not. The cached block of a curve wraps such a block
 * and reacts to the curve's notifications.
 */
#include <vistrane/geometry/bound_block_impl.h>

#include <vistrane/geometry/coordinates.h>
#include <vistrane/geometry/numeric/point_fit.h>
#include <vistrane/geometry/numeric/zonotope.h>

#include <algorithm>
#include <cmath>

namespace {

// Also true when the last diagonal element is almost zero, because `transformBy` divides the sides
// by it.
bool isProjective(const XoGeMatrix3d& matrix) {
    constexpr double negligible = 1e-12;
    return std::abs(matrix(3, 3)) < negligible ||
           std::max({std::abs(matrix(3, 0)), std::abs(matrix(3, 1)), std::abs(matrix(3, 2))}) > negligible;
}

} // namespace

XoGeImpBoundBlock3d::XoGeImpBoundBlock3d() : XoGeImpEntity3d(XoGeEntityType::BoundBlock3d) {}

XoGeImpBoundBlock3d::XoGeImpBoundBlock3d(const XoGePoint3d& corner1, const XoGePoint3d& corner2)
    : XoGeImpBoundBlock3d() {
    set(corner1, corner2);
}

XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::operator=(const XoGeImpBoundBlock3d& other) {
    XoGeImpEntity3d::operator=(other);
    m_isBox = other.m_isBox;
    m_basePoint = other.m_basePoint;
    m_sides = other.m_sides;
    // Comes after the fields are copied, so that whoever is told finds the new shape.
    notifyModified();
    return *this;
}

// The corners may come in any order: (3, 0, 0) and (1, 2, 0) give the base (1, 0, 0) and sides of
// length 2, 2 and 0. Sides of a box are therefore never negative, which `getRegion` relies on.
XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::set(const XoGePoint3d& corner1, const XoGePoint3d& corner2) {
    const XoGeVector3d extent = corner2 - corner1;
    set({std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y), std::min(corner1.z, corner2.z)},
        {std::abs(extent.x), 0.0, 0.0}, {0.0, std::abs(extent.y), 0.0}, {0.0, 0.0, std::abs(extent.z)});
    // Must follow the call above, since the other overload clears the flag.
    m_isBox = true;
    return *this;
}

XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::set(const XoGePoint3d& base, const XoGeVector3d& side1,
                                              const XoGeVector3d& side2, const XoGeVector3d& side3) {
    m_isBox = false;
    m_basePoint = base;
    m_sides = {side1, side2, side3};
    return *this;
}

XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::setFromRecord(const NmZonotope& region) {
    if (region.isBox())
        return set(pointFrom(region.origin()), pointFrom(region.upper()));
    std::array<XoGeVector3d, 3> sides;
    for (int index = 0; index < std::min(region.generatorCount(), 3); ++index)
        sides[index] = vectorFrom(region.generator(index));
    return set(pointFrom(region.origin()), sides[0], sides[1], sides[2]);
}

XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::setToPrincipalBox(const XoGePoint3dArray& points, double tol) {
    NmMatrix axes;
    NmVector variances;
    computeCovarianceMatrix(points, axes);
    if (!axes.symmetricEigen(variances))
        return *this;

    const XoGePoint3d centroid = computeCentroid(points);
    XoGePoint3d base = centroid;
    std::array<XoGeVector3d, 3> sides;
    int sideCount = 0;
    for (int index = 0; index < 3; ++index) {
        const XoGeVector3d axis = vectorFrom(axes.getColumn(index));
        // Extents are measured from the centroid, which lies between the outermost points, so
        // starting at zero does not widen them.
        XoGeRange extent(0.0, 0.0);
        for (const XoGePoint3d& point : points)
            extent.extendTo(axis.dotProduct(point - centroid));
        if (extent.upper() - extent.lower() > tol) {
            // Projections from -2 to 3 move the base by -2 along the axis and give a side of
            // length 5. For an extent within `tol` the base stays level with the centroid.
            base += axis * extent.lower();
            sides[sideCount++] = axis * (extent.upper() - extent.lower());
        }
    }
    return set(base, sides[0], sides[1], sides[2]);
}

XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::setToBox() {
    XoGePoint3d min, max;
    getMinMaxPoints(min, max);
    return set(min, max);
}

XoGeImpBoundBlock3d& XoGeImpBoundBlock3d::swell(double distance) {
    std::array<XoGeVector3d, 3> axes;
    std::array<double, 3> lengths;
    getUnitFrame(axes, lengths);
    // The directions invented for a flat box's zero sides may point any way along any axis.
    if (m_isBox)
        axes = {XoGeVector3d::xAxis, XoGeVector3d::yAxis, XoGeVector3d::zAxis};
    // The base moves back by `distance` along each axis and each side gains twice that: with a
    // distance of 1, a side of 4 becomes 6. A box keeps its flag, as its sides still run along x,
    // y and z.
    m_basePoint -= (axes[0] + axes[1] + axes[2]) * distance;
    for (int index = 0; index < 3; ++index)
        m_sides[index] = axes[index] * (lengths[index] + 2.0 * distance);
    return *this;
}

void XoGeImpBoundBlock3d::get(XoGePoint3d& base, XoGeVector3d& side1, XoGeVector3d& side2, XoGeVector3d& side3) const {
    base = m_basePoint;
    side1 = m_sides[0];
    side2 = m_sides[1];
    side3 = m_sides[2];
}

// Bit n of a corner's index tells whether side n is added. Corner 5, binary 101, is the base plus
// the first and third sides, and corner 7 lies opposite the base.
std::array<XoGePoint3d, 8> XoGeImpBoundBlock3d::corners() const {
    std::array<XoGePoint3d, 8> result;
    for (int corner = 0; corner < 8; ++corner) {
        result[corner] = m_basePoint;
        for (int side = 0; side < 3; ++side)
            if ((corner >> side) & 1)
                result[corner] += m_sides[side];
    }
    return result;
}

// Negative components lower the minimum and the others raise the maximum, so the corners need not
// be visited. A base x of 1 with side components -2, 3 and 0 gives -1 and 4.
void XoGeImpBoundBlock3d::getMinMaxPoints(XoGePoint3d& min, XoGePoint3d& max) const {
    min = max = m_basePoint;
    for (const XoGeVector3d& side : m_sides)
        for (int axis = 0; axis < 3; ++axis)
            (side[axis] < 0.0 ? min : max)[axis] += side[axis];
}

// The lengths are reported as measured, even where a direction had to be invented because the side
// is shorter than the standard point tolerance.
void XoGeImpBoundBlock3d::getUnitFrame(std::array<XoGeVector3d, 3>& axes, std::array<double, 3>& lengths) const {
    constexpr double shortest = XoGeTolerance::standard.equalPoint;
    for (int index = 0; index < 3; ++index) {
        lengths[index] = m_sides[index].length();
        if (lengths[index] >= shortest)
            axes[index] = m_sides[index] / lengths[index];
    }
    // Among equals the first side counts as the largest, and the last as the smallest.
    const int largest = XoGeVector3d(lengths[0], lengths[1], lengths[2]).dominantAxis();
    const int earlier = largest == 0 ? 1 : 0;
    const int later = largest == 2 ? 1 : 2;
    // The three indices add up to 3, which yields the middle one. Lengths 5, 0 and 3 make side 0
    // the largest, side 1 the smallest and side 2 the middle.
    const int smallest = lengths[earlier] < lengths[later] ? earlier : later;
    const int middle = 3 - largest - smallest;

    // When even the smallest side is long enough, the loop has already set every direction.
    if (lengths[smallest] >= shortest)
        return;
    if (lengths[largest] < shortest) {
        axes = {XoGeVector3d::xAxis, XoGeVector3d::yAxis, XoGeVector3d::zAxis};
        return;
    }
    // The middle direction has to be settled first, because the cross product below uses it.
    if (lengths[middle] < shortest)
        axes[middle] = axes[largest].orthogonalUnit();
    axes[smallest] = axes[largest].crossProduct(axes[middle]).normal();
}

NmZonotope& XoGeImpBoundBlock3d::getRegion(NmZonotope& region) const {
    const int dimension = storedType() == XoGeEntityType::BoundBlock2d ? 2 : 3;
    const NmVector base = coordinatesOf(m_basePoint.toVector(), dimension);
    if (m_isBox) {
        // The last corner is the base plus all three sides, which for a box is the upper corner.
        region.setBox(dimension, base.begin(), coordinatesOf(corners().back().toVector(), dimension).begin());
        return region;
    }

    std::array<NmVector, 3> generators;
    int count = 0;
    // Sides that vanish in the chosen dimension are left out, such as one along z in a 2d block.
    // If none is left, the region is a single point.
    for (int index = dimension - 1; index >= 0; --index)
        if (const NmVector side = coordinatesOf(m_sides[index], dimension); side.maxAbs() != 0.0)
            generators[count++] = side;
    if (count == 0)
        region.setPoint(dimension, base.begin());
    else
        region.setGenerators(base, count, generators.data());
    return region;
}

bool XoGeImpBoundBlock3d::contains(const XoGePoint3d& point, double tol) const {
    NmZonotope region;
    const double coordinates[] = {point.x, point.y, point.z};
    return getRegion(region).contains(coordinates, tol);
}

bool XoGeImpBoundBlock3d::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return contains(point, tol.equalPoint);
}

bool XoGeImpBoundBlock3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::BoundBlock3d || XoGeImpEntity3d::belongsToKind(kind, useStoredCode);
}

XoGeImpBoundBlock3d* XoGeImpBoundBlock3d::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpBoundBlock3d(*this);
}

XoGeImpBoundBlock3d* XoGeImpBoundBlock3d::copy() const {
    return new XoGeImpBoundBlock3d(*this);
}

// The stored types are compared before the cast. Sides are compared in order, so the same region
// with its sides listed differently is unequal, and so is a box against a parallelepiped of the
// same shape.
bool XoGeImpBoundBlock3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    if (other->storedType() != storedType())
        return false;
    const auto& block = static_cast<const XoGeImpBoundBlock3d&>(*other);
    return m_isBox == block.m_isBox && m_basePoint.isEqualTo(block.m_basePoint, tol) &&
           std::ranges::equal(m_sides, block.m_sides,
                              [&](const auto& a, const auto& b) { return a.isEqualTo(b, tol); });
}

XoGeImpEntity3d& XoGeImpBoundBlock3d::transformBy(const XoGeMatrix3d& matrix) {
    if (isProjective(matrix))
        return *this;
    m_basePoint.transformBy(matrix);
    // Points are divided by the last row's w, so the sides between them are too.
    for (XoGeVector3d& side : m_sides)
        side = matrix * side / matrix(3, 3);
    // The carried sides may be slanted here, and the box around them can be larger. A unit box
    // turned by 45 degrees about z becomes about 1.414 wide in x and y, and turning it back does
    // not shrink it.
    if (m_isBox)
        setToBox();
    notifyTransformed(matrix);
    return *this;
}

bool XoGeIntervalBoundBlock::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::IntervalBoundBlock || XoGeImpObject::belongsToKind(kind, useStoredCode);
}

XoGeIntervalBoundBlock* XoGeIntervalBoundBlock::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeIntervalBoundBlock(*this);
}

XoGeIntervalBoundBlock* XoGeIntervalBoundBlock::copy() const {
    return new XoGeIntervalBoundBlock(*this);
}

// The object may be gone when this returns, so a caller must not touch it afterwards. Other kinds
// of link are ignored.
void XoGeIntervalBoundBlock::onModified(const XoGeAssocLink& link) {
    if (link.is(XoGeAssoc::intervalBoundBlock))
        delete this;
}

// A matrix that is not affine discards the cache, since `transformBy` leaves a block unchanged
// under a projective one and it would no longer fit the curve.
void XoGeIntervalBoundBlock::onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) {
    // A block of the shadow in the XY plane has lost the heights on which the new shadow depends.
    if (!matrix.isAffine() || m_dimension != 3)
        onModified(link);
    else if (link.is(XoGeAssoc::intervalBoundBlock))
        m_block.transformBy(matrix);
}
