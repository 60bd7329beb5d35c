/*
 * Finds the angles that solve a trigonometric equation of second degree. realRoots picks the
 * cheapest form: a shifted cosine without second-degree terms, the same in the double angle
 * without first-degree terms, and otherwise a quartic in the tangent of the half angle. Only the
 * quartic's roots are polished afterwards on the equation itself. The coefficients and the
 * tolerance must be set first.
 */
#include <vistrane/geometry/numeric/iteration_limit.h>
#include <vistrane/geometry/numeric/polynomial.h>
#include <vistrane/geometry/numeric/trig_equation.h>

#include <algorithm>
#include <cmath>

namespace {

/// Pi to eleven decimals, the value that roots are reported with.
constexpr double halfTurn = 3.14159265359;

} // namespace

double angleFromCosSin(double cosine, double sine) {
    // Arc cosine loses precision near a cosine of ±1 and arc sine near a sine of ±1, so the
    // smaller of the two decides. The sign of the other one selects the half of the circle.
    if (std::abs(sine) > std::abs(cosine))
        return sine < 0.0 ? -std::acos(cosine) : std::acos(cosine);
    return cosine >= 0.0 ? std::asin(sine) : halfTurn - std::asin(sine);
}

void NmTrigEquation::set(double a, double b, double c, double d, double e, double f, double tol) {
    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
    m_e = e;
    m_f = f;
    m_tol = tol;
}

void NmTrigEquation::setLinear(double d, double e, double f, double tol) {
    set(0.0, 0.0, 0.0, d, e, f, tol);
}

void NmTrigEquation::evaluate(double x, double& value, double& slope) const {
    const double c = std::cos(x);
    const double s = std::sin(x);
    value = m_a * c * c + m_b * s * c + m_c * s * s + m_d * c + m_e * s + m_f;
    slope = 2.0 * (m_c - m_a) * s * c + m_b * (c * c - s * s) + m_e * c - m_d * s;
}

void NmTrigEquation::realRoots(NmVector& roots) const {
    // The test for small second-degree terms comes first, since evenRoots would have nothing to
    // work with if all terms but the constant were negligible.
    if (std::max({std::abs(m_a), std::abs(m_b), std::abs(m_c)}) <= m_tol)
        roots = linearRoots();
    else if (std::abs(m_d) < m_tol && std::abs(m_e) < m_tol)
        roots = evenRoots();
    else
        roots = halfAngleRoots();
}

NmVector NmTrigEquation::linearRoots() const {
    const double amplitude = std::hypot(m_d, m_e);
    // The equation becomes cos(x - phase) = -level. With d = 1, e = 0 and f = -0.5, level is -0.5,
    // phase is 0 and the roots are ± pi / 3.
    const double level = m_f / amplitude;
    // With d and e both zero, level is infinite or not a number, and the negated comparison
    // returns no roots.
    if (!(std::abs(level) <= 1.0 + m_tol))
        return {};
    const double phase = angleFromCosSin(m_d / amplitude, m_e / amplitude);
    // Near ±1 the two roots merge into one. Returning it here also keeps the argument of acos
    // below within range.
    if (std::abs(level) > 1.0 - m_tol)
        return {level < 0.0 ? phase : phase + halfTurn};
    return {phase + std::acos(-level), phase - std::acos(-level)};
}

NmVector NmTrigEquation::evenRoots() const {
    NmTrigEquation inDoubleAngle;
    // Twice the equation, with cos^2 x = (1 + cos 2x) / 2, sin^2 x = (1 - cos 2x) / 2 and sin x
    // cos x = sin 2x / 2.
    inDoubleAngle.setLinear(m_a - m_c, m_b, m_a + m_c + 2.0 * m_f, m_tol);
    const NmVector doubled = inDoubleAngle.linearRoots();

    const int count = doubled.length();
    NmVector roots(2 * count);
    for (int i = 0; i < count; ++i) {
        roots[i] = doubled[i] / 2.0;
        // Adding a half turn to x adds a full turn to 2x, so every root found has a partner.
        roots[count + i] = roots[i] + halfTurn;
    }
    return roots;
}

NmVector NmTrigEquation::halfAngleRoots() const {
    // The equation in t = tan(x / 2), which cannot express a root at a half turn.
    NmPolynomial quartic(4);
    quartic.coefficient(0) = m_a + m_d + m_f;
    quartic.coefficient(1) = 2.0 * (m_b + m_e);
    quartic.coefficient(2) = 4.0 * m_c - 2.0 * m_a + 2.0 * m_f;
    quartic.coefficient(3) = 2.0 * (m_e - m_b);
    quartic.coefficient(4) = m_a - m_d + m_f;
    // The coefficient of t^4 is the equation's value at a half turn. It has to be read before
    // trim, which may remove it.
    const int rootsAtHalfTurn = std::abs(quartic.coefficient(4)) < m_tol ? 1 : 0;
    quartic.trim(m_tol);
    NmVector tangents;
    quartic.realRoots(tangents);

    // The fill value provides the root at the half turn, if there is one; the loop overwrites the
    // places after it.
    NmVector roots(rootsAtHalfTurn + tangents.length(), halfTurn);
    for (int i = 0; i < tangents.length(); ++i)
        roots[rootsAtHalfTurn + i] = 2.0 * std::atan(tangents[i]);

    // At a touching root Newton's method may not settle, or may leap to another root; the estimate then stands.
    constexpr double longestCorrection = 1e-4;
    for (double& root : roots) {
        double polished = root;
        if (polishRoot(polished) && std::abs(polished - root) < longestCorrection)
            root = polished;
    }
    return roots;
}

bool NmTrigEquation::polishRoot(double& x) const {
    double previousValue = 0.0;
    double step = 0.0;
    for (int iteration = 0; iteration < nmIterationLimit; ++iteration) {
        double value = 0.0;
        double slope = 0.0;
        evaluate(x, value, slope);
        if (value == 0.0) {
            // The last move was -step, so the search goes on in the same direction at half that
            // length. If the first x is already a zero, the step is 0 and x stays.
            x = middleOfZeroStretch(x, -step / 2.0);
            return true;
        }
        // A value that repeats or changes sign ends the iteration with x as it stands. On the
        // first pass previousValue is 0, so neither test can hold.
        if (value == previousValue || value * previousValue < 0.0)
            return true;
        if (slope == 0.0)
            return false;
        step = value / slope;
        x -= step;
        previousValue = value;
    }
    return false;
}

/// Around a touching root the value rounds to zero over a stretch, whose middle is the best estimate.
double NmTrigEquation::middleOfZeroStretch(double firstZero, double step) const {
    double lastZero = firstZero;
    for (int advance = 0; advance < nmIterationLimit && step != 0.0; ++advance) {
        double value = 0.0;
        double slope = 0.0;
        evaluate(lastZero + step, value, slope);
        if (value != 0.0)
            break;
        lastZero += step;
    }
    return (firstZero + lastZero) / 2.0;
}

void NmTrigEquation::rootsAsCosSin(NmVector& cosines, NmVector& sines) const {
    NmVector roots;
    realRoots(roots);
    // Both lists follow the order of the roots, so equal indices belong to the same angle.
    cosines = roots.map([](double x) { return std::cos(x); });
    sines = roots.map([](double x) { return std::sin(x); });
}
