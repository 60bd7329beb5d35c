/*
 * Gives the geometry tests a curve defined by nothing but a formula, builders for common shapes of
 * it, and brute-force samples to compare results with. The builders capture their coefficients in
 * a function of parameter and order, which FormulaCurve evaluates and then moves by its placement
 * matrix. Its changes are reported to the base class, so that whatever was cached for the curve
 * can follow or be dropped. Random motions and printers for failure messages complete the set.
 */
#pragma once

#include <support/matchers.h>
#include <support/random.h>
#include <vistrane/geometry/curves/curve.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stand outside
// kernel_test, next to the types they print.
inline void PrintTo(const XoGePoint3d& p, std::ostream* out) {
    *out << testing::PrintToString(std::tuple(p.x, p.y, p.z));
}

inline void PrintTo(const XoGeVector3d& v, std::ostream* out) {
    PrintTo(XoGePoint3d::origin + v, out);
}

inline void PrintTo(const XoGeRange& range, std::ostream* out) {
    *out << '[' << range.lowerOr(-INFINITY) << ", " << range.upperOr(INFINITY) << ']';
}

namespace kernel_test {

using std::numbers::pi;
using support::IsNear;
using Point = XoGePoint3d;
using Vector = XoGeVector3d;

inline constexpr XoGeTolerance tol;

struct Random : support::Random {
    using support::Random::Random;

    Vector vector(double reach = 5.0) { return {real(-reach, reach), real(-reach, reach), real(-reach, reach)}; }
    Point point(double reach = 5.0) { return Point::origin + vector(reach); }
    // The rotation acts first and the translation second, so distances are kept. The reach limits
    // only the translation, per coordinate.
    XoGeMatrix3d motion(double reach = 5.0) {
        return XoGeMatrix3d().setTranslation(vector(reach)) *
               XoGeMatrix3d().setRotationAbout(real(0, 2 * pi), vector());
    }
    /// Shears and scales, and mirrors half of the time.
    XoGeMatrix3d affineMap() { return XoGeMatrix3d().setFrame(point(), vector(), vector(), vector()); }
};

/// A curve with no closed forms at all, so that every operation on it takes the generic road.
class FormulaCurve final : public XoGeImpCurve3d {
public:
    /// The derivative of some order at a parameter; order 0 is the position.
    using Formula = std::function<Vector(double t, int order)>;

    FormulaCurve(Formula formula, double lower, double upper, double period = 0.0)
        : m_formula(std::move(formula)), m_interval(lower, upper), m_period(period) {}

    XoGeEntityType type(bool) const override { return XoGeEntityType::Curve3d; }
    FormulaCurve* copyForHandle(const void*) const override { return copy(); }
    FormulaCurve* copy() const override { return new FormulaCurve(*this); }
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance&) const override { return other == this; }
    FormulaCurve& transformBy(const XoGeMatrix3d& matrix) override {
        // The formula stays as it is. Multiplying from the left makes the new map act after those
        // already applied, and the notification lets cached data follow it.
        m_placement.multiplyFromLeft(matrix);
        notifyTransformed(matrix);
        return *this;
    }

    using XoGeImpCurve3d::getInterval;
    void getInterval(XoGeRange& interval, bool, bool) const override { interval = m_interval; }
    void resetInterval() override {}
    void setInterval(const XoGeRange& interval, bool notify) override {
        m_interval = interval;
        if (notify)
            notifyBoundsChanged();
    }
    void reverseDirection() override {
        // The parameter is mirrored within the interval: over 0 to 3, the parameter 1 now reads
        // the old formula at 2. By the chain rule each derivative adds a factor of -1, so odd
        // orders change sign. The sum is captured now, so a later change of interval does not
        // shift the mirror.
        m_formula = [forward = m_formula, sum = m_interval.lower() + m_interval.upper()](double t, int order) {
            return forward(sum - t, order) * (order % 2 ? -1.0 : 1.0);
        };
        notifyModified();
    }
    // The period is written in either case. With the bounds respected, the curve counts as
    // periodic only if it is closed, so a quarter ellipse does not.
    bool isPeriodic(double& period, bool ignoreBounds) const override {
        period = m_period;
        return m_period > 0.0 && (ignoreBounds || isClosed(tol));
    }
    bool isDegenerate(XoGeImpEntity3d*&, const XoGeTolerance&) const override { return false; }
    bool isDegenerate(XoGeEntityType&, const XoGeTolerance&) const override { return false; }
    void splitAtParameter(double, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override {
        piece1 = piece2 = nullptr;
    }
    void evaluate(int numDeriv, XoGePointEvalCache& cache, bool) const override {
        ++evaluations;
        // The transform in the cache acts after the curve's own placement.
        const XoGeMatrix3d placement = cache.transform() ? *cache.transform() * m_placement : m_placement;
        Scratch& scratch = cache.scratch() ? *cache.scratch<Scratch>() : cache.makeScratch<Scratch>(this);
        // If the position is already there, only derivatives are added, at the parameter that the
        // scratch data kept from the earlier call. The position must therefore have been evaluated
        // with the same scratch data.
        if (!cache.isPositionValid()) {
            scratch.param = cache.parameter();
            cache.setPosition(placement * (Point::origin + m_formula(scratch.param, 0)));
        }
        for (int order = 1; order <= numDeriv; ++order)
            cache.setDerivative(order, placement * m_formula(scratch.param, order));
    }

    // Mutable because evaluate is const. Tests set it to zero and read it again to see whether a
    // cache spared the evaluation.
    mutable int evaluations = 0;

private:
    /// What the derivatives take over from the evaluation of the position, as they might a sine and a cosine.
    struct Scratch : XoGeEvaluatorDataCurve {
        // Starts as NaN, so derivatives taken without a preceding position come out as NaN and not
        // as plausible numbers.
        double param = NAN;
    };

    Formula m_formula;
    XoGeMatrix3d m_placement;
    XoGeRange m_interval;
    double m_period;
};

/// The derivative of some order of sin(frequency t + phase).
inline double wave(double frequency, double phase, double t, int order) {
    // Each differentiation multiplies by the frequency and advances the phase by a quarter turn.
    // With frequency 1 and phase pi / 2 this is cos t for order 0 and -sin t for order 1.
    return std::pow(frequency, order) * std::sin(frequency * t + phase + order * pi / 2);
}

/// Counter-clockwise in the XY plane, from the end of its x radius.
inline FormulaCurve ellipse(double a, double b, const Point& center = {}, double turns = 1.0) {
    const auto formula = [=](double t, int order) {
        // The center is constant, so it counts for the position only and vanishes from the
        // derivatives.
        return Vector(a * wave(1, pi / 2, t, order), b * wave(1, 0, t, order), 0) + center.toVector() * (order == 0);
    };
    return {formula, 0.0, 2 * pi * turns, 2 * pi};
}

/// Crosses itself at the origin, at the parameters -phase and pi - phase.
inline FormulaCurve figureEight(double phase) {
    // With u = t + phase the derivative is (cos u, cos 2u): (1, 1) at u = 0 and (-1, 1) at u = pi,
    // so the branches cross at right angles.
    const auto formula = [=](double t, int order) {
        return Vector(wave(1, phase, t, order), wave(2, 2 * phase, t, order) / 2, 0);
    };
    return {formula, 0.0, 2 * pi, 2 * pi};
}

/// c0 + c1 t + c2 t^2 + c3 t^3
inline FormulaCurve cubic(const Vector& c0, const Vector& c1, const Vector& c2, const Vector& c3, double lower,
                          double upper) {
    const auto formula = [=](double t, int order) {
        // The table covers orders 0 to 3, so an evaluation may ask for three derivatives at most.
        const Vector orders[] = {c0 + (c1 + (c2 + c3 * t) * t) * t, c1 + (c2 * 2 + c3 * (3 * t)) * t,
                                 c2 * 2 + c3 * (6 * t), c3 * 6};
        return orders[order];
    };
    return {formula, lower, upper};
}

inline FormulaCurve randomCubic(Random& random) {
    return cubic(random.vector(3), random.vector(2), random.vector(2), random.vector(2), -1, 1);
}

/// Evenly spaced over a bounded curve, both ends included.
inline std::vector<Point> denseSamples(const XoGeImpCurve3d& curve, int steps = 400) {
    // Both bounds must exist, because the parameters are interpolated between them. One step gives
    // just the two ends.
    const XoGeRange range = curve.interval();
    XoGeImpPointOnCurve3d onCurve(&curve);
    std::vector<Point> points;
    for (int step = 0; step <= steps; ++step)
        points.push_back(onCurve.pointAt(std::lerp(range.lower(), range.upper(), double(step) / steps)));
    return points;
}

// Compares all pairs, so the cost is the product of the sizes. The result is infinite if either
// list is empty.
inline double leastDistance(const std::vector<Point>& a, const std::vector<Point>& b) {
    double least = INFINITY;
    for (const Point& p : a)
        for (const Point& q : b)
            least = std::min(least, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    return least;
}

} // namespace kernel_test
