/*
 * Checks the polynomial and trigonometric solvers against equations whose roots are known
 * beforehand. Polynomials are multiplied together from factors, so the expected roots follow from
 * the factors. rootsOf runs either solver and near compares element by element, so the number and
 * order of roots count unless a test sorts them first. Random cases use fixed seeds.
 */
#include <vistrane/geometry/numeric/polynomial.h>
#include <vistrane/geometry/numeric/trig_equation.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using std::numbers::pi;
using Values = std::vector<double>;

// Entry j of a factor is the coefficient of x^j: {2, -3, 1} is 2 - 3x + x², with roots 1 and 2.
// Factors must not be empty.
NmPolynomial productOf(const std::vector<Values>& factors) {
    NmPolynomial product(0);
    product.coefficient(0) = 1.0;
    for (const Values& factor : factors) {
        NmPolynomial next(product.degree() + static_cast<int>(factor.size()) - 1);
        for (int i = 0; i <= product.degree(); ++i)
            for (int j = 0; j < static_cast<int>(factor.size()); ++j)
                next.coefficient(i + j) += product.coefficient(i) * factor[j];
        product = next;
    }
    return product;
}

template <class Equation>
Values rootsOf(const Equation& equation) {
    // The 99 must be gone afterwards, even when there are no roots to write over it.
    NmVector roots{99.0};
    equation.realRoots(roots);
    return {roots.begin(), roots.end()};
}

auto near(const Values& expected, double tol = 1e-9) {
    return testing::Pointwise(testing::DoubleNear(tol), expected);
}

TEST(NmPolynomial, ListsItsRootsFromTheOutsideIn) {
    // A quadratic's double root is expected once, but a cubic repeats it. With 1e-13 as leading
    // coefficient the cubic counts as a quadratic; its third root would lie near -1e13.
    const std::pair<std::vector<Values>, Values> cases[] = {
        {{{5}}, {}},
        {{{-6, 2}}, {3}},
        {{{1, -2, 1}}, {1}},
        {{{1, 0, 1}}, {}},
        {{{2, -3, 1}}, {1, 2}},
        {{{2, 3, 1}}, {-2, -1}},
        {{{-2, 1, 0, 1}}, {1}},
        {{{2, -3, 1, 1e-13}}, {1, 2}},
        {{{0, 1}, {-1, 1}, {-2, 1}, {-3, 1}}, {0, 3, 1, 2}},
        {{{-0.3, 1}, {-0.3, 1}, {2, 1}}, {-2, 0.3, 0.3}},
        {{{-1, 1}, {-1, 1}, {-1, 1}}, {1, 1, 1}},
    };
    for (const auto& [factors, roots] : cases)
        EXPECT_THAT(rootsOf(productOf(factors)), near(roots));
}

TEST(NmPolynomial, FindsExactlyTheRealRootsAmongComplexPairs) {
    std::mt19937 random(3);
    std::uniform_real_distribution uniform(0.2, 2.0);
    for (int trial = 0; trial < 300; ++trial) {
        Values roots;
        std::vector<Values> factors;
        for (double root = -4.0; static_cast<int>(roots.size()) < trial % 5;) {
            roots.push_back(root += uniform(random));
            factors.push_back({-root, 1.0});
        }
        for (int pair = 0; pair < trial % 3; ++pair) {
            // The factor has the roots real ± i√u with u at least 0.2, so it never adds a real
            // root.
            const double real = 3 * uniform(random) - 4;
            factors.push_back({real * real + uniform(random), -2 * real, 1.0});
        }
        Values found = rootsOf(productOf(factors));
        std::ranges::sort(found);
        EXPECT_THAT(found, near(roots, 1e-8));
    }
}

TEST(NmPolynomial, NewtonSearchesAcceptOnlyRoots) {
    double lo = 0, hi = 0;
    const NmPolynomial cubic = productOf({{3, 1}, {-1, 1}, {-2, 1}});
    EXPECT_EQ(cubic.rootsFromBounds(lo, hi), NmPolynomial::LowRootFound | NmPolynomial::HighRootFound);
    EXPECT_NEAR(lo, -3, 1e-12);
    EXPECT_NEAR(hi, 2, 1e-12);

    NmPolynomial quotient;
    double remainder = 1;
    // The cubic is x³ - 7x + 6. Dividing by x + 3 stays in small integers, so the remainder is
    // exactly 0.
    cubic.deflate(-3, quotient, remainder);
    EXPECT_EQ(remainder, 0);
    EXPECT_THAT(rootsOf(quotient), near({1, 2}));

    double x = 1.01;
    EXPECT_TRUE(cubic.polishRoot(x));
    EXPECT_NEAR(x, 1, 1e-13);

    const NmPolynomial rootless = productOf({{1, 1, 1}});
    EXPECT_EQ(rootless.rootsFromBounds(lo, hi), 0);
    EXPECT_FALSE(rootless.polishRoot(x));
}

TEST(NmTrigEquation, SolvesEachFormInItsOrder) {
    // The roots show that a weighs cos², c sin², d cos, e sin, and f is constant. The second case,
    // cos² + sin² - 1, vanishes everywhere and expects no roots.
    const struct {
        double a, b, c, d, e, f;
        Values roots;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, {}},
        {1, 0, 1, 0, 0, -1, {}},
        {0, 0, 0, 1, 0, 2, {}},
        {0, 0, 0, 1, 0, -1, {0}},
        {0, 0, 0, 0, 1, -0.5, {5 * pi / 6, pi / 6}},
        {1, 0, -1, 0, 0, 0, {pi / 4, -pi / 4, 5 * pi / 4, 3 * pi / 4}},
        {1, 0, 0, 1, 0, 0, {pi, -pi / 2, pi / 2}},
    };
    for (const auto& [a, b, c, d, e, f, roots] : cases) {
        NmTrigEquation equation;
        equation.set(a, b, c, d, e, f, 1e-12);
        // Double roots, such as cos x = 1 at 0, move by about 1e-8 under rounding of 1e-16, hence
        // the wider tolerance.
        EXPECT_THAT(rootsOf(equation), near(roots, 1e-7));
    }
}

TEST(NmTrigEquation, HasARootForEverySignChange) {
    std::mt19937 random(4);
    const auto any = [&] { return std::uniform_real_distribution(-1.0, 1.0)(random); };
    for (int trial = 0; trial < 100; ++trial) {
        NmTrigEquation equation;
        equation.set(any(), any(), any(), any(), any(), any(), 1e-12);
        const auto valueAt = [&](double x) {
            double value = 0, slope = 0;
            equation.evaluate(x, value, slope);
            return value;
        };
        // Two roots within one step of 0.0063 would cancel out in the count, so another seed may
        // need a finer grid.
        constexpr int steps = 1000;
        int signChanges = 0;
        for (int k = 0; k < steps; ++k)
            signChanges += valueAt(2 * pi * k / steps) * valueAt(2 * pi * (k + 1) / steps) < 0;

        NmVector cosines, sines;
        equation.rootsAsCosSin(cosines, sines);
        EXPECT_EQ(cosines.length(), signChanges);
        for (int k = 0; k < cosines.length(); ++k)
            EXPECT_NEAR(valueAt(angleFromCosSin(cosines[k], sines[k])), 0.0, 1e-11);
    }
}

} // namespace
