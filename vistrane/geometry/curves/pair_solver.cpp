/*
 * Searches for a meeting of two curves by moving both parameters at once and clamping them to
 * their ranges. In each round iterate moves the bound points, measures the gap and takes a step
 * from newtonStep. A side that has run past both ends of its range sends the search on to
 * minimizePairDistance. Gaps and derivatives are read from the bound points, so moveTo has to come
 * before either is used.
 */
#include <vistrane/geometry/curves/pair_solver.h>

#include <vistrane/geometry/numeric/function_n.h>
#include <vistrane/geometry/numeric/iteration_limit.h>
#include <vistrane/geometry/numeric/matrix.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

/// columnS s + columnT t = target
struct VectorEquation {
    XoGeVector3d columnS;
    XoGeVector3d columnT;
    XoGeVector3d target;
};

/// In the least-squares sense.
XoGeParamPair solveEquations(std::initializer_list<VectorEquation> equations, int dimension) {
    constexpr double singular = 1e-15;
    // Each equation gives one row per axis: in 3D one equation makes three rows for the two
    // unknowns, and two make six.
    NmMatrix matrix(static_cast<int>(equations.size()) * dimension, 2);
    NmVector values(matrix.rows());
    int row = 0;
    for (const VectorEquation& equation : equations) {
        for (int axis = 0; axis < dimension; ++axis, ++row) {
            matrix(row, 0) = equation.columnS[axis];
            matrix(row, 1) = equation.columnT[axis];
            values[row] = equation.target[axis];
        }
    }
    matrix.solveRobust(values, singular);
    return {values[0], values[1]};
}

} // namespace

void XoGePairSolver::moveTo(double s, double t) {
    m_points[0]->setParameter(s);
    m_points[1]->setParameter(t);
}

XoGeVector3d XoGePairSolver::flattened(XoGeVector3d vector) const {
    if (m_dimension == 2)
        vector.z = 0.0;
    return vector;
}

bool XoGePairSolver::solvePairRefined(XoGeParamPair& params) {
    if (!solvePair(params))
        return false;
    // The second pass works on a copy, because iterate changes its parameters even when it fails.
    // The first answer then stands.
    if (XoGeParamPair touching = params; iterate(touching, Order::Second))
        params = touching;
    return true;
}

XoGeParamPair XoGePairSolver::newtonStep(Order order) const {
    const XoGeVector3d tangent1 = derivative(0, 1);
    const XoGeVector3d tangent2 = derivative(1, 1);
    // To first order the points meet when tangent1 * s - tangent2 * t makes up the gap.
    if (order == Order::First)
        return solveEquations({{tangent1, -tangent2, gap()}}, m_dimension);

    // Without a first tangent there is no k to divide out. The zero step makes iterate stop and
    // judge by the distance alone.
    constexpr double standstill = 1e-30;
    if (tangent1.squaredLength() < standstill)
        return {0.0, 0.0};
    // The first curve is run through at the second's speed, so that their tangents can be asked to be equal. As the
    // speeds are matched anew at every step, only what bends the curves counts.
    const double k = tangent1.dotProduct(tangent2) / tangent1.squaredLength();
    const auto across = [&](const XoGeVector3d& v) { return v.projectAlong(tangent1, tangent1); };
    const auto [s, t] =
        solveEquations({{tangent1 * k, -tangent2, gap()},
                        {across(derivative(0, 2)) * (k * k), -across(derivative(1, 2)), across(tangent2)}},
                       m_dimension);
    // Converts back to the first curve's own parameter. Parallel tangents of lengths 2 and 4 give
    // k = 2, so s = 0.1 moves that parameter by 0.2.
    return {k * s, t};
}

bool XoGePairSolver::isStalled(const XoGeParamPair& params, const XoGeParamPair& step) const {
    constexpr double negligibleShare = 1e-4;
    // A side is blocked when it sits exactly on a bound and the step would push it outwards.
    const auto isBlocked = [&](int side) {
        return (params[side] == m_ranges[side].lower() && step[side] < 0.0) ||
               (params[side] == m_ranges[side].upper() && step[side] > 0.0);
    };
    // A blocked side has a nonzero step, so the division is defined. A blocked step of -2 beside a
    // free one of 0.0001 gives a share of 0.00005, which counts as stalled.
    const auto stalls = [&](int side) {
        return isBlocked(side) && (isBlocked(1 - side) || std::abs(step[1 - side] / step[side]) < negligibleShare);
    };
    return stalls(0) || stalls(1);
}

bool XoGePairSolver::iterate(XoGeParamPair& params, Order order) {
    constexpr double negligibleMove = 0.05; // of the tolerance
    // A start outside the ranges is refused before anything moves.
    if (m_ranges[0].clamp(params[0]) != params[0] || m_ranges[1].clamp(params[1]) != params[1])
        return false;

    std::array<bool, 2> hitLower{}, hitUpper{};
    for (int iteration = 0; iteration < nmIterationLimit; ++iteration) {
        moveTo(params[0], params[1]);
        // The faster curve's speed turns parameter steps into distances, which can be compared
        // with the tolerance.
        const double speed = std::max(derivative(0, 1).length(), derivative(1, 1).length());
        const double distance = gap().length();
        // Near a tangency the second order must go on although the points are already close,
        // unless both curves stand still.
        if (distance < m_tol && (order == Order::First || speed < m_tol))
            return true;

        const XoGeParamPair fullStep = newtonStep(order);
        XoGeParamPair step = fullStep;
        // With a tolerance of 0.01 and a speed of 2, components below 0.00025 become zero. A NaN
        // fails the comparison and stays, to be caught below.
        for (double& component : step)
            if (std::abs(component) * speed < negligibleMove * m_tol)
                component = 0.0;
        if (step[0] == 0.0 && step[1] == 0.0) {
            // Negligible for the points, but not for the angle by which a tangency is told from a crossing.
            if (order == Order::Second && speed >= m_tol)
                params = {m_ranges[0].clamp(params[0] + fullStep[0]), m_ranges[1].clamp(params[1] + fullStep[1])};
            return distance < 2.0 * m_tol;
        }
        if (std::isnan(step[0] + step[1]) || isStalled(params, step))
            return false;

        bool bounces = false;
        for (int side = 0; side < 2; ++side) {
            const double wanted = params[side] + step[side];
            params[side] = m_ranges[side].clamp(wanted);
            // Clamping has raised the value if the wanted one is smaller. The flags last over all
            // rounds, so ends hit in different rounds add up to a bounce.
            hitLower[side] = hitLower[side] || wanted < params[side];
            hitUpper[side] = hitUpper[side] || wanted > params[side];
            bounces = bounces || (hitLower[side] && hitUpper[side]);
        }
        if (bounces)
            return minimizePairDistance(params);
    }
    return false;
}

bool XoGePairSolver::minimizePairDistance(XoGeParamPair& params) {
    const auto squaredDistance = [](void* context, const NmVector& x) {
        auto& solver = *static_cast<XoGePairSolver*>(context);
        solver.moveTo(x[0], x[1]);
        return solver.gap().squaredLength();
    };
    // The gap runs from the first point to the second, hence the minus sign for the first
    // parameter. Both callbacks move the points themselves, so they may be called in any order.
    const auto gradient = [](void* context, const NmVector& x) {
        auto& solver = *static_cast<XoGePairSolver*>(context);
        solver.moveTo(x[0], x[1]);
        return NmVector{-2.0 * solver.gap().dotProduct(solver.derivative(0, 1)),
                        2.0 * solver.gap().dotProduct(solver.derivative(1, 1))};
    };
    const NmFuncNC1 function(this, 2, squaredDistance, gradient, {m_ranges[0].lower(), m_ranges[1].lower()},
                             {m_ranges[0].upper(), m_ranges[1].upper()});
    NmVector x{params[0], params[1]};
    double minimum = 0.0;
    function.minimize(x, minimum, m_tol);
    params = {x[0], x[1]};
    // The minimum is a squared distance. The parameters have been overwritten by now, whether or
    // not the curves meet.
    return std::sqrt(minimum) < m_tol;
}
