/*
 * Integrates a function adaptively with a four-point Gauss rule. integrate() starts
 * integrateStep() on the whole interval; each level compares the sum over two halves with the
 * estimate for their parent and recurses while the difference is too large. One NmIntegrationState
 * runs through all levels, so the tolerance, the budget and the failure flag apply to the integral
 * as a whole.
 */
#include <vistrane/geometry/numeric/function.h>

#include <algorithm>
#include <cmath>
#include <limits>

/// What the levels of one adaptive integration share.
struct NmIntegrationState {
    double tolerance = 0.0;
    double absoluteTolerance = 0.0;
    double failurePlace = 0.0;
    int maximumDepth = 31;
    int evaluationCount = 0;
    int evaluationBudget = 2048;
    double differenceSum = 0.0; ///< The running estimate of the whole integral.
    double correctionSum = 0.0;
    double errorSum = 0.0;
    bool failed = false;

    /// Whether an interval that is not yet precise enough may be halved; records the failure when it may not.
    bool maySubdivide(int depth, double left) {
        constexpr int depthOnceOverBudget = 7;
        if (depth < maximumDepth && evaluationCount < evaluationBudget)
            return true;
        if (!failed)
            failurePlace = left;
        if (depth >= maximumDepth) {
            failed = true;
        } else {
            // Running out of evaluations is not yet a failure: the interval is accepted as it is,
            // the budget doubles once more and the depth drops to 7. Only an imprecise interval at
            // the depth limit sets `failed`, after which `failurePlace` stays fixed.
            evaluationBudget *= 2;
            maximumDepth = depthOnceOverBudget;
        }
        return false;
    }
};

namespace {

constexpr int gaussPoints = 4;
/// Halving the intervals divides the error of the four-point rule by 2^8.
constexpr double richardsonFactor = 1.0 / 256.0;

double gaussLegendre(const NmFunc& function, double left, double right) {
    constexpr struct {
        double offset;
        double weight;
    } nodePairs[] = {{0.33998104358485626480, 0.65214515486254614263},
                     {0.86113631159405257522, 0.34785484513745385737}};

    const double centre = (left + right) / 2.0;
    // Negative for reversed limits, which gives the integral its sign.
    const double halfWidth = (right - left) / 2.0;
    double sum = 0.0;
    for (const auto& [offset, weight] : nodePairs) {
        const double below = function.evaluate(centre - offset * halfWidth);
        sum += weight * (below + function.evaluate(centre + offset * halfWidth));
    }
    return sum * halfWidth;
}

} // namespace

double NmFunc::integrateStep(double left, double middle, double right, double coarse, int depth,
                             NmIntegrationState& state) const {
    const double leftHalf = gaussLegendre(*this, left, middle);
    const double rightHalf = gaussLegendre(*this, middle, right);
    // Eight evaluations a step, so the initial budget of 2048 lasts for 256 steps.
    state.evaluationCount += 2 * gaussPoints;

    const double difference = leftHalf + rightHalf - coarse;
    // Each difference replaces a parent's estimate by that of its halves, so the sum follows the
    // current value of the whole integral.
    state.differenceSum += difference;
    const double correction = difference * richardsonFactor;
    const double allowedInAll = std::max(std::abs(state.differenceSum) * state.tolerance, state.absoluteTolerance);

    // The allowance halves with each level, as the intervals do: 1e-6 in all leaves 1.25e-7 at
    // depth 3.
    if (std::abs(correction) > std::ldexp(allowedInAll, -depth) && state.maySubdivide(depth, left)) {
        const double upper = integrateStep(middle, (middle + right) / 2.0, right, rightHalf, depth + 1, state);
        return upper + integrateStep(left, (left + middle) / 2.0, middle, leftHalf, depth + 1, state);
    }
    if (depth > 1) // the first level has no coarser estimate to extrapolate from
        state.correctionSum += correction;
    state.errorSum += std::abs(correction);
    return leftHalf + rightHalf;
}

bool NmFunc::integrate(double a, double b, double& result, double tol, double& errorEstimate, double& failurePlace,
                       double absoluteTol) const {
    NmIntegrationState state{.tolerance = tol, .absoluteTolerance = absoluteTol, .failurePlace = a};
    // A coarse value of 0 makes the first difference the entire first estimate. Its 256th part
    // exceeds the allowance for any relative tolerance below 1/128, so unless the estimate is zero
    // or the absolute tolerance accepts it, the interval is halved at least once.
    result = integrateStep(a, (a + b) / 2.0, b, 0.0, 1, state);
    result += state.correctionSum;
    failurePlace = state.failurePlace;
    if (state.failed || !std::isfinite(result))
        return false;
    // The estimate is never smaller than the rounding error of the result itself.
    errorEstimate = std::max(state.errorSum, std::abs(result) * std::numeric_limits<double>::epsilon());
    return true;
}
