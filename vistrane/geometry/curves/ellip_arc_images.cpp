// The arc under transformations, projections and offsets, and the blocks and degenerate forms that follow from its
// extent.

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using std::numbers::pi;

/// A relative difference that only rounding makes.
constexpr double roundingNoise = 1e-13;

/// The unit vector along the part of `vector` that is at right angles to the unit `axis`, or else any such vector.
XoGeVector3d unitAcross(const XoGeVector3d& vector, const XoGeVector3d& axis) {
    // For a unit axis this triple product equals the vector less its part along the axis. It is
    // zero for a zero or parallel vector, and then the fallback supplies a direction.
    const XoGeVector3d across = axis.crossProduct(vector).crossProduct(axis);
    return across.length() > 0.0 ? across / across.length() : axis.orthogonalUnit();
}

} // namespace

void XoGeImpEllipArc3d::mapShape(const XoGeMatrix3d& matrix) {
    m_center.transformBy(matrix);
    // The images of the two radius vectors still trace the mapped curve as cos(x) first + sin(x)
    // second, but they need not be at right angles. Both are read here, before the radii and axes
    // they come from are overwritten.
    XoGeVector3d first = matrix * majorVector();
    XoGeVector3d second = matrix * minorVector();

    const double skew = first.dotProduct(second);
    // For a rotated circle, both the skew and the difference in length are mere rounding, and
    // atan2 would turn them into an arbitrary angle. Skipping that case keeps the axes and the
    // reference angle steady.
    if (std::abs(skew) > roundingNoise * first.length() * second.length()) {
        // Turning by this angle makes the two vectors perpendicular. For first (1, 0) and second
        // (1, 1), the skew is 1 and the squared lengths differ by -1, so the angle is about 58.3
        // degrees and the radii become about 1.618 and 0.618.
        const double angle = 0.5 * std::atan2(2.0 * skew, first.squaredLength() - second.squaredLength());
        const XoGeVector3d principal = first * std::cos(angle) + second * std::sin(angle);
        second = second * std::cos(angle) - first * std::sin(angle);
        first = principal;
        // The new axes are turned forward by the angle, so the same point now lies that much less
        // far from the major axis. Taking it off the reference angle leaves the bounds and
        // parameters valid.
        m_refAngle = std::remainder(m_refAngle - angle, fullTurn);
    }
    m_majorRadius = first.length();
    m_minorRadius = second.length();

    // The longer radius has the more reliable direction; one of length 0 takes that of its old axis.
    if (m_majorRadius > 0.0 || m_minorRadius > 0.0) {
        if (m_majorRadius >= m_minorRadius) {
            m_majorAxis = first / m_majorRadius;
            m_minorAxis = unitAcross(m_minorRadius > 0.0 ? second : matrix * m_minorAxis, m_majorAxis);
        } else {
            m_minorAxis = second / m_minorRadius;
            m_majorAxis = unitAcross(m_majorRadius > 0.0 ? first : matrix * m_majorAxis, m_minorAxis);
        }
    }

    // Nearly equal radii are made identical, and the stored type stays as it was, so a circle
    // remains one under rotation or even scaling. An ellipse mapped to a circle is not relabelled
    // here.
    if (std::abs(m_majorRadius - m_minorRadius) <= roundingNoise * m_majorRadius)
        m_minorRadius = m_majorRadius;
    else
        setTypeCodeOf(*this, XoGeEntityType::EllipArc3d);
}

void XoGeImpEllipArc3d::putLongerRadiusFirst() {
    if (m_majorRadius >= m_minorRadius)
        return;
    // The old major axis is negated to keep the normal, since V x (-U) = U x V. The new first axis
    // lies a quarter turn further on, so the reference angle drops by pi/2: a point formerly at 90
    // degrees is now at 0, with its parameter unchanged.
    std::swap(m_majorRadius, m_minorRadius);
    m_majorAxis = std::exchange(m_minorAxis, -m_majorAxis);
    m_refAngle = std::remainder(m_refAngle - pi / 2.0, fullTurn);
}

XoGeImpEntity3d& XoGeImpEllipArc3d::transformBy(const XoGeMatrix3d& matrix) {
    mapShape(matrix);
    notifyTransformed(matrix);
    return *this;
}

XoGeImpEntity3d& XoGeImpEllipArc3d::translateBy(const XoGeVector3d& offset) {
    // Going around mapShape leaves the axes, radii and reference angle free of rounding.
    m_center += offset;
    notifyTransformed(XoGeMatrix3d().setTranslation(offset));
    return *this;
}

XoGeImpEntity3d& XoGeImpEllipArc3d::scaleAbout(double factor, const XoGePoint3d& center) {
    const XoGeMatrix3d scaling = XoGeMatrix3d().setScaling(factor, center);
    m_center = center + (m_center - center) * factor;
    m_majorRadius *= std::abs(factor);
    m_minorRadius *= std::abs(factor);
    // The radii stay non-negative, so a negative factor reverses both axes instead. This is a half
    // turn in the plane: the normal and the parameters survive. Factor -2 turns radius 3 into 6
    // and puts each point on the opposite side of the center.
    if (factor < 0.0) {
        m_majorAxis.negate();
        m_minorAxis.negate();
    }
    notifyTransformed(scaling);
    return *this;
}

XoGeImpEllipArc3d::Extremes XoGeImpEllipArc3d::extremesAlong(const XoGeVector3d& direction) const {
    // The ends are the answer unless the sweep contains a turning point, so they are put in order
    // first and replaced below where needed.
    Extremes extremes{pointAtLower(), pointAtUpper()};
    if (direction.dotProduct(extremes.highest - extremes.lowest) < 0.0)
        std::swap(extremes.lowest, extremes.highest);

    // Along the direction the curve rises as A cos(x) + B sin(x), which peaks at atan2(B, A) and
    // is lowest half a turn later. On the unit quarter circle from 0 to 90 degrees and along x,
    // the peak at 0 is found, while 180 is outside, so the end at 90 stays lowest.
    double highest = std::atan2(direction.dotProduct(minorVector()), direction.dotProduct(majorVector())) - m_refAngle;
    double lowest = highest + pi;
    if (wrapAngleIntoRange(m_lower, m_upper, highest, 0.0))
        extremes.highest = pointAt(highest);
    if (wrapAngleIntoRange(m_lower, m_upper, lowest, 0.0))
        extremes.lowest = pointAt(lowest);
    return extremes;
}

bool XoGeImpEllipArc3d::isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const {
    constexpr double longestVanishingSweep = pi / 4.0; // the ends of a whole ellipse coincide too
    // Radii are compared by size because either may be the longer. The point test goes first: a
    // curve with no extent would also pass the segment test.
    const auto [shorter, longer] = std::minmax(m_majorRadius, m_minorRadius);
    if (longer <= tol.equalPoint ||
        (m_upper - m_lower < longestVanishingSweep && pointAtLower().isEqualTo(pointAtUpper(), tol)))
        degenerateType = formOf(XoGeEntityType::Position3d);
    else if (shorter <= tol.equalPoint)
        degenerateType = formOf(XoGeEntityType::LineSeg3d);
    else
        return false;
    return true;
}

bool XoGeImpEllipArc3d::isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const {
    XoGeEntityType form{};
    if (!isDegenerate(form, tol))
        return false;
    if (form == formOf(XoGeEntityType::Position3d)) {
        degenerate = makePositionFor(*this, pointAtLower());
    } else {
        // The segment spans the part of the long axis that the sweep covers, which can reach
        // beyond the arc's end points. It runs along that axis, whatever the direction of the
        // parameter.
        const Extremes ends = extremesAlong(m_majorRadius < m_minorRadius ? m_minorAxis : m_majorAxis);
        degenerate = makeSegmentFor(*this, ends.lowest, ends.highest);
    }
    return true;
}

void XoGeImpEllipArc3d::setToOrientedBlock(XoGeImpBoundBlock3d& block) const {
    const XoGePoint3d start = pointAtLower();
    const XoGeVector3d chord = pointAtUpper() - start;
    XoGeEntityType form{};
    // Without a usable chord the block follows the arc's own axes and encloses the whole ellipse.
    // For a closed curve this is also its exact extent.
    if (chord.length() <= XoGeTolerance::standard.equalPoint || isDegenerate(form, XoGeTolerance::standard)) {
        block.set(m_center - majorVector() - minorVector(), majorVector() * 2.0, minorVector() * 2.0, {});
        return;
    }

    // The block is laid along the chord. The chord crossed with the normal points to the side on
    // which a counter-clockwise arc bulges.
    const XoGeVector3d outward = unitAcross(chord.crossProduct(normal()), normal());
    const XoGeVector3d along = normal().crossProduct(outward);
    XoGePoint3d base = start;
    // Besides returning a side, this moves base to the low end along the axis, so both calls must
    // be made before base is used. A unit half circle from 0 to pi keeps its start (1, 0) as base
    // and gets sides (-2, 0) and (0, 1).
    const auto sideAlong = [&](const XoGeVector3d& axis) {
        const Extremes extremes = extremesAlong(axis);
        base += axis * axis.dotProduct(extremes.lowest - start);
        return axis * axis.dotProduct(extremes.highest - extremes.lowest);
    };
    const XoGeVector3d length = sideAlong(along);
    const XoGeVector3d height = sideAlong(outward);
    block.set(base, length, height, {});
}

XoGeImpBoundBlock3d& XoGeImpEllipArc3d::boundingBlock(XoGeImpBoundBlock3d& block, int, const XoGeRange* range,
                                                      bool keepOriented) const {
    // The range is applied to a copy, so this arc keeps its bounds. A side that the range leaves
    // open falls back to the arc's own bound.
    XoGeImpEllipArc3d part(*this);
    if (range)
        part.setBounds(range->lowerOr(m_lower), range->upperOr(m_upper));

    if (keepOriented) {
        part.setToOrientedBlock(block);
    } else {
        XoGePoint3d min;
        XoGePoint3d max;
        // The extremes are found separately along each coordinate axis. A quarter of the unit
        // circle from 0 to 90 degrees gives (0, 0) to (1, 1) rather than the block of the full
        // circle.
        for (int k = 0; k < 3; ++k) {
            const Extremes extremes = part.extremesAlong(XoGeMatrix3d::identity.column(k));
            min[k] = extremes.lowest[k];
            max[k] = extremes.highest[k];
        }
        block.set(min, max);
    }
    return block.swell(blockMargin);
}

XoGeImpEntity3d* XoGeImpEllipArc3d::project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                                            const XoGeTolerance& tol) const {
    if (XoGeImpEntity3d* degenerate = nullptr; isDegenerate(degenerate, tol)) {
        // Owns the substitute, which is released on either return. A segment projects itself, and
        // a point is projected directly.
        const XoGeOwned<XoGeImpEntity3d> simpler(degenerate);
        if (simpler->belongsToKind(XoGeEntityType::Curve3d, false))
            return static_cast<const XoGeImpCurve3d&>(*simpler).project(plane, direction, tol);
        return new XoGeImpPosition3d(plane->projectAlong(pointAtLower(), direction));
    }
    if (direction.isAtRightAngleTo(normal(), tol)) {
        // This vector lies in the arc's plane at right angles to the line of sight, so the
        // extremes along it are the ends of the visible segment. They may be interior points of
        // the arc.
        const Extremes ends = extremesAlong(direction.crossProduct(normal()));
        return XoGeMake<XoGeImpLinearEnt3d>(this, plane->projectAlong(ends.lowest, direction),
                                            plane->projectAlong(ends.highest, direction), true, true)
            .release();
    }

    auto image = XoGeMake<XoGeImpEllipArc3d>(this, *this);
    // mapShape does not change the stored type when the image is circular, so the copy starts as
    // an ellipse and may become a circle again below, once its radii are known. A circle of radius
    // 2 projected at right angles onto a plane tilted by 60 degrees gets radii 2 and 1.
    image->setType(XoGeEntityType::EllipArc3d);
    image->mapShape(plane->projectionAlong(direction));
    image->putLongerRadiusFirst();
    if (hasHandle() && image->hasEqualRadii(tol))
        image->setType(XoGeEntityType::CircArc3d);
    return image.release();
}

bool XoGeImpEllipArc3d::unprojectWithMatrix(const XoGePoint3d& projected, const XoGeMatrix3d& projection,
                                            XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) const {
    const XoGeVector3d a = projection * majorVector();
    const XoGeVector3d b = projection * minorVector();
    const XoGeVector3d imageNormal = a.crossProduct(b);
    // The length of the cross product divided by the longer vector is the width of the
    // parallelogram across it. A width within tolerance means the image has collapsed to a segment
    // or a point, and the division of offset between a and b would be unreliable.
    if (imageNormal.length() <= tol.equalPoint * std::max(a.length(), b.length()))
        return false;

    // Solves offset = cos(x) a + sin(x) b, but for a common positive factor.
    const XoGeVector3d offset = projected - projection * m_center;
    // Crossing the offset with b removes the b part, and crossing a with it removes the a part.
    // Both results carry the factor |a x b|^2, which atan2 ignores, and a component of the offset
    // normal to the image drops out.
    const double cosine = offset.crossProduct(b).dotProduct(imageNormal);
    const double sine = a.crossProduct(offset).dotProduct(imageNormal);
    double param = std::atan2(sine, cosine) - m_refAngle;
    wrapToInterval(param);
    onCurve.setCurve(this).setParameter(param);
    // The angle alone does not prove a hit. Mapping the point back rejects targets off the ellipse
    // or outside the sweep, although onCurve has been set by then.
    return (projection * pointAt(param)).isEqualTo(projected, tol);
}

bool XoGeImpEllipArc3d::unprojectPoint(const XoGeImpPointEnt3d* projected, const XoGeImpPlanarEnt* plane,
                                       const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                                       const XoGeTolerance& tol) const {
    // Edge-on, the image is a segment, and the line of sight has to be intersected with the arc.
    if (direction.isAtRightAngleTo(normal(), tol))
        return XoGeImpCurve3d::unprojectPoint(projected, plane, direction, onCurve, tol);
    return unprojectWithMatrix(projected->point3d(), plane->projectionAlong(direction), onCurve, tol);
}

XoGeImpEntity3d* XoGeImpEllipArc3d::offsetCurve(double distance, const XoGeVector3d& planeNormal,
                                                XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds, int jointMode,
                                                const XoGeTolerance& tol) const {
    if (!hasEqualRadii(tol))
        return XoGeImpCurve3d::offsetCurve(distance, planeNormal, rangeStarts, rangeEnds, jointMode, tol);
    const bool wantsRanges = rangeStarts && rangeEnds;
    // The arrays are cleared before the radius is examined, so they are empty when the offset
    // shrinks to a point or does not turn over.
    if (wantsRanges) {
        rangeStarts->clear();
        rangeEnds->clear();
    }

    // A positive distance shrinks the circle when the plane normal agrees with its own and
    // enlarges it otherwise. Radius 5 and distance 2 give 3 or 7; distance 8 with agreeing normals
    // gives -3.
    const double radius = m_majorRadius + (planeNormal.dotProduct(normal()) >= 0.0 ? -distance : distance);
    if (std::abs(radius) <= tol.equalVector)
        return makePositionFor(*this, m_center);

    auto offset = XoGeMake<XoGeImpEllipArc3d>(this, *this);
    offset->m_majorRadius = offset->m_minorRadius = std::abs(radius);
    // The offset has passed through the center. Reversing both axes puts each parameter's point on
    // the opposite side with a positive radius, and the whole interval is reported as the range
    // where this happened.
    if (radius < 0.0) {
        offset->m_majorAxis.negate();
        offset->m_minorAxis.negate();
        if (wantsRanges) {
            rangeStarts->append(m_lower);
            rangeEnds->append(m_upper);
        }
    }
    offset->link(this, XoGeAssoc::exactOffsetCurve);
    return offset.release();
}
