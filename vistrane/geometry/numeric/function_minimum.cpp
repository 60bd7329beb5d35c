/*
 * Finds a local minimum by shrinking a bracket a < x < c. findMinimum() evaluates the ends and a
 * first guess, then either passes the bracket to refineMinimum() or settles on an end. The base
 * class narrows it by comparing values at parabolic trial points, whereas NmFuncC1 follows the
 * sign of the derivative and can also find a dip that the three values do not show. Bracket and
 * result travel through the reference parameters, which change along the way.
 */
#include <vistrane/geometry/numeric/function.h>
#include <vistrane/geometry/numeric/golden_section.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int refinementLimit = 44;

struct Sample {
    double x;
    double value;
};

// Returns true so that callers can end a successful search with it; the narrowing code also uses
// it to move an end.
bool settleAt(const Sample& sample, double& x, double& fx) {
    x = sample.x;
    fx = sample.value;
    return true;
}

const Sample& lowerOf(const Sample& a, const Sample& c) {
    return a.value <= c.value ? a : c;
}

/// The vertex of the parabola through the bracket, at most halfway to either end. A vertex on top of the middle would
/// teach nothing, so a point just beside it, towards the higher end, stands in.
double parabolicTrial(const Sample& a, const Sample& middle, const Sample& c) {
    constexpr double nearestProbe = 1e-3;
    const double toMiddle = middle.x - a.x;
    const double toEnd = c.x - a.x;
    const double numerator = (middle.value - a.value) * toEnd * toEnd - (c.value - a.value) * toMiddle * toMiddle;
    const double denominator = (c.value - a.value) * toMiddle - (middle.value - a.value) * toEnd;
    const double vertex = a.x - 0.5 * numerator / denominator;

    // For values 1, 0 and 4 at 0, 1 and 3 the vertex falls on the middle, 1. The right end is
    // higher, so the trial becomes 1 + 0.001 * 2 = 1.002. The negated comparison below also
    // catches a NaN vertex from a zero denominator.
    const double probeStep = nearestProbe * ((a.value > c.value ? a.x : c.x) - middle.x);
    if (!(std::abs(vertex - middle.x) > std::abs(probeStep)))
        return middle.x + probeStep;
    return std::clamp(vertex, (a.x + middle.x) / 2.0, (middle.x + c.x) / 2.0);
}

} // namespace

NmFunc::EndValues NmFunc::startMinimumSearch(double a, double& x, double c, double& fx, double tol) const {
    const EndValues ends{evaluate(a), evaluate(c)};
    // Written as a negation so that a NaN guess is replaced too.
    if (!(a < x && x < c))
        x = trialTowardsLighterEnd(a, ends.atA, c, ends.atC, tol);
    fx = evaluate(x);
    return ends;
}

bool NmFunc::findMinimum(double& a, double& x, double& c, double& fx, double tol) const {
    const auto [fa, fc] = startMinimumSearch(a, x, c, fx, tol);
    if (fa - tol > fx && fc - tol > fx)
        return refineMinimum(a, x, c, fx, tol);
    return settleAt(lowerOf({a, fa}, {c, fc}), x, fx);
}

bool NmFunc::refineMinimum(double& a, double& x, double& c, double& fx, double tol) const {
    double fa = evaluate(a);
    double fc = evaluate(c);
    if (!(a < x && x < c))
        x = (a + c) / 2.0;
    fx = evaluate(x);
    // Without a middle below both ends there is no bracket to narrow, so the lower end is the
    // answer.
    if (fx >= fa || fx >= fc)
        return settleAt(lowerOf({a, fa}, {c, fc}), x, fx);

    // Makes the trial the middle of the bracket if it is lower, else an end; tells which.
    const auto narrowTo = [&](double trial) {
        Sample outer{trial, evaluate(trial)};
        // In the bracket 0, 1, 3 a lower value at 1.5 swaps places with the middle, and the old
        // middle 1 becomes the new `a`. A value that is not lower leaves 1 in the middle and makes
        // 1.5 the new `c`.
        const bool improved = outer.value < fx;
        if (improved) {
            std::swap(outer.x, x);
            std::swap(outer.value, fx);
        }
        if (outer.x < x)
            settleAt(outer, a, fa);
        else if (outer.x > x)
            settleAt(outer, c, fc);
        return improved;
    };

    for (int iteration = 0; iteration < refinementLimit; ++iteration) {
        const double trial = parabolicTrial({a, fa}, {x, fx}, {c, fc});
        // The probe step has vanished in rounding, so the bracket cannot get narrower.
        if (trial == x)
            return true;
        // After a miss, a second trial closer to the middle tightens the same side again.
        if (!narrowTo(trial))
            narrowTo((trial + x) / 2.0);
        if (fa - fx < tol && fc - fx < tol)
            return true;
    }
    return false;
}

bool NmFuncC1::findMinimum(double& x, double& fx, double tol) const {
    double a = m_lo;
    double c = m_hi;
    return findMinimum(a, x, c, fx, tol);
}

bool NmFuncC1::findMinimum(double& a, double& x, double& c, double& fx, double tol) const {
    const auto [fa, fc] = startMinimumSearch(a, x, c, fx, tol);
    if (fa - tol > fx && fc - tol > fx)
        return refineMinimum(a, x, c, fx, tol);
    // The guess is not clearly below either end, so no dip is visible and the lower end is taken.
    if (fx > fa - tol && fx > fc - tol)
        return settleAt(lowerOf({a, fa}, {c, fc}), x, fx);

    // The values rise from one end to the other, so only the slopes can reveal a dip.
    const bool lowAtA = fx + tol > fa && fc + tol > fx;
    const Sample lowEnd = lowAtA ? Sample{a, fa} : Sample{c, fc};
    const auto risesAt = [&](double place) {
        const double slope = derivative(place);
        // Tells whether the function climbs, or is flat, when moving away from the low end.
        return std::abs(slope) < tol || (slope > 0.0) == lowAtA;
    };

    // Climbing at both places makes the low end itself the minimum. If the function first falls
    // from the low end, the dip lies before x, and x becomes the far end of the bracket.
    if (risesAt(x)) {
        if (risesAt(lowEnd.x))
            return settleAt(lowEnd, x, fx);
        (lowAtA ? c : a) = x;
        return refineMinimum(a, x, c, fx, tol);
    }
    if (!refineMinimum(a, x, c, fx, tol))
        return false;
    // A dip found farther away may still lie above the low end: with 0 at the low end and a dip of
    // 1.5, the end wins.
    return fx <= lowEnd.value || settleAt(lowEnd, x, fx);
}

bool NmFuncC1::refineMinimum(double& a, double& x, double& c, double& fx, double tol) const {
    double da = derivative(a);
    double dc = derivative(c);
    // A slope counts as zero relative to the steeper of the two end slopes, so the function's
    // scale does not matter.
    const double flat = std::max(-da, dc) * tol;
    for (int iteration = 0; iteration < refinementLimit; ++iteration) {
        x = trialTowardsLighterEnd(a, -da, c, dc, tol);
        const double dx = derivative(x);
        if (std::abs(dx) < flat || c - a < tol)
            break;
        // A slope of the same sign as at `a` means the descent goes on, so the minimum lies to the
        // right and `a` moves up.
        if (dx * da > 0.0)
            settleAt({x, dx}, a, da);
        else
            settleAt({x, dx}, c, dc);
    }
    // The loop works on slopes alone, so the value is computed once, for the last trial.
    fx = evaluate(x);
    return true;
}
