#pragma once

#include <vistrane/geometry/array.h>

class NmMatrix;
class XoGeImpLinearEnt3d;
class XoGeImpPlanarEnt;

// Least-squares lines and planes through a set of at least one point. Tolerances are distances, and a point exactly
// that far away still counts as on the line or plane.

XoGePoint3d computeCentroid(const XoGePoint3dArray& points);
/// The scatter matrix about the centroid, by rows, not divided by the number of points.
void computeCovariance(const XoGePoint3dArray& points, double scatter[9]);
void computeCovarianceMatrix(const XoGePoint3dArray& points, NmMatrix& scatter);

/// `line` becomes the best fit even when the answer is false, unless the points are not numbers.
bool isLinearPointSet(const XoGePoint3dArray& points, XoGeImpLinearEnt3d& line, double tol);
/// `plane` becomes the best fit even when the answer is false, unless the points are not numbers.
bool isPlanarPointSet(const XoGePoint3dArray& points, XoGeImpPlanarEnt& plane, double tol);
