/*
 * Finds roots of one-variable functions, either a single one or all within the interval. The plain
 * search shrinks a sign-changing bracket by golden sections; the version with a derivative tries
 * Newton steps first and falls back on that bracket. `findAllRoots` cuts the interval into pieces
 * and `collectRoots` subdivides each recursively, using values and slopes at the ends to decide
 * where a root can hide. Neighbouring intervals share a flag for their common end, so that a root
 * there is recorded once.
 */
#include <vistrane/geometry/numeric/function.h>
#include <vistrane/geometry/numeric/golden_section.h>
#include <vistrane/geometry/numeric/iteration_limit.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr double narrowestBracket = 1000.0 * epsilon;
constexpr int rootSearchDepth = 22;

// By comparison, as the product of two tiny values underflows.
bool oppositeSigns(double a, double b) {
    return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0);
}

// Unlike `oppositeSigns`, accepts a zero at either end. NaN fails both tests.
bool bracketsZero(double a, double b) {
    return (a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0);
}

// NaN passes through unchanged, so that the caller can still detect it.
double zeroIfBelow(double value, double tol) {
    return std::abs(value) < tol ? 0.0 : value;
}

// The buffer's length is only its capacity; `count` tells how many entries are roots.
void appendRoot(NmVector& buffer, int& count, double root) {
    constexpr int growth = 10;
    if (count >= buffer.length())
        buffer.resize(count + growth);
    buffer[count++] = root;
}

} // namespace

NmFunc::NmFunc(void* context, Callback function, double end1, double end2)
    : m_lo(std::min(end1, end2)), m_hi(std::max(end2, end1)), m_context(context), m_function(function) {}

NmFuncC1::NmFuncC1(void* context, Callback function, Callback derivative, double end1, double end2)
    : NmFunc(context, function, end1, end2), m_derivative(derivative) {}

bool NmFunc::findRoot(double& x, double tol) const {
    return findRoot(x, m_lo, m_hi, tol);
}

bool NmFunc::findRoot(double& x, double lo, double hi, double tol) const {
    if (!std::isfinite(hi - lo))
        return false;
    double fa = evaluate(lo);
    double fb = evaluate(hi);
    if (!bracketsZero(fa, fb))
        return false;

    // Offsets from `lo`, so that the bracket can shrink below the spacing of the numbers around it.
    double a = 0.0;
    double b = hi - lo;
    while (std::abs(fa) > tol && std::abs(fb) > tol && std::abs(b - a) > narrowestBracket) {
        // The trial lies nearer the end with the smaller value, where the root is more likely: in
        // [0, 1] with the smaller value at 0 it is about 0.38.
        const double trial = std::abs(fb) > std::abs(fa) ? goldenSectionNear(a, b) : goldenSectionNear(b, a);
        // A trial that rounds onto an end can no longer shrink the bracket.
        if (!oppositeSigns(trial - a, trial - b))
            break;
        const double value = evaluate(lo + trial);
        if (std::isnan(value))
            return false;
        if (oppositeSigns(value, fa)) {
            b = trial;
            fb = value;
        } else {
            a = trial;
            fa = value;
        }
    }
    const double offset = std::abs(fa) <= std::abs(fb) ? a : b;
    // `lo + (hi - lo)` may round to something other than `hi`, so the end itself is returned.
    x = offset == hi - lo ? hi : lo + offset;
    return true;
}

bool NmFuncC1::findRoot(double& x, double lo, double hi, double tol) const {
    // A small value proves no root: widen a window around it until the sign changes.
    const auto confirm = [&](double estimate) {
        double left = estimate - tol;
        double right = estimate + tol;
        // The window doubles its reach, for instance 0.001, 0.002, 0.004, up to the ends of the
        // whole function, not just `lo` and `hi`. If the sign still does not change there, the
        // search below fails.
        for (double reach = tol; (left > m_lo || right < m_hi) && !bracketsZero(evaluate(left), evaluate(right));) {
            reach *= 2.0;
            left = std::max(m_lo, estimate - reach);
            right = std::min(m_hi, estimate + reach);
        }
        return NmFunc::findRoot(x, left, right, tol);
    };

    constexpr double shortestUsefulStep = 0.3; // of the Newton step, which must fit into the interval
    double estimate = lo;
    for (int step = 0; step < nmIterationLimit && estimate >= lo - tol && estimate <= hi + tol; ++step) {
        const double value = evaluate(estimate);
        if (std::abs(value) < tol)
            return confirm(estimate);
        const double slope = derivative(estimate);
        // Gives up Newton when its step exceeds about 3.3 interval lengths. With length 1, value 1
        // and slope 0.2 the step would be 5, and 0.3 > 0.2 ends the loop. A zero slope ends it
        // too, before the division.
        if (shortestUsefulStep * std::abs(value) > std::abs(slope) * (hi - lo))
            break;
        estimate -= value / slope;
    }
    return NmFunc::findRoot(x, lo, hi, tol);
}

// Starts from the given `x` and overwrites it even on failure. Steps are clamped to the range; one
// that pushes outwards from an end would repeat forever, so it fails.
bool NmFuncC1::newtonInRange(double& x, double lo, double hi, double tol) const {
    for (int iteration = 0; iteration < nmIterationLimit; ++iteration) {
        const double value = evaluate(x);
        if (std::abs(value) < tol)
            return true;
        const double slope = derivative(x);
        if (std::abs(slope) * (hi - lo) < tol)
            return false;
        const double step = -value / slope;
        if ((x == lo && step < 0.0) || (x == hi && step > 0.0))
            return false;
        x = std::clamp(x + step, lo, hi);
    }
    return false;
}

double NmFuncC1::rootInBracket(double lo, double hi, double tol) const {
    double x = (lo + hi) / 2.0;
    if (newtonInRange(x, lo, hi, tol))
        return x;
    // The failed Newton run has moved `x`; the middle is the result should the bracket search
    // fail.
    x = (lo + hi) / 2.0;
    NmFunc::findRoot(x, lo, hi, tol);
    return x;
}

void NmFuncC1::collectRoots(double a, double b, NmVector& buffer, int& count, bool& aDone, bool& bDone, double tol,
                            int depth) const {
    if (depth <= 0)
        return;
    const double width = b - a;
    const double fa = zeroIfBelow(evaluate(a), tol);
    // A slope below `tol / width` changes the value by less than `tol` over the interval, so it
    // counts as flat.
    const double da = zeroIfBelow(derivative(a), tol / width);
    const double fb = zeroIfBelow(evaluate(b), tol);
    const double db = zeroIfBelow(derivative(b), tol / width);

    const auto takeEnd = [&](double end, double value, bool& done) {
        if (!done && value == 0.0) {
            done = true;
            appendRoot(buffer, count, end);
        }
    };
    // `splitDone` is a local copy that both calls share: if the left half records the split point,
    // the right half skips it.
    const auto searchBothSides = [&](double split, bool splitDone) {
        collectRoots(a, split, buffer, count, aDone, splitDone, tol, depth - 1);
        collectRoots(split, b, buffer, count, splitDone, bDone, tol, depth - 1);
    };
    const auto takeSignChange = [&](double lo, double atLo, double hi, double atHi) {
        if (oppositeSigns(atLo, atHi))
            appendRoot(buffer, count, rootInBracket(lo, hi, tol));
    };

    takeEnd(a, fa, aDone);
    takeEnd(b, fb, bDone);
    if ((aDone && bDone) || (da == 0.0 && db == 0.0 && !oppositeSigns(fa, fb)) || std::isnan(fa + fb))
        return;

    const double middle = (a + b) / 2.0;
    const double fm = evaluate(middle);
    if (std::abs(fm) < tol) {
        appendRoot(buffer, count, middle);
        return searchBothSides(middle, true);
    }
    // A flat root at one end makes its tangent useless, so only a sign change in the half away
    // from it is looked for.
    if (fa == 0.0 && da == 0.0)
        return takeSignChange(middle, fm, b, fb);
    if (fb == 0.0 && db == 0.0)
        return takeSignChange(a, fa, middle, fm);
    if (oppositeSigns(fa, fb))
        return takeSignChange(a, fa, b, fb);
    // From a root at one end, the function must turn round to reach zero again, which needs slopes
    // of opposite sign.
    if ((fa == 0.0 || fb == 0.0) && !oppositeSigns(da, db))
        return;

    // No root is likely where neither end's tangent reaches zero within the interval.
    const auto [lowest, highest] = std::minmax({fa, fa + da * width, fb, fb - db * width});
    if (lowest > 0.0 || highest < 0.0)
        return;
    searchBothSides(std::abs(fb) >= std::abs(fa) ? goldenSectionNear(a, b) : goldenSectionNear(b, a), false);
}

void NmFuncC1::findAllRoots(int pieces, NmVector& roots, double scale) const {
    roots.setLength(pieces);
    int count = 0;
    const double width = (m_hi - m_lo) / pieces;
    bool lowerDone = false;
    for (int piece = 0; piece < pieces && width > 0.0; ++piece) {
        // The last piece ends exactly at `m_hi`, free of rounding.
        const double upper = piece + 1 == pieces ? m_hi : m_lo + (piece + 1) * width;
        bool upperDone = false;
        collectRoots(m_lo + piece * width, upper, roots, count, lowerDone, upperDone, scale * epsilon, rootSearchDepth);
        lowerDone = upperDone;
    }
    roots.resize(count);
    // Ends are recorded before interior roots, so the buffer is not in order.
    std::ranges::sort(roots);
}
