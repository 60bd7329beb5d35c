#pragma once

#include <vistrane/geometry/curves/curve.h>

#include <array>

/// A parameter on each of two curves.
using XoGeParamPair = std::array<double, 2>;

/// Finds parameters within two bounded ranges at which two curves meet. The curves are seen through bound points,
/// which it moves; in dimension 2 it ignores z. Every solver starts from `params`, and answers in them.
class XoGePairSolver {
public:
    XoGePairSolver(XoGeImpPointOnCurve3d& on1, XoGeImpPointOnCurve3d& on2, int dimension, const XoGeRange& range1,
                   const XoGeRange& range2, double tol)
        : m_points{&on1, &on2}, m_ranges{range1, range2}, m_dimension(dimension), m_tol(tol) {}

    /// Newton's method on the difference of the points. At a tangency it stops as soon as they are close enough.
    bool solvePair(XoGeParamPair& params) { return iterate(params, Order::First); }
    /// The same, and then on to where the tangents are parallel, if the curves meet there too.
    bool solvePairRefined(XoGeParamPair& params);
    /// Goes downhill in the distance; true when that vanishes at the bottom.
    bool minimizePairDistance(XoGeParamPair& params);

private:
    enum class Order { First, Second };

    bool iterate(XoGeParamPair& params, Order order);
    XoGeParamPair newtonStep(Order order) const;
    bool isStalled(const XoGeParamPair& params, const XoGeParamPair& step) const;

    void moveTo(double s, double t);
    XoGeVector3d flattened(XoGeVector3d vector) const;
    /// From the first curve's point to the second's.
    XoGeVector3d gap() const { return flattened(m_points[1]->point3d() - m_points[0]->point3d()); }
    XoGeVector3d derivative(int side, int order) const { return flattened(m_points[side]->deriv(order)); }

    std::array<XoGeImpPointOnCurve3d*, 2> m_points;
    std::array<XoGeRange, 2> m_ranges;
    int m_dimension;
    double m_tol;
};
