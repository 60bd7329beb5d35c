// The arc's intersections in closed form.

#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using std::numbers::pi;

/// The up to two points that a closed form hands back. There are none at first.
struct PointPair {
    // Binds to the caller's own variables, so building a pair resets the caller's count at once. A
    // copy shares the references and resets nothing, which lets `intersectConcentric` take its
    // pair by value.
    PointPair(int& found, XoGePoint3d& p1, XoGePoint3d& p2) : count(found), first(p1), second(p2) { count = 0; }

    int& count;
    XoGePoint3d& first;
    XoGePoint3d& second;

    void add(const XoGePoint3d& point) { (count++ == 0 ? first : second) = point; }

    template <class Predicate>
    bool keepIf(Predicate keep) {
        // `add` overwrites the points while the loop still tests them, hence the copies. If only
        // the second candidate passes, it moves to `first`.
        const XoGePoint3d candidates[] = {first, second};
        for (int i = 0, found = std::exchange(count, 0); i < found; ++i)
            if (keep(candidates[i]))
                add(candidates[i]);
        return count > 0;
    }

    /// Adds the arc's start or else its end, if the predicate holds there.
    template <class Predicate>
    bool addEndIf(const XoGeImpEllipArc3d& arc, Predicate keep) {
        for (const XoGePoint3d& end : {arc.pointAtLower(), arc.pointAtUpper()}) {
            if (keep(end)) {
                add(end);
                return true;
            }
        }
        return false;
    }
};

// The zeros are compared exactly: an arc that is off the plane by any amount takes the general
// checks in the callers.
bool liesInXyPlane(const XoGeImpEllipArc3d& arc) {
    return arc.center().z == 0.0 && arc.majorAxis().z == 0.0 && arc.minorAxis().z == 0.0;
}

/// The normal of a plane that holds the line and cuts the arc's plane steeply; zero when the line is the arc's axis.
XoGeVector3d cuttingNormal(const XoGeImpEllipArc3d& arc, const XoGeImpLinearEnt3d& line, bool inXyPlane,
                           const XoGeTolerance& tol) {
    const XoGeVector3d direction = line.direction();
    if (inXyPlane)
        return {-direction.y, direction.x, 0.0};
    if (!direction.isAlignedWith(arc.normal(), tol))
        return direction.crossProduct(arc.normal());
    // For a line along the arc's normal the product above vanishes, so the plane through the line
    // and the center serves instead. With direction (0, 0, 1) and the anchor at (2, 0, 0) from the
    // center, its normal is (0, 2, 0).
    return line.isOn(arc.center(), tol) ? XoGeVector3d() : direction.crossProduct(line.anchorPoint() - arc.center());
}

/// The points that two circles about one center share.
void intersectConcentric(const XoGeImpEllipArc3d& first, const XoGeImpEllipArc3d& second, PointPair points,
                         const XoGeTolerance& tol) {
    if (std::abs(first.majorRadius() - second.majorRadius()) > tol.equalPoint)
        return;
    if (first.normal().isAlignedWith(second.normal(), tol)) {
        // Circles in one plane may share a stretch or just their ends. Only the point meetings are
        // taken, and at most two, as the pair holds no more.
        XoGeIntersectionResults ends;
        XoGeImpCurve3d::intersectCurves(&first, &second, ends, tol);
        for (int i = 0; i < std::min(ends.numIntersections(), 2); ++i)
            points.add(ends.pointAt(i));
        return;
    }
    // Both circles lie on one sphere, and their planes meet in a line through the center. Normals
    // (0, 0, 1) and (1, 0, 0) with radius 5 give the candidates (0, 5, 0) and (0, -5, 0) from the
    // center.
    const XoGeVector3d radial = first.normal().crossProduct(second.normal()).normal() * first.majorRadius();
    points.add(first.center() + radial);
    points.add(first.center() - radial);
    points.keepIf(
        [&](const XoGePoint3d& point) { return first.isWithinBounds(point, tol) && second.isOn(point, tol); });
}

/// The side of `other` on which `curve` stays where they touch, as seen against `normal`.
XoGeCrossing::Kind touchingSide(const XoGeImpPointOnCurve3d& curve, const XoGeImpPointOnCurve3d& other,
                                const XoGeVector3d& normal) {
    // Dividing by the squared speed makes the bend independent of the parametrization: a circle of
    // radius 2, run by angle, gives 2 / 4 = 1/2, its curvature. Any part along the tangent drops
    // out in the dot product below.
    const auto bend = [](const XoGeImpPointOnCurve3d& at) { return at.deriv(2) / at.deriv(1).squaredLength(); };
    // The cross product points to the left of `other`: with the normal along +z and travel along
    // +x it is +y. Equal bends count as right.
    const bool left = (bend(curve) - bend(other)).dotProduct(normal.crossProduct(other.deriv(1))) > 0.0;
    return left ? XoGeCrossing::TouchesLeft : XoGeCrossing::TouchesRight;
}

void addMeeting(const XoGeImpEllipArc3d& arc, const XoGeImpCurve3d& other, const XoGePoint3d& point, bool tangent,
                const XoGeVector3d& direction, XoGeIntersectionResults& results, const XoGeTolerance& tol) {
    // The parameters are looked up with the standard tolerance, whatever tolerance found the
    // point.
    const XoGeImpPointOnCurve3d onArc(&arc, arc.parameterOf(point, XoGeTolerance::standard));
    const XoGeImpPointOnCurve3d onOther(&other, other.parameterOf(point, XoGeTolerance::standard));
    std::pair kinds{XoGeCrossing::RightToLeft, XoGeCrossing::LeftToRight};
    if (tangent) {
        const XoGeVector3d normal = arc.normal().dotProduct(direction) > 0.0 ? arc.normal() : -arc.normal();
        kinds = {touchingSide(onArc, onOther, normal), touchingSide(onOther, onArc, normal)};
    } else if (onArc.deriv(1).crossProduct(onOther.deriv(1)).dotProduct(direction) > 0.0) {
        // With the arc along +x, the other along +y and `direction` +z the product is positive:
        // the arc comes from the left of the other and leaves to its right.
        std::swap(kinds.first, kinds.second);
    }
    results.addIntersection(point, onArc.parameter(), onOther.parameter(), kinds.first, kinds.second, tol.equalPoint);
}

/// The pairs of angles whose points have the same inward offset. By symmetry it lies on one of the axes.
std::vector<std::pair<double, double>> selfCrossingAngles(double a, double b, double distance, double eps) {
    std::vector<std::pair<double, double>> pairs;
    // Divides below, so the radii must differ; `offsetSelfIntersections` turns circles away first.
    const double focalSquared = a * a - b * b;

    // The points at x and -x meet on the major axis. With a = 2, b = 1 and a distance of 0.8 the
    // cosine is about 0.693; for 0.4 it is about 1.06, so the offset does not reach itself yet. A
    // negative radicand gives NaN, which fails both comparisons and adds no pair.
    const double cosine = std::sqrt((b * b - distance * distance) / focalSquared) * a / b;
    // At a distance of b both ends of the minor axis arrive at the center, and a single pair
    // stands for that contact.
    if (2.0 * std::abs(distance - b) <= eps) {
        pairs.emplace_back(pi / 2.0, 1.5 * pi);
    } else if (cosine > 0.0 && cosine < 1.0) {
        const double angle = std::acos(cosine);
        pairs.insert(pairs.end(), {{2.0 * pi - angle, angle}, {pi - angle, pi + angle}});
    }

    // The same on the minor axis, for the points at x and pi - x: with a = 2, b = 1 and a distance
    // of 3 the sine is about 0.65.
    const double sine = std::sqrt((distance * distance - a * a) / focalSquared) * b / a;
    if (2.0 * std::abs(distance - a) <= eps) {
        pairs.emplace_back(0.0, pi);
    } else if (sine > 0.0 && sine < 1.0) {
        const double angle = std::asin(sine);
        pairs.insert(pairs.end(), {{angle, pi - angle}, {pi + angle, 2.0 * pi - angle}});
    }
    return pairs;
}

} // namespace

// Cuts the whole ellipse first and then drops what lies beyond the arc's range or the plane's
// bounds. When `tangent` is true there is exactly one point, on which `intersectLine` relies.
bool XoGeImpEllipArc3d::intersectPlane(const XoGeImpPlanarEnt& plane, int& count, XoGePoint3d& p1, XoGePoint3d& p2,
                                       bool& tangent, const XoGeTolerance& tol) const {
    constexpr double parallelReach = 1e-15;
    constexpr double grazingShare = 0.99; // of the reach, beyond which the plane may only touch

    // The points solve p cos(x) + q sin(x) = -r, scaled so that (p, q) is a unit vector and r is not negative.
    const double height = plane.signedDistanceTo(m_center);
    double p = plane.normal().dotProduct(majorVector());
    double q = plane.normal().dotProduct(minorVector());
    // The farthest that the ellipse gets from its center along the plane's normal. Near zero the
    // planes are parallel, and no points are reported even if they are the same plane.
    const double reach = std::hypot(p, q);
    if (reach < parallelReach)
        return false;
    // For p = 3, q = 4 and a height of -2.5 the reach is 5, which gives (-0.6, -0.8) and r = 0.5.
    p /= height < 0.0 ? -reach : reach;
    q /= height < 0.0 ? -reach : reach;
    const double r = std::abs(height) / reach;

    // As (p, q) is a unit vector, this leads to the extreme point of the ellipse on the plane's
    // side, where a contact would be.
    const XoGeVector3d towardsPlane = -(majorVector() * p + minorVector() * q);
    const auto isOnPlane = [&](const XoGePoint3d& point) {
        return std::abs(plane.signedDistanceTo(point)) <= tol.equalPoint;
    };
    // The gap at the extreme point is reach * |r - 1|: a reach of 10 and r = 0.9999 leave 0.001.
    // The share keeps a tiny ellipse, all of it within the tolerance of the plane, from counting
    // as touched when the plane passes well inside it.
    const bool grazes = r > grazingShare && isOnPlane(m_center + towardsPlane);

    PointPair points(count, p1, p2);
    bool touches = grazes;
    if (grazes) {
        points.add(m_center + towardsPlane);
    } else if (r <= 1.0) {
        // The solutions lie symmetrically about `middle`. For p = 1, q = 0 and r = 0.6 they are
        // 0.6 of the major vector back from the center and 0.8 of the minor vector to either side,
        // and 0.36 + 0.64 = 1 puts them on the ellipse.
        const XoGePoint3d middle = m_center + towardsPlane * r;
        const XoGeVector3d halfChord = (majorVector() * q - minorVector() * p) * std::sqrt(1.0 - r * r);
        touches = (middle + halfChord).isEqualTo(middle - halfChord, tol);
        points.add(middle + halfChord);
        if (!touches)
            points.add(middle - halfChord);
    }
    const auto isOnBoundedPlane = [&](const XoGePoint3d& point) { return plane.isWithinBounds(point, tol); };
    points.keepIf([&](const XoGePoint3d& point) { return isWithinBounds(point, tol) && isOnBoundedPlane(point); });

    // Only the point of contact itself touches. An arc that ends near it, on the plane, meets the plane at that end:
    // it may cross there, and its tangent there is not the plane's.
    tangent = touches && count > 0;
    if (grazes && count == 0)
        points.addEndIf(*this, [&](const XoGePoint3d& end) { return isOnPlane(end) && isOnBoundedPlane(end); });
    return count > 0;
}

bool XoGeImpEllipArc3d::intersectLine(const XoGeImpLinearEnt3d& line, int& count, XoGePoint3d& p1, XoGePoint3d& p2,
                                      bool& tangent, const XoGeTolerance& tol) const {
    // Comes first so that the count is zero on each early return, also on the one that
    // `intersectPlane` takes before it builds its own pair.
    PointPair points(count, p1, p2);
    const bool inXyPlane = liesInXyPlane(*this) && line.anchorPoint().z == 0.0 && line.vector().z == 0.0;
    const XoGeVector3d cutNormal = cuttingNormal(*this, line, inXyPlane, tol);
    if (cutNormal.isNearZero())
        return false;

    const XoGeImpPlanarEnt cut(line.anchorPoint(), cutNormal);
    if (!intersectPlane(cut, count, p1, p2, tangent, tol))
        return false;

    // A loose tolerance must not merge two crossings that the standard one tells apart.
    if (tangent && tol.equalPoint > XoGeTolerance::standard.equalPoint) {
        // Kept apart from the caller's variables, as the second cut resets the count it is given.
        // `count` is 1 here, so a larger `exactCount` is 2 and both points are set.
        int exactCount = 0;
        XoGePoint3d exact[2];
        bool exactTangent = false;
        intersectPlane(cut, exactCount, exact[0], exact[1], exactTangent, XoGeTolerance::standard);
        if (exactCount > count) {
            count = 0;
            points.add(exact[0]);
            points.add(exact[1]);
            tangent = exactTangent;
        }
    }
    // In the shared XY plane the points are on the line's carrier already, and only its bounds are
    // left to test. Elsewhere the line may pass over the arc within the cutting plane, so each
    // point must be on the line itself.
    return points.keepIf(
        [&](const XoGePoint3d& point) { return inXyPlane ? line.isWithinBounds(point, tol) : line.isOn(point, tol); });
}

bool XoGeImpEllipArc3d::intersectCircles(const XoGeImpEllipArc3d& other, int& count, XoGePoint3d& p1, XoGePoint3d& p2,
                                         bool& tangent, const XoGeTolerance& tol) const {
    PointPair points(count, p1, p2);
    tangent = false;
    if (m_majorRadius < tol.equalPoint || other.m_majorRadius < tol.equalPoint)
        return false;
    if (m_center.isEqualTo(other.m_center, tol)) {
        intersectConcentric(*this, other, points, tol);
        return count > 0;
    }

    // The spheres of the two circles meet in their radical plane.
    const XoGeVector3d between = other.m_center - m_center;
    // The product keeps more digits than a difference of squares when the radii are close. For
    // radii 5 and 3 with centers 4 apart the factor below is 0.5 + 0.5 * 16 / 16 = 1, so the plane
    // passes through the other center.
    const double squaresApart = (m_majorRadius - other.m_majorRadius) * (m_majorRadius + other.m_majorRadius);
    const XoGeImpPlanarEnt radical(m_center + between * (0.5 + 0.5 * squaresApart / between.squaredLength()), between);
    // A circle that runs along the radical plane has no definite cut with it, so the other circle
    // is cut and this one does the checking.
    const bool parallel = normal().crossProduct(radical.normal()).length() * m_majorRadius <= tol.equalPoint;
    const XoGeImpEllipArc3d& cut = parallel ? other : *this;
    const XoGeImpEllipArc3d& rest = parallel ? *this : other;
    if (!cut.intersectPlane(radical, count, p1, p2, tangent, tol))
        return false;

    // In one plane the cut points are on both circles. Otherwise they are only sure to be on the
    // sphere of `rest`, which must then be tested in full.
    const bool inXyPlane = liesInXyPlane(*this) && liesInXyPlane(other);
    points.keepIf(
        [&](const XoGePoint3d& point) { return inXyPlane ? rest.isWithinBounds(point, tol) : rest.isOn(point, tol); });
    if (count == 0 && tangent)
        points.addEndIf(rest, [&](const XoGePoint3d& end) { return cut.isOn(end, tol); });
    return count > 0;
}

bool XoGeImpEllipArc3d::intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                                      XoGeIntersectionResults& results, const XoGeTolerance& tol) const {
    results.clear();
    int count = 0;
    XoGePoint3d points[2];
    bool tangent = false;
    if (const auto* line = asLinearEntity(other)) {
        intersectLine(*line, count, points[0], points[1], tangent, tol);
    } else if (const auto* arc = asEllipArc(other); arc && hasEqualRadii(tol) && arc->hasEqualRadii(tol)) {
        // Two points cannot express a shared stretch, so `intersectCurves` gets to fill the
        // results first; points are sought only if it reports nothing.
        if (m_center.isEqualTo(arc->m_center, tol) && intersectCurves(this, arc, results, tol))
            return true;
        intersectCircles(*arc, count, points[0], points[1], tangent, tol);
    } else {
        return XoGeImpCurve3d::intersectWith(other, projectionDirection, results, tol);
    }

    for (int i = 0; i < count; ++i)
        addMeeting(*this, *other, points[i], tangent, projectionDirection, results, tol);
    return count > 0;
}

bool XoGeImpEllipArc3d::selfIntersections(const XoGeRange&, const XoGeRange&, const XoGeVector3d&,
                                          XoGeIntersectionResults& results, const XoGeTolerance&) const {
    results.clear();
    return false;
}

bool XoGeImpEllipArc3d::offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal,
                                                double distance, const XoGeTolerance& tol) const {
    results.clear();
    // Only an inward offset can fold over itself, and a zero distance does not count as inward. A
    // circle's offset is again a circle, or its center.
    const bool inward = planeNormal.dotProduct(normal()) * distance > 0.0;
    if (hasEqualRadii(tol) || !inward)
        return false;

    const auto pairs = selfCrossingAngles(m_majorRadius, m_minorRadius, std::abs(distance), tol.equalPoint);
    // One pair alone is the contact at the center; crossings come in twos, one to either side of
    // it.
    const auto kinds = pairs.size() >= 2 ? std::pair{XoGeCrossing::LeftToRight, XoGeCrossing::RightToLeft}
                                         : std::pair{XoGeCrossing::TouchesRight, XoGeCrossing::TouchesRight};
    XoGeVector3dArray tangent;
    for (const auto& [angle1, angle2] : pairs) {
        double param1 = angle1 - m_refAngle;
        double param2 = angle2 - m_refAngle;
        const XoGePoint3d point = pointAt(param1, 1, tangent);
        // Both branches of a crossing must belong to the arc. Where their base points coincide,
        // the offset points do so as well without any crossing.
        if (!isInRange(param1, tol) || !isInRange(param2, tol) || point.isEqualTo(pointAt(param2), tol))
            continue;
        wrapToInterval(param1);
        wrapToInterval(param2);
        results.addIntersection(point + normal().crossProduct(tangent[0]).normal() * std::abs(distance), param1, param2,
                                kinds.first, kinds.second, tol.equalPoint);
    }
    return !results.isEmpty();
}

// Compares the full ellipses; the arcs' ranges play no part.
bool XoGeImpEllipArc3d::isCoincidentWith(const XoGeImpCurve3d* other, bool& sameDirection,
                                         const XoGeTolerance& tol) const {
    const XoGeImpEllipArc3d* arc = asEllipArc(other);
    if (!arc || !m_center.isEqualTo(arc->m_center, tol))
        return false;

    const auto sameButForSign = [&tol](const XoGeVector3d& a, const XoGeVector3d& b) {
        return std::min((a - b).length(), (a + b).length()) <= tol.equalPoint;
    };
    const auto hasRadii = [&](const XoGeVector3d& major, const XoGeVector3d& minor) {
        return sameButForSign(majorVector(), major) && sameButForSign(minorVector(), minor);
    };
    // Circles are compared by radius and normal, as their axes may point anywhere in the plane.
    // Ellipses need equal axes, though one may call major what the other calls minor.
    const bool coincident =
        hasEqualRadii(tol)
            ? arc->hasEqualRadii(tol) && std::abs(m_majorRadius - arc->m_majorRadius) <= tol.equalPoint &&
                  normal().isAlignedWith(arc->normal(), tol)
            : hasRadii(arc->majorVector(), arc->minorVector()) || hasRadii(arc->minorVector(), arc->majorVector());
    // The caller's flag stays as it was unless the arcs coincide.
    if (coincident)
        sameDirection = normal().dotProduct(arc->normal()) > 0.0;
    return coincident;
}
