#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/numeric/iteration_limit.h>
#include <vistrane/geometry/sample_data.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

/// The dimension of the samples.
constexpr int flat = 2;
/// Heights and slopes up to this size count as level.
constexpr double level = 1e-7;

/// Counts how often pieces of a curve cross the ray from a point along +x, in half-crossings: 2 for a passage upwards,
/// -2 for one downwards, and half of that for a piece that starts or ends on the ray.
class CrossingCounter {
public:
    CrossingCounter(const XoGeImpCurve3d* curve, const XoGePoint2d& point, double eps)
        : m_onCurve(curve), m_whole(curve->interval()), m_point{point.x, point.y}, m_eps(eps) {}

    /// Nothing when the point cannot be told from the curve.
    std::optional<int> over(double from, double to) {
        XoGeSampleNodeData piece;
        piece.range.set(from, to);
        m_samples.reset(2 * flat);
        sampleCurve(m_onCurve, from, to, flat, m_samples, piece.firstSample, piece.lastSample, piece.midSample);
        return countCrossings(piece, 0);
    }

private:
    std::optional<int> countCrossings(XoGeSampleNodeData piece, int depth) {
        constexpr double regionMargin = 1e-7;
        fitNodeRegion(m_onCurve, flat, m_samples, piece, regionMargin);
        if (!piece.hasRegion)
            return std::nullopt;
        if (!piece.region.contains(m_point, m_eps)) {
            if (!piece.region.meetsAxisRay(m_point, m_eps))
                return 0;
            return sideOf(piece.firstSample, piece.range.lower() == m_whole.lower()) -
                   sideOf(piece.lastSample, piece.range.upper() == m_whole.upper());
        }
        if (depth == nmIterationLimit || !hasWidth(piece.region))
            return std::nullopt;
        const auto first = countCrossings(piece.leftHalf(), depth + 1);
        const auto second = first ? countCrossings(piece.rightHalf(), depth + 1) : std::nullopt;
        return second ? std::optional(*first + *second) : std::nullopt;
    }

    /// 1 below the ray, -1 above it. The two ends of a closed curve may differ by rounding, and must agree.
    int sideOf(int sample, bool atSeam) const {
        const double height = m_samples.valuesAt(sample)[1] - m_point[1];
        if (height == 0.0 || (atSeam && std::abs(height) < level))
            return 0;
        return height < 0.0 ? 1 : -1;
    }

    bool hasWidth(const NmZonotope& region) const {
        const auto isLong = [&](int index) {
            return region.generator(index).dot(region.generator(index)) >= m_eps * m_eps;
        };
        return region.generatorCount() >= 2 && isLong(0) && isLong(1);
    }

    XoGeImpPointOnCurve3d m_onCurve;
    XoGeRange m_whole;
    NmVector m_point;
    double m_eps;
    XoGeSampleList m_samples;
};

constexpr int halvesPerPassage = 2;

bool isOddWinding(int halfCrossings) {
    return halfCrossings % (2 * halvesPerPassage) != 0;
}

/// Whether the inside of a closed curve lies to its left at `t`, judged by what lies farther than `reach` from there.
/// Nothing unless the curve steadily rises or falls in between.
std::optional<bool> isInsideOnLeft(const XoGeImpCurve3d* curve, double t, double reach) {
    constexpr double eps = 1e-12;
    XoGeImpPointOnCurve3d onCurve(curve, t);
    const XoGePoint3d point = onCurve.point3d();
    const double rise = onCurve.deriv(1).y;
    if (std::abs(rise) <= level)
        return std::nullopt;
    if (onCurve.deriv(2).y != 0.0)
        reach = std::min(reach, std::abs(rise / onCurve.deriv(2).y));
    if (onCurve.derivAt(1, t - reach).y / rise <= level || onCurve.derivAt(1, t + reach).y / rise <= level)
        return std::nullopt;

    const XoGeRange whole = curve->interval();
    CrossingCounter counter(curve, {point.x, point.y}, eps);
    const auto before = counter.over(whole.lower(), t - reach);
    const auto after = counter.over(t + reach, whole.upper());
    if (!before || !after)
        return std::nullopt;
    // A point just left of a rising curve has that passage on its ray as well.
    return isOddWinding((rise > 0.0 ? halvesPerPassage : 0) + *before + *after);
}

} // namespace

XoGeImpCurve3d::PointClass XoGeImpCurve3d::classifyPoint(const XoGePoint2d& point, bool& positiveWinding,
                                                         const XoGeTolerance& tol) const {
    const XoGeRange whole = interval();
    if (!whole.hasBothBounds())
        return OnCurve;
    const auto count = CrossingCounter(this, point, tol.equalPoint).over(whole.lower(), whole.upper());
    if (!count)
        return OnCurve;
    if (!isOddWinding(*count))
        return Outside;
    positiveWinding = *count > 0;
    return Inside;
}

bool XoGeImpCurve3d::hasPositiveOrientation() const {
    constexpr int steps = 17;
    // What a probe leaves out must be too short to turn back and cross the ray again.
    constexpr double shareLeftOut = 1e-4;
    constexpr double areaTolerance = 1e-3;
    const XoGeRange whole = interval();
    if (!whole.hasBothBounds())
        return false;
    const double step = (whole.upper() - whole.lower()) / steps;
    for (const int sense : {-1, 1})
        for (int index = 0; index < steps / 2; ++index)
            if (const auto answer = isInsideOnLeft(this, whole.middle() + sense * index * step, step * shareLeftOut))
                return *answer;

    // Every probe may fall on a level stretch, as on a long flat rectangle.
    const XoGePoint3d start = pointAt(whole.lower());
    return sweptArea(whole.lower(), whole.upper(), start, XoGeVector3d::zAxis, areaTolerance).value_or(0.0) > 0.0;
}
