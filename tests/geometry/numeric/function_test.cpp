/*
 * Runs root finding, minimization and integration in one variable, and minimization within a box
 * in two, on functions whose answers are known in closed form. Formula and Bowl describe the
 * functions and pass their own address as the solver's context; the static callbacks cast it back.
 * A Formula or Bowl must therefore outlive every solver object made from it. Most checks run both
 * with and without derivatives, since the two kinds of solver must agree on the answer.
 */
#include <vistrane/geometry/numeric/function.h>
#include <vistrane/geometry/numeric/function_n.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using std::numbers::pi;
using Plain = double (*)(double);

/// A function and its derivative, fit to be the context of an `NmFunc`.
struct Formula {
    Plain value;
    // May stay null for functions used through on; slopeAt calls it without a check, so smoothOn
    // needs it set.
    Plain slope = nullptr;

    static double valueAt(void* self, double x) { return static_cast<Formula*>(self)->value(x); }
    static double slopeAt(void* self, double x) { return static_cast<Formula*>(self)->slope(x); }
    NmFunc on(double a, double b) { return {this, valueAt, a, b}; }
    NmFuncC1 smoothOn(double a, double b) { return {this, valueAt, slopeAt, a, b}; }
};

TEST(NmFunc, FindsARootInsideOrAtEitherEnd) {
    struct {
        Formula formula;
        double lo, hi, root;
    } cases[] = {
        {{[](double x) { return x; }, [](double) { return 1.0; }}, 0, 1, 0},
        {{[](double x) { return x - 1; }, [](double) { return 1.0; }}, 0, 1, 1},
        {{[](double x) { return x * x - 1; }, [](double x) { return 2 * x; }}, 0, 3, 1},
        {{[](double x) { return std::cos(x); }, [](double x) { return -std::sin(x); }}, 3, 1, pi / 2},
    };
    // The reference is not const because on and smoothOn are non-const members that hand out this
    // as a void pointer.
    for (auto& [formula, lo, hi, root] : cases) {
        // With tolerance 0 the search must still end, and come just as close to the root.
        for (double tol : {1e-12, 0.0}) {
            double plain = NAN;
            double newton = NAN;
            EXPECT_TRUE(formula.on(lo, hi).findRoot(plain, tol));
            EXPECT_TRUE(formula.smoothOn(lo, hi).findRoot(newton, tol));
            EXPECT_NEAR(plain, root, 2e-12);
            EXPECT_NEAR(newton, root, 2e-12);
        }
    }
}

TEST(NmFunc, FindsNoRootWithoutASignChangeOrWithNanBounds) {
    // x² has a root at 0, but its values at -1 and 2 are 1 and 4, so the ends show no sign change.
    Formula touching{[](double x) { return x * x; }, [](double x) { return 2 * x; }};
    double x = 42.0;
    EXPECT_FALSE(touching.on(-1, 2).findRoot(x, 1e-12));
    EXPECT_FALSE(touching.smoothOn(-1, 2).findRoot(x, 1e-12));
    EXPECT_FALSE(touching.on(0, 1).findRoot(x, 0.0, NAN, 1e-12));
    EXPECT_FALSE(touching.smoothOn(0, 1).findRoot(x, NAN, 1.0, 1e-12));
    // A failed search leaves the caller's value alone.
    EXPECT_EQ(x, 42.0);
}

TEST(NmFunc, FindsAllRootsOnceAndInOrder) {
    // Every root lies on a boundary of the 18 pieces, or (with 7) inside one.
    Formula sine{[](double x) { return std::sin(pi * x); }, [](double x) { return pi * std::cos(pi * x); }};
    // 18 pieces are 1/3 wide, so each inner root is shared by two pieces and could be listed
    // twice. 7 pieces are 6/7 wide, so just 0 and 6 stay on boundaries.
    for (int pieces : {18, 7}) {
        NmVector roots;
        sine.smoothOn(0, 6).findAllRoots(pieces, roots, 1000.0);
        ASSERT_EQ(roots.length(), 7);
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(roots[k], k, 1e-12);
    }

    // Both ends are positive (0.093 and 0.483) and the dip between the roots is just -2.5e-5 deep,
    // at 0.305. With a single piece, the slopes -0.61 and 1.39 are what hints at a pair of roots.
    Formula closePair{[](double x) { return (x - 0.3) * (x - 0.31); }, [](double x) { return 2 * x - 0.61; }};
    NmVector roots;
    closePair.smoothOn(0, 1).findAllRoots(1, roots, 1.0);
    ASSERT_EQ(roots.length(), 2);
    EXPECT_NEAR(roots[1], 0.31, 1e-12);
}

TEST(NmFunc, FindsAMinimumInsideOrAtTheLowerEnd) {
    struct {
        Formula formula;
        double lo, hi, minimum;
    } cases[] = {
        {{[](double x) { return (x - 1) * (x - 1); }, [](double x) { return 2 * (x - 1); }}, 0, 3, 1},
        {{[](double x) { return x * x; }, [](double x) { return 2 * x; }}, -1, 1, 0},
        {{[](double x) { return std::exp(x) - 2 * x; }, [](double x) { return std::exp(x) - 2; }}, 0, 2, std::log(2)},
        {{[](double x) { return x; }, [](double) { return 1.0; }}, 2, 5, 2},
        {{[](double x) { return -x; }, [](double) { return -1.0; }}, 2, 5, 5},
    };
    for (auto& [formula, lo, hi, minimum] : cases) {
        // The start x coincides with the lower end, so the search gets no interior point to begin
        // with. The last case has its minimum at the upper end.
        double a = lo, x = lo, c = hi, fx = NAN;
        EXPECT_TRUE(formula.on(lo, hi).findMinimum(a, x, c, fx, 1e-12));
        // Near a minimum the value changes with the square of the distance: 1e-8 off changes (x -
        // 1)² by 1e-16, which rounding hides. The slope changes linearly, so the search with
        // derivatives is held to 1e-7.
        EXPECT_NEAR(x, minimum, 1e-5);
        // Exact equality: fx must belong to the returned x, not to an earlier trial point.
        EXPECT_EQ(fx, formula.value(x));

        x = lo;
        EXPECT_TRUE(formula.smoothOn(lo, hi).findMinimum(x, fx, 1e-12));
        EXPECT_NEAR(x, minimum, 1e-7);
    }
}

TEST(NmFunc, SlopesRevealADipBesideAnEnd) {
    // The minimum lies 0.1 from one end of an interval about 5 long. In the first interval the
    // values 0.01 and 24.01 at the ends do not show it, but the slope -0.2 at 0 does.
    Formula dip{[](double x) { return (x - 0.1) * (x - 0.1); }, [](double x) { return 2 * (x - 0.1); }};
    for (auto [lo, hi] : {std::pair{0.0, 5.0}, {-5.0, 0.2}}) {
        double x = lo, fx = NAN;
        EXPECT_TRUE(dip.smoothOn(lo, hi).findMinimum(x, fx, 1e-12));
        EXPECT_NEAR(x, 0.1, 1e-7);
    }
}

TEST(NmFunc, IntegratesInBothDirectionsAtFineAndCoarseTolerance) {
    Formula sine{[](double x) { return std::sin(x); }};
    double result = 0, error = 0, place = 0;
    ASSERT_TRUE(sine.on(0, pi).integrate(0, pi, result, 1e-12, error, place));
    EXPECT_NEAR(result, 2.0, 1e-12);
    // The error estimate may not claim more than rounding allows, here about 4e-16.
    EXPECT_GE(error, 2e-16 * result);
    // Swapped limits change the sign. Even with tolerance 0.1 the result must be good to 1e-6.
    ASSERT_TRUE(sine.on(0, pi).integrate(pi, 0, result, 0.1, error, place));
    EXPECT_NEAR(result, -2.0, 1e-6);
}

TEST(NmFunc, AFailedIntegralStillCoversTheWholeInterval) {
    // The integral is 3 · 20/3 = 20. The jump keeps the tolerance from being met, so the call
    // fails, yet it still gives the full sum, puts the jump in place and does not touch error.
    Formula step{[](double x) { return x < 20.0 / 3 ? 3.0 : 0.0; }};
    double result = 0, error = -1, place = 0;
    EXPECT_FALSE(step.on(0, 10).integrate(0, 10, result, 1e-10, error, place));
    EXPECT_NEAR(result, 20.0, 1e-6);
    EXPECT_NEAR(place, 20.0 / 3, 1e-6);
    EXPECT_EQ(error, -1);

    Formula undefined{[](double x) { return std::sqrt(x); }};
    EXPECT_FALSE(undefined.on(-1, 1).integrate(-1, 1, result, 1e-10, error, place));
}

TEST(NmFunc, AnAbsoluteToleranceAcceptsRoundingNoise) {
    // Exactly computed, the integrand is zero; what remains is rounding. No relative tolerance can
    // be met against an integral near 0, so the last argument has to accept it.
    Formula noise{[](double x) { return (x * 0.1) * 10 - x; }};
    double result = 1, error = 0, place = 0;
    EXPECT_TRUE(noise.on(0, 7).integrate(0, 7, result, 1e-10, error, place, 1e-12));
    EXPECT_NEAR(result, 0.0, 1e-14);
}

/// (x - 1)^2 + stiffness (y - 2)^2 + coupling (x - 1)(y - 2)
struct Bowl {
    // The surface has a single minimum at (1, 2) as long as coupling² < 4 · stiffness. The values
    // used below keep to this: 9 < 80 and 6.25 < 8.
    double stiffness = 1.0;
    double coupling = 0.0;

    static double value(void* self, const NmVector& p) {
        const auto& [stiffness, coupling] = *static_cast<Bowl*>(self);
        return std::pow(p[0] - 1, 2) + stiffness * std::pow(p[1] - 2, 2) + coupling * (p[0] - 1) * (p[1] - 2);
    }
    static NmVector gradient(void* self, const NmVector& p) {
        const auto& [stiffness, coupling] = *static_cast<Bowl*>(self);
        return {2 * (p[0] - 1) + coupling * (p[1] - 2), 2 * stiffness * (p[1] - 2) + coupling * (p[0] - 1)};
    }
    NmFuncNC1 upTo(double x, double y) { return {this, 2, value, gradient, {0.0, 0.0}, {x, y}}; }
};

TEST(NmFuncN, MinimizesInsideTheBoxAndOnItsEdgeFromAnyStart) {
    for (Bowl bowl : {Bowl{1, 0}, Bowl{20, 3}, Bowl{2, -2.5}}) {
        // Starts run from -1 to 4 and so also lie outside the box.
        for (double x0 = -1; x0 <= 4; x0 += 0.5) {
            for (double y0 = -1; y0 <= 4; y0 += 1) {
                NmVector x{x0, y0};
                double f = NAN;
                EXPECT_TRUE(bowl.upTo(3, 3).minimize(x, f, 1e-9));
                EXPECT_LT((x - NmVector{1.0, 2.0}).maxAbs(), 1e-6);

                x = {x0, y0};
                EXPECT_TRUE(bowl.upTo(3, 1.5).minimize(x, f, 1e-9));
                // With y held at 1.5, the slope in x is 2(x - 1) - coupling/2, which is zero at x
                // = 1 + coupling/4. For coupling 3 that is 1.75, well inside the box.
                EXPECT_LT((x - NmVector{1 + bowl.coupling / 4, 1.5}).maxAbs(), 1e-6) << x0 << ' ' << y0;
            }
        }
    }
}

TEST(NmFuncN, LineSearchesReportWhatTheyDid) {
    using enum NmLineSearchStatus;
    Bowl bowl;
    const NmFuncN plain(&bowl, 2, Bowl::value, {0.0, 0.0}, {3.0, 3.0});
    const NmFuncNC1 smooth = bowl.upTo(3, 3);
    // The first direction leaves the box at once, and the second climbs. The third is cut to 0.75
    // of its length where y reaches 3, and that point is accepted although (1, 2) on the way is
    // lower. In the fourth, y is held at 0 and x settles at 1.
    const struct {
        NmVector from, direction;
        NmLineSearchStatus status;
        NmVector to;
    } cases[] = {
        {{0.0, 0.0}, {-1.0, -1.0}, NoDirection, {0.0, 0.0}},
        {{2.0, 2.0}, {1.0, 0.0}, NoProgress, {2.0, 2.0}},
        {{0.0, 0.0}, {2.0, 4.0}, FullStep, {1.5, 3.0}},
        {{0.0, 0.0}, {1.0, -1.0}, Refined, {1.0, 0.0}},
    };
    for (const NmFuncN* function : {&plain, static_cast<const NmFuncN*>(&smooth)}) {
        // Copies each case, because lineSearch moves x.
        for (auto [x, direction, status, to] : cases) {
            double f = NAN;
            EXPECT_EQ(function->lineSearch(x, direction, f, 1e-9), status);
            EXPECT_LT((x - to).maxAbs(), 1e-4);
            EXPECT_NEAR(f, function->evaluate(x), 1e-12);
        }
    }
}

} // namespace
