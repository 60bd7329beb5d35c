/*
 * Fits a line or plane to points through the eigenvectors of their scatter matrix, then checks the
 * distance of the points from the fit. Both fits pass through the centroid; the line follows the
 * axis of largest spread, and the plane's normal is the axis of smallest spread. If the eigenvalue
 * search fails, the caller's line or plane is left as it was.
 */
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/numeric/matrix.h>
#include <vistrane/geometry/numeric/point_fit.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

/// The principal axis whose spread comes first in the given order.
template <class Order>
std::optional<XoGeVector3d> principalAxis(const XoGePoint3dArray& points, Order order) {
    NmMatrix axes;
    computeCovarianceMatrix(points, axes);
    NmVector spreads;
    // On success the matrix holds the eigenvectors in its columns, in the order of the spreads.
    if (!axes.symmetricEigen(spreads))
        return std::nullopt;
    // min_element under std::greater yields the largest spread, under std::less the smallest.
    const int k = static_cast<int>(std::ranges::min_element(spreads, order) - spreads.begin());
    return XoGeVector3d(axes(0, k), axes(1, k), axes(2, k));
}

} // namespace

XoGePoint3d computeCentroid(const XoGePoint3dArray& points) {
    XoGeVector3d sum;
    for (const XoGePoint3d& point : points)
        sum += point.toVector();
    // Needs at least one point, because the sum is divided by their number.
    return XoGePoint3d::origin + sum / points.length();
}

void computeCovarianceMatrix(const XoGePoint3dArray& points, NmMatrix& scatter) {
    const XoGePoint3d centroid = computeCentroid(points);
    scatter.setSize(3, 3);
    for (const XoGePoint3d& point : points) {
        const XoGeVector3d offset = point - centroid;
        scatter.addOuterProduct({offset.x, offset.y, offset.z});
    }
}

void computeCovariance(const XoGePoint3dArray& points, double scatter[9]) {
    NmMatrix matrix;
    computeCovarianceMatrix(points, matrix);
    // Index 5, for example, is row 1, column 2.
    for (int i = 0; i < 9; ++i)
        scatter[i] = matrix(i / 3, i % 3);
}

bool isLinearPointSet(const XoGePoint3dArray& points, XoGeImpLinearEnt3d& line, double tol) {
    const auto direction = principalAxis(points, std::greater());
    if (!direction)
        return false;
    const XoGePoint3d centroid = computeCentroid(points);
    line.set(centroid, *direction, false, false);
    // The length of the cross product is the distance from the line because the direction has unit
    // length.
    return std::ranges::all_of(
        points, [&](const XoGePoint3d& point) { return (point - centroid).crossProduct(*direction).length() <= tol; });
}

bool isPlanarPointSet(const XoGePoint3dArray& points, XoGeImpPlanarEnt& plane, double tol) {
    const auto normal = principalAxis(points, std::less());
    if (!normal)
        return false;
    plane.set(computeCentroid(points), *normal);
    return std::ranges::all_of(
        points, [&](const XoGePoint3d& point) { return std::abs(plane.signedDistanceTo(point)) <= tol; });
}
