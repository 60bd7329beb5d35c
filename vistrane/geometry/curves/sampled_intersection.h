#pragma once

// The numeric search for the intersections of curves that have no closed form. It walks the curves' sample trees,
// prunes pieces whose regions are apart, and runs Newton's method on pieces that are nearly straight.

#include <vistrane/geometry/curves/curve.h>
#include <vistrane/geometry/curves/intersection_results.h>

/// Replaces the results by the points that the curves share within the ranges; true when there are any. Crossings of
/// curves in one plane are classified as seen against `direction`. Overlaps are not recognised.
bool intersectBySampling(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeRange& range1,
                         const XoGeRange& range2, const XoGeVector3d& direction, XoGeIntersectionResults& results,
                         const XoGeTolerance& tol);

/// The same for one curve with itself, the lower parameter first. The seam of a periodic curve does not count.
bool selfIntersectBySampling(const XoGeImpCurve3d* curve, const XoGeRange& range, const XoGeVector3d& direction,
                             XoGeIntersectionResults& results, const XoGeTolerance& tol);

/// How curve B meets curve A at a point that they share, as seen against `normal`.
XoGeCrossing::Kind classifyCrossing(const XoGeImpPointOnCurve3d& onA, const XoGeImpPointOnCurve3d& onB,
                                    const XoGeVector3d& normal, const XoGeTolerance& tol);

/// Whether the results hold that point already, with nearly those parameters.
bool hasResultAt(const XoGePoint3d& point, double t1, double t2, const XoGeIntersectionResults& results,
                 const XoGeTolerance& tol);
