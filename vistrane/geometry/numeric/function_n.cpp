/*
 * Minimises functions of several variables inside a box by reducing each move to a one-variable
 * problem along a line. Both line searches limit the step by the bounds, halve it while the value
 * is too high and leave the rest to the one-variable refinement. `minimize` clamps its start into
 * the box, then alternates the gradient form of the line search with choosing a new direction from
 * the current and previous gradients. The line callbacks get their `NmLineSearchContext` through
 * an untyped pointer, so it must outlive the function object built on it.
 */
#include <vistrane/geometry/numeric/function.h>
#include <vistrane/geometry/numeric/function_n.h>
#include <vistrane/geometry/numeric/iteration_limit.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr double relativeNoise = 100.0 * epsilon;

/// A function of several variables seen along one line.
struct NmLineSearchContext {
    NmVector point;
    NmVector direction;
    const NmFuncN& function;

    NmVector pointAt(double t) const { return point + t * direction; }
};

double lineSearchValue(void* context, double t) {
    const auto& line = *static_cast<const NmLineSearchContext*>(context);
    return line.function.evaluate(line.pointAt(t));
}

/// Only for the line of an `NmFuncNC1`.
double lineSearchSlope(void* context, double t) {
    const auto& line = *static_cast<const NmLineSearchContext*>(context);
    // The chain rule gives the slope in `t`. The direction is not normalised, so the slope grows
    // with its length.
    return static_cast<const NmFuncNC1&>(line.function).gradient(line.pointAt(t)).dot(line.direction);
}

bool isTooShort(const NmVector& direction, double tol) {
    return direction.maxAbs() <= 2.0 * tol;
}

// Compares the change in value with the movement of each component. With `tol` 0.01 and every
// component moved by 1, a change of 0.004 counts as stalled and one of 0.006 does not. The negated
// comparison makes NaN count as not stalled.
bool hasStalled(const NmVector& from, const NmVector& to, double decrease, double tol) {
    for (int i = 0; i < from.length(); ++i)
        if (!(tol * std::abs(to[i] - from[i]) >= 2.0 * std::abs(decrease)))
            return false;
    return true;
}

} // namespace

NmFuncN::NmFuncN(void* context, int n, Callback function, const NmVector& lower, const NmVector& upper)
    : m_n(n), m_context(context), m_function(function), m_lower(lower), m_upper(upper) {}

NmLineSearchStatus NmFuncN::lineSearch(NmVector& x, NmVector& direction, double& f, double tol) const {
    const double margin = 10.0 * tol;
    double longest = 1.0 / tol;
    for (int i = 0; i < m_n; ++i) {
        double& d = direction[i];
        if (d < 0.0 ? x[i] < m_lower[i] + tol : x[i] > m_upper[i] - tol)
            d = 0.0;
        // Components below `tol` do not limit the step, which also avoids dividing by zero. With x
        // = 0.5, an upper bound of 1, `tol` 0.01 and d = 2, the step is at most (1.1 - 0.5) / 2 =
        // 0.3.
        if (std::abs(d) >= tol)
            longest = std::min(longest, ((d < 0.0 ? m_lower[i] - margin : m_upper[i] + margin) - x[i]) / d);
    }
    const double start = evaluate(x);
    // Set before the first return, so that a blocked direction still reports the value at `x`.
    f = start;
    if (isTooShort(direction, tol))
        return NmLineSearchStatus::NoDirection;

    NmLineSearchContext line{x, direction, *this};
    const NmFunc along(&line, lineSearchValue, 0.0, longest);
    double step = longest;
    double value = along.evaluate(step);
    while (value >= start && step > tol) {
        step /= 2.0;
        value = along.evaluate(step);
    }
    if (step < 2.0 * tol)
        return NmLineSearchStatus::NoProgress;

    f = value;
    const bool fullStep = step == longest;
    double shortest = 0.0;
    // After a halving, `step` lies below the start value and `longest` does not, so 0, `step` and
    // `longest` bracket a minimum.
    if (!fullStep && !along.refineMinimum(shortest, step, longest, f, tol))
        return NmLineSearchStatus::RefinementFailed;
    x = line.pointAt(step);
    return fullStep ? NmLineSearchStatus::FullStep : NmLineSearchStatus::Refined;
}

NmFuncNC1::NmFuncNC1(void* context, int n, Callback function, GradientCallback gradient, const NmVector& lower,
                     const NmVector& upper)
    : NmFuncN(context, n, function, lower, upper), m_gradient(gradient) {}

void NmFuncNC1::clampIntoBox(NmVector& x) const {
    for (int i = 0; i < m_n; ++i)
        x[i] = std::max(m_lower[i], std::min(x[i], m_upper[i]));
}

// Expects `x` inside the box and allows no margin beyond it. Components with less than `tol` of
// room are zeroed, as they would otherwise shrink the step for all the others.
double NmFuncNC1::longestStep(const NmVector& x, NmVector& direction, double tol) const {
    double longest = 1.0 / tol;
    for (int i = 0; i < m_n; ++i) {
        const double room = direction[i] < 0.0 ? x[i] - m_lower[i] : m_upper[i] - x[i];
        if (room < tol)
            direction[i] = 0.0;
        else if (direction[i] != 0.0)
            longest = std::min(longest, room / std::abs(direction[i]));
    }
    return longest;
}

NmLineSearchStatus NmFuncNC1::lineSearch(NmVector& x, NmVector& direction, double& f, double tol) const {
    f = evaluate(x);
    clampIntoBox(x);
    const double longest = longestStep(x, direction, tol);
    if (isTooShort(direction, tol))
        return NmLineSearchStatus::NoDirection;

    NmLineSearchContext line{x, direction, *this};
    const NmFuncC1 along(&line, lineSearchValue, lineSearchSlope, 0.0, longest);
    // Negated so that a NaN slope ends the search too.
    if (!(along.derivative(0.0) < 0.0))
        return NmLineSearchStatus::NoProgress;

    const double start = along.evaluate(0.0);
    double step = longest;
    double tooLong = longest;
    double value = along.evaluate(step);
    while (value > start) {
        // A rise smaller than the rounding error of the two values says nothing about the
        // function, and further halving would only compare noise.
        const double roundingNoise = (std::abs(value) + std::abs(start)) * relativeNoise;
        if (!(step >= epsilon && std::isfinite(step)) || roundingNoise > value - start)
            return NmLineSearchStatus::NoProgress;
        // Remains the last step known to be too high, which is the far end of the bracket for the
        // refinement.
        tooLong = step;
        step /= 2.0;
        value = along.evaluate(step);
    }

    // A full step that merely equals the start value is no descent, so it is refined as well.
    const bool fullStep = step == longest && value < start;
    double shortest = 0.0;
    f = value;
    if (!fullStep)
        along.refineMinimum(shortest, step, tooLong, f, tol);
    x = line.pointAt(step);
    // Rounding in `pointAt` can put a component just outside its bound.
    clampIntoBox(x);
    return fullStep ? NmLineSearchStatus::FullStep : NmLineSearchStatus::Refined;
}

bool NmFuncNC1::minimize(NmVector& x, double& f, double tol) const {
    clampIntoBox(x);
    double before = evaluate(x);
    NmVector descent = gradient(x).negated();
    NmVector conjugate = descent;
    bool alongGradient = true;

    for (int iteration = 0; iteration < nmIterationLimit; ++iteration) {
        const NmVector from = x;
        // A copy, because the line search zeroes blocked components and `conjugate` is still
        // needed whole for the next update.
        NmVector direction = conjugate;
        const NmLineSearchStatus status = lineSearch(x, direction, f, tol);

        // A conjugate direction can fail far from the minimum; only the gradient's failure ends the search.
        const bool moved = status == NmLineSearchStatus::Refined || status == NmLineSearchStatus::FullStep;
        if (moved ? hasStalled(from, x, f - before, tol) : alongGradient)
            return true;

        before = evaluate(x);
        const NmVector previous = descent;
        descent = gradient(x).negated();
        // Conjugacy assumes that the last move ended at a minimum along its line. After a full
        // step or a failure the search restarts along the gradient.
        alongGradient = status != NmLineSearchStatus::Refined;
        if (alongGradient) {
            conjugate = descent;
        } else {
            const double previousSquared = previous.dot(previous);
            if (previousSquared == 0.0)
                return true;
            // For example, a previous descent and conjugate of (2, 0) and a new descent of (0, 1)
            // give the factor 1 / 4 and the direction (0.5, 1).
            conjugate = descent + (descent - previous).dot(descent) / previousSquared * conjugate;
        }
    }
    return false;
}
