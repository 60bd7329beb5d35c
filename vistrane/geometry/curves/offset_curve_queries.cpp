// What an offset curve answers by asking its root, the innermost curve that is no offset itself.

#include <vistrane/geometry/closest_pair.h>
#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/offset_curve.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// Whether the offset has its root's points, and so its lengths.
bool liesOnRoot(const XoGeOffsetRule& rule) {
    // Even a pure translation fails this and sends lengths to the general method.
    return !rule.movesSideways() && !rule.isTransformed();
}

/// The stretches of an offset on which the numeric searches can settle. Any other curve stays whole, as it answers for
/// its own corners.
std::vector<XoGeTrimmedCurve> smoothPartsOf(const XoGeImpCurve3d* curve) {
    const XoGeRange whole = curve->interval();
    std::vector<XoGeTrimmedCurve> parts;
    if (!asOffsetCurve(curve) || !whole.hasBothBounds()) {
        parts.emplace_back(curve, whole);
        return parts;
    }
    const XoGeDoubleArray stops = curve->stopsBetween(whole.lower(), whole.upper());
    for (int i = 1; i < stops.length(); ++i)
        parts.emplace_back(curve, XoGeRange(stops[i - 1], stops[i]));
    return parts;
}

} // namespace

void XoGeImpOffsetCurve3d::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                               const XoGeTolerance& tol) const {
    XoGeClosestPair closest;
    for (const XoGeTrimmedCurve& part : smoothPartsOf(this)) {
        XoGeImpPointOnCurve3d onPart;
        // The qualified call picks the general search. A virtual call on an offset part would come
        // back here and split again without end.
        part->XoGeImpCurve3d::closestBoundPointTo(point, onPart, tol);
        // The part is temporary, so the answer is restated on this curve, whose parameters the
        // part shares.
        if (closest.offer(onPart.point3d(), point))
            onCurve.setCurve(this).setParameter(onPart.parameter());
    }
}

void XoGeImpOffsetCurve3d::closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                               XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    XoGeClosestPair closest;
    // Cut once and reused for every part of this curve: 3 parts against 4 make 12 searches, of
    // which the nearest pair stays.
    const std::vector<XoGeTrimmedCurve> otherParts = smoothPartsOf(other);
    for (const XoGeTrimmedCurve& part : smoothPartsOf(this)) {
        for (const XoGeTrimmedCurve& otherPart : otherParts) {
            XoGeImpPointOnCurve3d onPart;
            XoGeImpPointOnCurve3d partner;
            part->XoGeImpCurve3d::closestBoundPointTo(otherPart.get(), onPart, partner, tol);
            if (closest.offer(onPart.point3d(), partner.point3d())) {
                onThis.setCurve(this).setParameter(onPart.parameter());
                onOther.setCurve(other).setParameter(partner.parameter(), partner.point3d());
            }
        }
    }
}

XoGeImpEntity3d* XoGeImpOffsetCurve3d::offsetCurve(double distance, const XoGeVector3d& planeNormal,
                                                   XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds, int,
                                                   const XoGeTolerance& tol) const {
    // The copy keeps base, interval and transform, and the new distance goes into its own rule, so
    // repeated offsets do not grow a chain.
    XoGeImpOffsetCurve3d* offset = copyForHandle(this);
    offset->m_rule.addOffset(planeNormal, distance);
    return closeOffset(offset, rangeStarts, rangeEnds, tol);
}

XoGeImpCurve3d* XoGeImpOffsetCurve3d::offsetBaseCurve() const {
    return flattenChain().curve->offsetBaseCurve();
}

double XoGeImpOffsetCurve3d::parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    const XoGeOffsetRule rule = flattenChain();
    // An offset line runs parallel to its root, so the nearest root point has the matching
    // parameter. That needs the point taken back through the transform, hence the test for an
    // inverse.
    if (!asLinearEntity(rule.curve) || rule.transform.determinant() == 0.0)
        return XoGeImpCurve3d::parameterOf(point, tol);
    XoGeImpPointOnCurve3d onRoot;
    rule.curve->closestBoundPointTo(rule.transform.inverse() * point, onRoot, tol);
    return rule.paramOnOffset(onRoot.parameter());
}

bool XoGeImpOffsetCurve3d::isClosed(const XoGeTolerance& tol) const {
    if (!m_interval.hasBothBounds())
        return false;
    const XoGeOffsetRule rule = flattenChain();
    const XoGeImpPointOnCurve3d start(rule.curve, rule.paramOnCurve(m_interval.lower()));
    const XoGeImpPointOnCurve3d end(rule.curve, rule.paramOnCurve(m_interval.upper()));
    // Point and tangent fix an offset point, so root ends that agree in both close the offset too.
    return XoGeImpCurve3d::isClosed(tol) ||
           (start.point3d().isEqualTo(end.point3d(), tol) && start.deriv(1).isEqualTo(end.deriv(1), tol));
}

bool XoGeImpOffsetCurve3d::isPeriodic(double& period, bool ignoreBounds) const {
    // The parameters differ only by a shift and a sign, so the base's period holds unchanged. With
    // bounds counted, the offset must also close and span the whole base: half of a full circle is
    // refused.
    return baseCurve()->isPeriodic(period, false) &&
           (ignoreBounds ||
            (isClosed(XoGeTolerance::standard) && baseCurve()->interval() == m_rule.rangeOnCurve(m_interval)));
}

bool XoGeImpOffsetCurve3d::isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const {
    const XoGeOffsetRule rule = flattenChain();
    if (!rule.curve->isLinear(line, tol))
        return false;
    // A fitted line may point either way, so the side comes from the root's own tangent.
    const XoGeImpPointOnCurve3d onRoot(rule.curve, rule.paramOnCurve(m_interval.bound()));
    // Shifted before the transform, as in evaluation. Normal z, tangent x and distance 2 move the
    // line by 2 along y. One tangent serves for the whole line, since it does not turn.
    line.translateBy(rule.normal.crossProduct(onRoot.deriv(1).normal()) * rule.distance);
    line.transformBy(rule.transform);
    return true;
}

bool XoGeImpOffsetCurve3d::isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const {
    const XoGeOffsetRule rule = flattenChain();
    if (XoGeImpLinearEnt3d line; isLinear(line, tol)) {
        // A line lies in many planes; the one wanted also holds the direction of the offset. A
        // zero normal or one along the line gives no such direction, and the line picks the plane.
        const XoGeVector3d sideways = (rule.transform * rule.normal).crossProduct(line.direction());
        if (sideways.isNearZero())
            return line.isPlanar(plane, tol);
        plane.set(line.anchorPoint(), line.direction().crossProduct(sideways));
        return true;
    }

    if (!rule.curve->isPlanar(plane, tol))
        return false;
    // The offset leaves the root's plane by at most the distance times the sine of the angle
    // between the normals: 10 at 30 degrees gives 5. Beyond the tolerance the general test judges
    // this curve itself.
    const double leavesPlaneBy = std::abs(rule.distance) * rule.normal.crossProduct(plane.normal()).length();
    if (leavesPlaneBy > tol.equalPoint)
        return XoGeImpCurve3d::isPlanar(plane, tol);
    // Only the root's plane needs this; the general test above already works on the transformed
    // curve.
    plane.transformBy(rule.transform);
    return true;
}

double XoGeImpOffsetCurve3d::length(double fromParam, double toParam, double tol) const {
    const XoGeOffsetRule rule = flattenChain();
    if (!liesOnRoot(rule))
        return XoGeImpCurve3d::length(fromParam, toParam, tol);
    const XoGeRange onRoot = rule.rangeOnCurve({fromParam, toParam});
    return rule.curve->length(onRoot.lower(), onRoot.upper(), tol);
}

double XoGeImpOffsetCurve3d::parameterAtLength(double fromParam, double length, bool forward, double tol) const {
    const XoGeOffsetRule rule = flattenChain();
    if (!liesOnRoot(rule))
        return XoGeImpCurve3d::parameterAtLength(fromParam, length, forward, tol);
    // Forward on a reversed offset is backward on the root. With u = 10 - t, going 3 on from 2 at
    // unit speed runs from 8 to 5 there and returns 5.
    return rule.paramOnOffset(
        rule.curve->parameterAtLength(rule.paramOnCurve(fromParam), length, forward == rule.sameDirection, tol));
}

bool XoGeImpOffsetCurve3d::isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const {
    const XoGeOffsetRule rule = flattenChain();
    const XoGeImpEllipArc3d* circle = asEllipArc(rule.curve);
    // An ellipse with unequal radii is refused like other roots, and `degenerate` stays untouched.
    if (!circle || !circle->hasEqualRadii(tol))
        return false;

    if (!rule.movesSideways() || std::abs(rule.distance) < tol.equalPoint) {
        if (!circle->isDegenerate(degenerate, tol))
            return false;
    } else {
        // The circle's own offset is made just to see whether it shrinks to a point. A point goes
        // to the caller, who then owns it; otherwise the temporary is deleted on leaving the
        // block.
        XoGeOwned<XoGeImpEntity3d> offset(circle->offsetCurve(rule.distance, rule.normal, nullptr, nullptr, 0, tol));
        degenerate = offset->belongsToKind(XoGeEntityType::Position3d, false) ? offset.release() : nullptr;
    }
    if (degenerate)
        degenerate->transformBy(rule.transform);
    return degenerate != nullptr;
}

bool XoGeImpOffsetCurve3d::isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const {
    return findDegenerateType(*this, degenerateType, tol);
}

bool XoGeImpOffsetCurve3d::breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew,
                                           const XoGeRange* range) const {
    const XoGeOffsetRule rule = flattenChain();
    const XoGeRange onRoot = rule.rangeOnCurve(range ? *range : m_interval);
    if (!rule.curve->breakIntoPieces(curves, isNew, &onRoot))
        return false;
    if (liesOnRoot(rule) && rule.sameDirection)
        return true;

    for (int i = 0; i < curves.length(); ++i) {
        const auto* piece = static_cast<const XoGeImpCurve3d*>(curves[i]);
        auto offset = makeFor<XoGeImpOffsetCurve3d>(*this, XoGeEntityType::OffsetCurve3d, piece, rule.normal,
                                                    rule.distance, false);
        if (!rule.sameDirection)
            offset->reverseDirection();
        offset->transformBy(rule.transform);
        // Comes after the offset has linked itself to the piece, or a new piece would count as
        // unreferenced and be deleted under it. Pieces that are not new belong to others and stay.
        if (isNew[i])
            deleteIfUnreferenced(piece);
        // The void pointers are cast back to the curve base, as above, so this must go in as that
        // type.
        curves[i] = static_cast<XoGeImpCurve3d*>(offset.release());
        isNew[i] = 1;
    }
    // Puts the pieces in the offset's order. `isNew` needs no reversal, since it holds 1
    // throughout by now.
    if (!rule.sameDirection)
        std::ranges::reverse(curves);
    return true;
}

bool XoGeImpOffsetCurve3d::intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                                         XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    // A transformed composite takes new parameters, so it cannot stand in for this curve.
    const XoGeOffsetRule rule = flattenChain();
    if (rule.movesSideways() || (rule.isTransformed() && asCompositeCurve(rule.curve)))
        return XoGeImpCurve3d::intersectWith(other, projectionDirection, results, tol);

    const XoGeOwned<XoGeImpCurve3d> standIn(copyWithInterval(*rule.curve, rule.rangeOnCurve(m_interval)));
    if (rule.isTransformed())
        standIn->transformBy(rule.transform);
    if (!rule.sameDirection)
        standIn->reverseDirection();
    const double shift =
        m_interval.hasNoBounds() ? rule.paramOnOffset(0.0) : m_interval.bound() - standIn->interval().bound();

    XoGeIntersectionResults found;
    standIn->intersectWith(other, projectionDirection, found, tol);
    return copyMappedResults(
        found, [shift](double param) { return param + shift; }, nullptr, results);
}

bool XoGeImpOffsetCurve3d::offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal,
                                                   double distance, const XoGeTolerance& tol) const {
    XoGeOffsetRule rule = flattenChain();
    rule.addOffset(planeNormal, distance);
    rule.faceTowards(planeNormal);

    XoGeIntersectionResults found;
    XoGeTrimmedCurve(rule.curve, rule.rangeOnCurve(m_interval))
        ->offsetSelfIntersections(found, rule.normal, rule.distance, tol);
    found.transformBy(rule.transform);
    const auto toOffset = [&rule](double param) { return rule.paramOnOffset(param); };
    // Both parameters of a self-intersection lie on this curve, so both are mapped.
    return copyMappedResults(found, toOffset, toOffset, results);
}
