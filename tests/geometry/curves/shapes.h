/*
 * Builds short-lived curves for the tests and reduces what curves return to plain points,
 * parameters and pass or fail messages. The makers return owning holders, so a curve lasts as long
 * as a holder or another curve keeps it. Shapes from the ellipse and circle makers lie parallel to
 * the xy plane and run counterclockwise seen from above, which fixes the side to which offsets
 * count. The helpers that take a share turn 0 to 1 into a parameter of the present interval, so
 * curves with different parameters can be compared.
 */
#pragma once

// Curves to test with, and brute-force answers about them.

#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/curves/offset_curve.h>
#include <vistrane/geometry/curves/polyline.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

// Stands in the global namespace, like the point type itself, since the test framework finds it by
// argument-dependent lookup when it prints a failed comparison.
inline std::ostream& operator<<(std::ostream& out, const XoGePoint3d& p) {
    return out << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}

inline std::ostream& operator<<(std::ostream& out, const XoGeVector3d& v) {
    return out << XoGePoint3d::origin + v;
}

namespace shapes {

using std::numbers::pi;
using Curve = XoGeOwned<XoGeImpCurve3d>;
using Point = XoGePoint3d;
using Vector = XoGeVector3d;

inline constexpr XoGeTolerance tol;
inline constexpr Vector up = Vector::zAxis;

template <typename Kind, typename... Arguments>
XoGeOwned<Kind> make(Arguments&&... arguments) {
    return XoGeOwned<Kind>(new Kind(std::forward<Arguments>(arguments)...));
}

/// Takes over what an operation returned; empty unless it is of that kind.
template <typename Kind = XoGeImpCurve3d>
XoGeOwned<Kind> adopt(XoGeImpEntity3d* entity) {
    // A null entity passes through as an empty holder. One of another kind is disposed of here,
    // since nobody else would take it over.
    auto* typed = dynamic_cast<Kind*>(entity);
    if (entity && !typed)
        XoGeImpObject::deleteIfUnreferenced(entity);
    return XoGeOwned<Kind>(typed);
}

inline auto segment(const Point& from, const Point& to) {
    // The two flags bound the line at its ends; line() below clears them and runs on both ways.
    return make<XoGeImpLinearEnt3d>(from, to, true, true);
}

inline auto line(const Point& through, const Vector& direction) {
    return make<XoGeImpLinearEnt3d>(through, direction, false, false);
}

inline auto ellipse(const Point& center, double a, double b, double from = 0.0, double to = 2 * pi) {
    return make<XoGeImpEllipArc3d>(center, Vector::xAxis, Vector::yAxis, a, b, from, to);
}

inline auto circle(const Point& center, double radius, double from = 0.0, double to = 2 * pi) {
    auto arc = ellipse(center, radius, radius, from, to);
    // A circle is an ellipse with equal radii here, so its type is set by hand.
    arc->setType(XoGeEntityType::CircArc3d);
    return arc;
}

inline auto polyline(const std::vector<Point>& vertices) {
    return make<XoGeImpPolyline3d>(XoGePoint3dArray(vertices));
}

inline auto polyline(const std::vector<Point>& vertices, const std::vector<double>& params) {
    // Expects one parameter per vertex, in ascending order.
    return make<XoGeImpPolyline3d>(XoGePoint3dArray(vertices), XoGeDoubleArray(params));
}

/// Keeps its base alive once that is released.
inline auto offset(const Curve& base, double distance, const Vector& normal = up, bool noFlatten = false) {
    // A positive distance goes to the left of the travel when the normal points at the viewer: a
    // circle of radius 5 offset by 2 gets radius 3.
    return make<XoGeImpOffsetCurve3d>(base.get(), normal, distance, noFlatten);
}

template <typename... Pieces>
XoGeVoidPointerArray listOf(const Pieces&... pieces) {
    // The list stores void pointers that are read back as XoGeImpCurve3d. The cast has to come
    // first, because a pointer to a derived class need not have the same address.
    XoGeVoidPointerArray curves;
    (curves.append(static_cast<XoGeImpCurve3d*>(pieces.get())), ...);
    return curves;
}

template <typename... Pieces>
auto composite(const Pieces&... pieces) {
    // The flag breaks polylines and composites among the pieces up into their own parts.
    return make<XoGeImpCompositeCurve3d>(listOf(pieces...), true);
}

/// A composite in which polylines and composites stay whole.
template <typename... Pieces>
auto unexploded(const Pieces&... pieces) {
    return make<XoGeImpCompositeCurve3d>(listOf(pieces...), false);
}

inline auto unitSquare() {
    // The fifth vertex repeats the first, which closes the square and gives four segments.
    return composite(polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
}

inline XoGeMatrix3d scaling(double x, double y, double z) {
    // The columns are the images of the axes. A negative product of the factors mirrors, and a
    // zero factor flattens.
    return XoGeMatrix3d().setFrame(Point::origin, {x, 0, 0}, {0, y, 0}, {0, 0, z});
}

inline XoGeMatrix3d skewTurn() {
    // Turns by 0.7 radians about a slanted axis that misses the origin. Lengths and radii stay as
    // they are, but directions along the coordinate axes are lost.
    return XoGeMatrix3d().setRotationAbout(0.7, {1, 2, 3}, {0.3, -0.2, 0.5});
}

inline double paramAtShare(const XoGeImpCurve3d& curve, double share) {
    // std::lerp returns the bounds exactly for shares 0 and 1, so the ends of a curve can be
    // compared without rounding. The interval must be bounded.
    return std::lerp(curve.interval().lower(), curve.interval().upper(), share);
}

inline Point pointAtShare(const XoGeImpCurve3d& curve, double share) {
    return curve.pointAt(paramAtShare(curve, share));
}

inline std::vector<Point> denseSamples(const XoGeImpCurve3d& curve, int gaps) {
    XoGeImpPointOnCurve3d onCurve(&curve);
    std::vector<Point> points;
    // Gives one point more than there are gaps, both ends included. With no gaps the share would
    // be 0 / 0.
    for (int k = 0; k <= gaps; ++k)
        points.push_back(onCurve.pointAt(paramAtShare(curve, double(k) / gaps)));
    return points;
}

inline double nearestOf(const std::vector<Point>& points, const Point& to) {
    // Stays infinite for an empty list. For samples of a curve the result is at least the true
    // distance, as the nearest point may lie between two samples.
    double best = INFINITY;
    for (const Point& point : points)
        best = std::min(best, point.distanceTo(to));
    return best;
}

inline double wholeLength(const XoGeImpCurve3d& curve) {
    return curve.length(curve.interval().lower(), curve.interval().upper(), 1e-12);
}

template <typename Value>
testing::AssertionResult near(const Value& actual, const Value& expected, double distance = 1e-9) {
    // Works for points and vectors alike, since both differences are vectors. A NaN fails here,
    // because its comparison is false.
    if ((actual - expected).length() <= distance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is " << (actual - expected).length() << " from " << expected;
}

// For a curve that meets itself, both parameters belong to that one curve, at its two passages
// through the point.
struct Crossing {
    Point point;
    double param1;
    double param2;
    int kind1;
    int kind2;
};

/// In the order of the first curve.
inline std::vector<Crossing> crossingsOf(const XoGeIntersectionResults& results) {
    std::vector<Crossing> crossings(results.numIntersections());
    for (int i = 0; i < results.numIntersections(); ++i) {
        crossings[i].point = results.pointAt(i);
        results.getParams(i, crossings[i].param1, crossings[i].param2);
        results.getKinds(i, crossings[i].kind1, crossings[i].kind2);
    }
    // Tests can then rely on positions in the list, whatever order the results came in.
    std::ranges::sort(crossings, {}, &Crossing::param1);
    return crossings;
}

inline std::vector<Crossing> intersect(const XoGeImpCurve3d& a, const XoGeImpCurve3d& b) {
    XoGeIntersectionResults results;
    results.addIntersection({}, 0, 0, 0, 0, 0); // stale, and to be replaced
    const bool found = a.intersectWith(&b, up, results, tol);
    // The return value has to agree with the results. The stale entry above would show here if a
    // search that finds nothing left it in place.
    EXPECT_EQ(found, !results.isEmpty());
    return crossingsOf(results);
}

} // namespace shapes
