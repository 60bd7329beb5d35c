// The offset curve's definition and evaluation.

#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/offset_curve.h>
#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/numeric/function.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lives in the evaluation cache, so later calls with the same cache reuse the flattened rule and
// the point on its root.
struct XoGeOffsetCurve3dEvalData : XoGeEvaluatorDataCurve {
    explicit XoGeOffsetCurve3dEvalData(const XoGeOffsetRule& flattened) : rule(flattened), onRoot(flattened.curve) {}

    XoGeOffsetRule rule;
    XoGeImpPointOnCurve3d onRoot;
};

/// Adds `lever` x T, with T the unit tangent, to the point and the first two derivatives. Each order needs the next of
/// the curve.
void moveSideways(XoGeCurveJet& jet, const XoGeVector3d& lever) {
    const double speed = jet.derivatives[0].length();
    if (speed == 0.0) {
        // At a cusp the curve leaves along its second derivative.
        jet.point += lever.crossProduct(jet.derivatives[1].normal());
        return;
    }
    const XoGeVector3d tangent = jet.derivatives[0] / speed;
    const XoGeVector3d second = jet.derivatives[1] / speed;
    const XoGeVector3d third = jet.derivatives[2] / speed;
    // With s for the speed, this is s'/s, and the next value is its derivative. They give T' and
    // T'' when C'/s is differentiated once and twice.
    const double speedGrowth = tangent.dotProduct(second);
    const double speedGrowthSlope =
        tangent.dotProduct(third) + second.squaredLength() - 2.0 * speedGrowth * speedGrowth;
    const XoGeVector3d tangentSlope = second - tangent * speedGrowth;
    const XoGeVector3d tangentBend = third - (second + tangentSlope) * speedGrowth - tangent * speedGrowthSlope;

    jet.point += lever.crossProduct(tangent);
    jet.derivatives[0] += lever.crossProduct(tangentSlope);
    jet.derivatives[1] += lever.crossProduct(tangentBend);
}

/// The offset runs backwards where `advance` is negative, and has a cusp where that changes its sign.
struct XoGeOffsetCuspContext {
    XoGeVector3d lever;
    XoGeImpPointOnCurve3d onRoot;

    static double advance(void* self, double param) {
        auto& [lever, onRoot] = *static_cast<XoGeOffsetCuspContext*>(self);
        const auto [first, second, third] = XoGeCurveJet::of(onRoot, param, 2).derivatives;
        // The offset's velocity along T times the squared speed, which has the same sign and needs
        // no division. For a circle of radius 2 run by its angle and offset 3 towards its centre
        // it is 4 x (2 - 3) = -4.
        return lever.crossProduct(second).dotProduct(first) + first.length() * first.squaredLength();
    }

    static double advanceSlope(void* self, double param) {
        auto& [lever, onRoot] = *static_cast<XoGeOffsetCuspContext*>(self);
        const auto [first, second, third] = XoGeCurveJet::of(onRoot, param, 3).derivatives;
        // The product (lever x second) . second is zero and so left out.
        return lever.crossProduct(third).dotProduct(first) + 3.0 * first.length() * first.dotProduct(second);
    }
};

/// A generous bound on the function's values over the range, from which their rounding error follows.
double valueScale(const NmFunc& function, const XoGeRange& range) {
    constexpr int probeGaps = 5;
    constexpr double safetyFactor = 1000.0;
    double largest = 0.0;
    // Six probes, both ends included, so the range must be bounded. The factor leaves room for
    // larger values between them.
    for (int k = 0; k <= probeGaps; ++k) {
        const double param = std::lerp(range.lower(), range.upper(), double(k) / probeGaps);
        largest = std::max(largest, std::abs(function.evaluate(param)));
    }
    return safetyFactor * largest;
}

XoGeOffsetRule flattenedRuleOf(const XoGeImpCurve3d* curve) {
    if (const auto* offset = asOffsetCurve(curve))
        return offset->flattenChain();
    XoGeOffsetRule rule;
    rule.curve = curve;
    return rule;
}

} // namespace

XoGeImpOffsetCurve3d::XoGeImpOffsetCurve3d(const XoGeImpCurve3d* base, const XoGeVector3d& normal, double distance,
                                           bool noFlatten)
    : XoGeImpCurve3d(XoGeEntityType::OffsetCurve3d), m_interval(base->interval()) {
    m_rule.curve = base;
    if (!noFlatten)
        m_rule = flattenedRuleOf(base);
    m_rule.addOffset(normal, distance);
    m_rule.faceTowards(normal);
    // Linked only now, because flattening may have replaced the base. Such an offset follows the
    // innermost curve, not the `base` it was given.
    link(baseCurve(), XoGeAssoc::exactOffsetCurve);
}

XoGeImpOffsetCurve3d::XoGeImpOffsetCurve3d(const XoGeImpOffsetCurve3d& other)
    : XoGeImpCurve3d(other), m_rule(other.m_rule), m_interval(other.m_interval) {
    link(baseCurve(), XoGeAssoc::exactOffsetCurve);
}

XoGeOffsetRule XoGeImpOffsetCurve3d::flattenChain() const {
    const XoGeImpOffsetCurve3d* inner = asOffsetCurve(baseCurve());
    if (!inner)
        return m_rule;
    XoGeOffsetRule rule = inner->flattenChain();
    // The inner rule must still have its own transform and direction here, since this normal and
    // distance are meant as seen on the inner curve.
    rule.addOffset(m_rule.normal, m_rule.distance);
    rule.transform.multiplyFromLeft(m_rule.transform);
    // Uses the inner direction, so it precedes the next line. With inner u = 10 - s and outer s =
    // 2 - t, the origin becomes 8 and the direction forward: u = 8 + t.
    rule.paramOrigin = rule.paramOnCurve(m_rule.paramOrigin);
    rule.sameDirection = rule.sameDirection == m_rule.sameDirection;
    return rule;
}

bool XoGeImpOffsetCurve3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::OffsetCurve3d) ||
           XoGeImpCurve3d::belongsToKind(kind, useStoredCode);
}

XoGeImpOffsetCurve3d* XoGeImpOffsetCurve3d::copyForHandle(const void* owner) const {
    return XoGeMake<XoGeImpOffsetCurve3d>(owner, *this).release();
}

XoGeImpOffsetCurve3d* XoGeImpOffsetCurve3d::copy() const {
    return new XoGeImpOffsetCurve3d(*this);
}

void* XoGeImpOffsetCurve3d::createExternalEntity() const {
    return createExternalCurve(*this);
}

void XoGeImpOffsetCurve3d::onModified(const XoGeAssocLink& link) {
    if (link.is(XoGeAssoc::exactOffsetCurve))
        notifyModified();
}

bool XoGeImpOffsetCurve3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    if (other->type(true) != storedType())
        return false;
    const XoGeOffsetRule mine = flattenChain();
    // The cast holds because the stored types agree. Comparing flattened rules lets a chain equal
    // the same offset taken directly from the root.
    const XoGeOffsetRule theirs = static_cast<const XoGeImpOffsetCurve3d*>(other)->flattenChain();
    const bool sameNormal =
        mine.normal.dotProduct(theirs.normal) > 0.0 || (mine.normal.isNearZero() && theirs.normal.isNearZero());
    return sameNormal && std::abs(mine.distance - theirs.distance) < tol.equalPoint &&
           mine.sameDirection == theirs.sameDirection && mine.transform.isEqualTo(theirs.transform, tol) &&
           mine.curve->isEqualTo(theirs.curve, tol);
}

XoGeImpEntity3d& XoGeImpOffsetCurve3d::transformBy(const XoGeMatrix3d& matrix) {
    // Acts after the offset, so scaling by 2 also doubles the distance seen, while `distance`
    // stays as it was.
    m_rule.transform.multiplyFromLeft(matrix);
    notifyTransformed(matrix);
    return *this;
}

void XoGeImpOffsetCurve3d::getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const {
    interval = m_interval;
    if (!extendBackward && !extendForward)
        return;

    const XoGeOffsetRule rule = flattenChain();
    XoGeRange onRoot;
    // Backward on a reversed offset is forward on the root. With u = 10 - t and a root extended to
    // [0, 20], the offset covers [-10, 10], and its lower end comes from the root's upper.
    rule.curve->getInterval(onRoot, rule.sameDirection ? extendBackward : extendForward,
                            rule.sameDirection ? extendForward : extendBackward);
    const XoGeRange extended = rule.rangeOnOffset(onRoot);
    const XoGeRange& lowerSide = extendBackward ? extended : m_interval;
    const XoGeRange& upperSide = extendForward ? extended : m_interval;
    interval.setUnbounded();
    if (lowerSide.hasLowerBound())
        interval.setLower(lowerSide.lower());
    if (upperSide.hasUpperBound())
        interval.setUpper(upperSide.upper());
}

void XoGeImpOffsetCurve3d::resetInterval() {
    // The base is shared and const, so a temporary copy is reset to learn the range.
    const XoGeOwned<XoGeImpCurve3d> base(baseCurve()->copyForHandle(this));
    base->resetInterval();
    setInterval(m_rule.rangeOnOffset(base->interval()), true);
}

void XoGeImpOffsetCurve3d::setInterval(const XoGeRange& interval, bool notify) {
    m_interval = interval;
    if (notify)
        notifyBoundsChanged();
}

void XoGeImpOffsetCurve3d::reverseDirection() {
    // The mirror is remembered, so that a later change of the base's interval does not move this curve.
    const XoGeRange onBase = baseCurve()->interval();
    const double baseSum = onBase.hasBothBounds() ? onBase.lower() + onBase.upper() : 0.0;
    // A base on [0, 10] with this curve trimmed to [2, 5] and origin 0 gives [5, 8] and origin 10.
    // A second reversal mirrors about that origin and restores [2, 5] and 0, even if the base has
    // changed its interval since.
    const double sum = m_rule.sameDirection ? baseSum : m_rule.paramOrigin;
    m_interval = mirroredRange(m_interval, sum);
    // Must see the old direction, so the flag is flipped after it.
    m_rule.paramOrigin = m_rule.paramOnCurve(sum);
    m_rule.sameDirection = !m_rule.sameDirection;
    notifyModified();
}

void XoGeImpOffsetCurve3d::splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const {
    splitByInterval(*this, param, piece1, piece2);
}

void XoGeImpOffsetCurve3d::evaluate(int numDeriv, XoGePointEvalCache& cache, bool) const {
    auto* data = cache.scratch<XoGeOffsetCurve3dEvalData>();
    if (!data)
        data = &cache.makeScratch<XoGeOffsetCurve3dEvalData>(this, flattenChain());
    const XoGeOffsetRule& rule = data->rule;

    // Offsetting costs one order, and a cusp needs the second derivative even for the point alone:
    // 0 or 1 derivatives ask the root for 2, and 2 ask for 3.
    const int rootOrders = rule.movesSideways() ? std::max(numDeriv + 1, 2) : numDeriv;
    XoGeCurveJet jet = XoGeCurveJet::of(data->onRoot, rule.paramOnCurve(cache.parameter()), rootOrders);
    if (rule.movesSideways())
        moveSideways(jet, rule.normal * rule.distance);
    jet.transformBy(rule.transform);
    // On a reversed offset du/dt is -1, which flips the odd derivatives.
    jet.rescale(rule.sameDirection ? 1.0 : -1.0);
    jet.writeTo(numDeriv, cache);
}

void XoGeImpOffsetCurve3d::appendCorners(double lower, double upper, XoGeDoubleArray& corners) const {
    const XoGeDoubleArray stops = baseCurve()->stopsBetween(m_rule.paramOnCurve(lower), m_rule.paramOnCurve(upper));
    for (int i = 1; i + 1 < stops.length(); ++i)
        corners.append(m_rule.paramOnOffset(stops[i]));
}

void XoGeImpOffsetCurve3d::getInvertedRanges(XoGeDoubleArray& starts, XoGeDoubleArray& ends, int pieces) const {
    constexpr double closestCusps = 1e-6;
    starts.clear();
    ends.clear();
    if (!m_interval.hasBothBounds())
        return;

    const XoGeOffsetRule rule = flattenChain();
    const XoGeRange onRoot = rule.rangeOnCurve(m_interval);
    XoGeOffsetCuspContext context{rule.normal * rule.distance, XoGeImpPointOnCurve3d(rule.curve)};
    const NmFuncC1 advance(&context, XoGeOffsetCuspContext::advance, XoGeOffsetCuspContext::advanceSlope,
                           onRoot.lower(), onRoot.upper());
    const double scale = valueScale(advance, onRoot);
    NmVector cusps;
    // The roots are parameters on the root curve. A reversed rule maps ascending ones to
    // descending, hence the sort below.
    advance.findAllRoots(pieces, cusps, scale);
    for (double& cusp : cusps)
        cusp = rule.paramOnOffset(cusp);
    std::ranges::sort(cusps);

    double from = m_interval.lower();
    // Decides a whole stretch by the sign at its middle, as the sign can change only at a cusp.
    // Cusps at 3 and 7 in [0, 10] with a negative middle give the one range [3, 7].
    const auto judgeUpTo = [&](double to) {
        const double middle = rule.paramOnCurve((from + to) / 2.0);
        // Values within rounding of zero do not count: a circle offset inwards by exactly its
        // radius has advance 0 throughout and yields no range.
        if (advance.evaluate(middle) < -scale * std::numeric_limits<double>::epsilon()) {
            // Where the function just touches zero, both sides are inverted and become one range.
            // The exact comparison works since `from` is a copy of the `to` stored before.
            if (!ends.isEmpty() && ends.last() == from) {
                ends.last() = to;
            } else {
                starts.append(from);
                ends.append(to);
            }
        }
        from = to;
    };
    // Near-double roots and roots at the ends would make slivers. A skipped cusp leaves `from` in
    // place, so the next one is measured from the last accepted.
    for (double cusp : cusps)
        if (cusp - from > closestCusps && m_interval.upper() - cusp > closestCusps)
            judgeUpTo(cusp);
    judgeUpTo(m_interval.upper());
}
