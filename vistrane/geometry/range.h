#pragma once

/// An interval of parameters: the whole line, a ray or a closed range. Every comparison allows the interval's own
/// tolerance. The value of an unbounded side has no meaning.
class XoGeRange {
public:
    static constexpr double defaultTolerance = 1e-12;

    /// The whole line.
    constexpr XoGeRange() = default;
    constexpr explicit XoGeRange(double tolerance) : m_tolerance(tolerance) {}
    constexpr XoGeRange(double lower, double upper, double tolerance = defaultTolerance)
        : m_lower(lower), m_upper(upper), m_tolerance(tolerance), m_boundedBelow(true), m_boundedAbove(true) {}

    constexpr double lower() const { return m_lower; }
    constexpr double upper() const { return m_upper; }
    constexpr double tolerance() const { return m_tolerance; }
    constexpr void bounds(double& lower, double& upper) const {
        lower = m_lower;
        upper = m_upper;
    }
    /// The bound, or `substitute` when that side is open.
    constexpr double lowerOr(double substitute) const { return m_boundedBelow ? m_lower : substitute; }
    constexpr double upperOr(double substitute) const { return m_boundedAbove ? m_upper : substitute; }
    /// This interval with an open side closed at -`far` or +`far`.
    constexpr XoGeRange closedAt(double far) const { return {lowerOr(-far), upperOr(far), m_tolerance}; }
    /// For an interval with both bounds.
    constexpr double middle() const { return (m_lower + m_upper) / 2.0; }
    /// The upper bound if there is one, else the lower, else 0.
    constexpr double bound() const { return upperOr(lowerOr(0.0)); }

    constexpr bool hasLowerBound() const { return m_boundedBelow; }
    constexpr bool hasUpperBound() const { return m_boundedAbove; }
    constexpr bool hasBothBounds() const { return m_boundedBelow && m_boundedAbove; }
    constexpr bool hasNoBounds() const { return !m_boundedBelow && !m_boundedAbove; }
    bool isZeroWidth() const;
    /// 0 when narrower than the tolerance, -1 when a side is open.
    double length() const;

    XoGeRange& set(double lower, double upper);
    XoGeRange& setLower(double value);
    XoGeRange& setUpper(double value);
    /// These two store the value but leave an open side open.
    void setLowerValue(double value) { m_lower = value; }
    void setUpperValue(double value) { m_upper = value; }
    void setTolerance(double tolerance) { m_tolerance = tolerance; }
    XoGeRange& setUnbounded();
    /// Makes this the ray from `value` upwards (`atLower`) or downwards.
    XoGeRange& setHalfBounded(bool atLower, double value);
    /// Moves a bound outwards as far as needed to hold `value`.
    XoGeRange& extendTo(double value);

    /// The value of the interval nearest to `value`.
    double clamp(double value) const;
    bool contains(double value) const;
    bool isAtLowerBound(double value) const;
    bool isAtUpperBound(double value) const;
    /// Both open on that side, or bounded at the same value.
    bool sameLowerSide(const XoGeRange& other) const;
    bool sameUpperSide(const XoGeRange& other) const;
    bool operator==(const XoGeRange& other) const { return sameLowerSide(other) && sameUpperSide(other); }

    /// Wholly below `other`, by more than the tolerance of `other`.
    bool precedes(const XoGeRange& other) const;
    bool follows(const XoGeRange& other) const { return other.precedes(*this); }
    bool isApartFrom(const XoGeRange& other) const { return follows(other) || precedes(other); }
    bool overlaps(const XoGeRange& other) const { return !isApartFrom(other); }
    /// Writes the intersection into `result`, which keeps its tolerance and may be either operand. When the
    /// intersection is empty the answer is false, and the bounds written are crossed.
    bool commonPart(const XoGeRange& other, XoGeRange& result) const;

private:
    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_tolerance = defaultTolerance;
    bool m_boundedBelow = false;
    bool m_boundedAbove = false;
};
