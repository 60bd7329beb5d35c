/*
 * Evaluates polynomials and finds their real roots in two independent ways. realRoots uses closed
 * forms for degrees one and two and otherwise ascendingRoots, which brackets roots between those
 * of the derivative and bisects. newtonRoot, rootsFromBounds and polishRoot instead iterate from a
 * starting value. Both ways share vanishesAt as their test for a root, so its noise estimate
 * decides what counts as one.
 */
#include <vistrane/geometry/numeric/iteration_limit.h>
#include <vistrane/geometry/numeric/polynomial.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double negligibleCoefficient = 1e-12;
// Lets a value count as zero where the noise estimate itself is zero or tiny, such as near x = 0
// without a constant term.
constexpr double negligibleValue = 1e-36;

/// Whether p(x) is zero as far as the rounding of its coefficients and its evaluation can tell.
bool vanishesAt(const NmPolynomial& p, double x) {
    // Horner's scheme on magnitudes gives the size of the terms before they cancel. For x^2 - 2x +
    // 1 at x = 1 the sum is 4, so values up to about 7e-15 pass as zero.
    double termSum = 0.0;
    for (int power = p.degree(); power >= 0; --power)
        termSum = termSum * std::abs(x) + std::abs(p.coefficient(power));
    const double noise = 4.0 * p.degree() * std::numeric_limits<double>::epsilon() * termSum;
    // Where the terms overflow or are not numbers, the answer is no.
    return std::isfinite(noise) && std::abs(p.evaluate(x)) <= std::max(noise, negligibleValue);
}

/// The root between two places where p has opposite signs, to the last bit.
double bisect(const NmPolynomial& p, double lo, double hi) {
    const bool negativeAtLo = p.evaluate(lo) < 0.0;
    for (;;) {
        // Splitting at zero first saves a thousand halvings towards a root there.
        const double middle = lo < 0.0 && hi > 0.0 ? 0.0 : (lo + hi) / 2.0;
        const double value = p.evaluate(middle);
        // Once no double lies strictly between lo and hi, the midpoint falls on one of them and
        // the search ends.
        if (value == 0.0 || !(lo < middle && middle < hi))
            return middle;
        ((value < 0.0) == negativeAtLo ? lo : hi) = middle;
    }
}

/// All real roots in ascending order, multiple ones repeated. Between two roots of its derivative a polynomial is
/// monotonic, so no root can be missed and none invented, as can happen with Newton searches and deflation.
std::vector<double> ascendingRoots(const NmPolynomial& p) {
    if (p.degree() < 1)
        return {};
    const double bound = 2.0 * (1.0 + p.rootBoundTerm());
    // A leading coefficient of zero makes the bound infinite or not a number, and no roots are
    // reported.
    if (!std::isfinite(bound))
        return {};
    // Each level of the recursion lowers the degree by one, down to a constant without roots. The
    // bound closes the last interval.
    std::vector<double> stops = ascendingRoots(p.derivative());
    stops.push_back(bound);

    std::vector<double> roots;
    double from = -bound;
    bool fromIsRoot = false;
    for (double to : stops) {
        const bool toIsRoot = vanishesAt(p, to);
        // A root where the derivative vanishes too is at least double, hence two copies; each
        // directly following stop that is also a root adds one. For (x - 1)^3 the derivative
        // supplies the stop 1 twice, which gives 2 + 1 copies.
        if (toIsRoot)
            roots.insert(roots.end(), fromIsRoot ? 1 : 2, to);
        else if (!fromIsRoot && (p.evaluate(from) < 0.0) != (p.evaluate(to) < 0.0))
            roots.push_back(bisect(p, from, to));
        from = to;
        fromIsRoot = toIsRoot;
    }
    return roots;
}

NmVector quadraticRoots(const NmPolynomial& p) {
    // Halving the linear term gives x^2 + 2bx + c with the roots -b ± w. For x^2 - 3x + 2, b is
    // -1.5, c is 2 and w is 0.5, so the result is 2 / 2 = 1 and 2.
    const double b = p.coefficient(1) / (2.0 * p.coefficient(2));
    const double c = p.coefficient(0) / p.coefficient(2);
    const double discriminant = b * b - c;
    // The negated comparison also turns away a discriminant that is not a number.
    if (!(discriminant >= -negligibleCoefficient))
        return {};
    if (discriminant < negligibleCoefficient)
        return {-b};
    const double w = std::sqrt(discriminant);
    // The root whose two parts share a sign is computed directly and the other from the product c,
    // so neither loses digits to cancellation.
    if (b > 0.0)
        return {-w - b, -c / (w + b)};
    return {c / (w - b), w - b};
}

} // namespace

NmPolynomial::NmPolynomial(int degree) : m_coefficients(degree + 1) {}

double NmPolynomial::evaluate(double x) const {
    double value = 0.0;
    for (int power = degree(); power >= 0; --power)
        value = value * x + coefficient(power);
    return value;
}

void NmPolynomial::evaluateWithDerivative(double x, double& value, double& slope) const {
    value = slope = 0.0;
    for (int power = degree(); power >= 0; --power) {
        // The slope must advance first, since it needs the value from before this coefficient. For
        // x^2 at 3 the slope runs 0, 1, 6 and the value 1, 3, 9.
        slope = slope * x + value;
        value = value * x + coefficient(power);
    }
}

double NmPolynomial::evaluateBySigns(double x) const {
    double positive = 0.0;
    double negative = 0.0;
    double power = 1.0;
    for (double factor : m_coefficients) {
        const double term = factor * power;
        (term > 0.0 ? positive : negative) += std::abs(term);
        power *= x;
    }
    return positive - negative;
}

NmPolynomial NmPolynomial::derivative() const {
    NmPolynomial result(std::max(degree() - 1, 0));
    for (int power = 1; power <= degree(); ++power)
        result.coefficient(power - 1) = power * coefficient(power);
    return result;
}

void NmPolynomial::deflate(double root, NmPolynomial& quotient, double& remainder) const {
    NmPolynomial result(std::max(degree() - 1, 0));
    remainder = 0.0;
    for (int power = degree(); power >= 0; --power) {
        // The running Horner values are the quotient's coefficients. Dividing x^2 - 3x + 2 by x -
        // 1 yields 1, then -2, then the remainder 0.
        remainder = remainder * root + coefficient(power);
        if (power > 0)
            result.coefficient(power - 1) = remainder;
    }
    quotient = result;
}

double NmPolynomial::rootBoundTerm() const {
    // The vector takes in the coefficients below the leading one, which must not be zero if the
    // result is to be finite.
    return NmVector(degree(), m_coefficients.begin()).maxAbs() / std::abs(coefficient(degree()));
}

void NmPolynomial::trim(double tol) {
    int kept = degree();
    while (kept > 0 && std::abs(coefficient(kept)) <= tol)
        --kept;
    m_coefficients.resize(kept + 1);
}

bool NmPolynomial::newtonRoot(double& x) const {
    enum class Pace { Plain, Accelerated, Careful };
    struct Iterate {
        double x = 0.0;
        double value = 0.0;
        double slope = 0.0;
    };

    constexpr double leastMultiplicity = 1.5; // that is worth accelerating for
    constexpr double restraint = 0.9;         // keeps an accelerated step short of the root

    Pace pace = Pace::Plain;
    double acceleration = 1.0;
    // There is no earlier step yet, so a long one is assumed; an ordinary first step then looks
    // like fast convergence and triggers no acceleration.
    double previousStep = 4.0 * std::abs(x);
    Iterate previous;
    for (int iteration = 0; iteration < nmIterationLimit; ++iteration) {
        if (vanishesAt(*this, x))
            return true;
        Iterate current{x};
        evaluateWithDerivative(x, current.value, current.slope);

        // An accelerated step that passed the root or an extremum is taken back.
        if (pace != Pace::Careful && (current.value * previous.value < 0.0 || current.slope * previous.slope < 0.0)) {
            current = previous;
            pace = Pace::Careful;
        }
        // A flat spot that is no root gives Newton's method no direction. The caller's x has moved
        // by then.
        if (current.slope == 0.0)
            return false;

        // Towards a root of multiplicity m, the steps shrink by only 1/m of their length.
        const double step = -current.value / current.slope;
        // At a double root the steps halve: shrinkage is 0.5, its inverse 2 exceeds 1.5, and steps
        // are stretched by 0.9 / 0.5 = 1.8 from here on.
        const double shrinkage = 1.0 - std::abs(step / previousStep);
        if (pace == Pace::Plain && shrinkage != 0.0 && 1.0 / shrinkage > leastMultiplicity) {
            pace = Pace::Accelerated;
            acceleration = restraint / shrinkage;
        }
        x = current.x + (pace == Pace::Accelerated ? acceleration * step : step);
        previous = current;
        previousStep = step;
    }
    return false;
}

int NmPolynomial::rootsFromBounds(double& lo, double& hi) const {
    if (degree() < 1)
        return 0;
    hi = 1.0 + rootBoundTerm();
    lo = -hi;
    const int found = newtonRoot(lo) ? LowRootFound : 0;
    // A linear polynomial has a single root, so the upper search is skipped and hi stays at the
    // bound.
    return degree() > 1 && newtonRoot(hi) ? found | HighRootFound : found;
}

bool NmPolynomial::polishRoot(double& x) const {
    const NmPolynomial slopeOf = derivative();
    for (int iteration = 0; iteration < nmIterationLimit; ++iteration) {
        if (vanishesAt(*this, x))
            return true;
        const double slope = slopeOf.evaluate(x);
        if (slope == 0.0)
            return false;
        // Near a root the terms nearly cancel, so the numerator comes from the evaluation that
        // sums the signs apart.
        x -= evaluateBySigns(x) / slope;
    }
    return false;
}

void NmPolynomial::realRoots(NmVector& roots) const {
    NmPolynomial trimmed = *this;
    trimmed.trim(negligibleCoefficient);
    if (trimmed.degree() == 1) {
        roots = {-coefficient(0) / coefficient(1)};
    } else if (trimmed.degree() == 2 && degree() == 2) {
        // Reached by polynomials declared with degree 2. One trimmed down to degree 2 is bracketed
        // instead, and its double root appears twice.
        roots = quadraticRoots(*this);
    } else {
        const std::vector<double> ascending = ascendingRoots(trimmed);
        const int count = static_cast<int>(ascending.size());
        roots.resize(count);
        // Even places take from the front and odd ones from the back: ascending 1, 2, 3, 4 becomes
        // 1, 4, 2, 3.
        for (int i = 0; i < count; ++i)
            roots[i] = ascending[i % 2 == 0 ? i / 2 : count - 1 - i / 2];
    }
}
