/*
 * Implements an interval of parameters in which a flag per side says whether the stored value
 * counts as a bound. Setters store a value and raise its flag, and the queries consult the flags
 * before they rely on the values. Comparisons allow a tolerance, while extending and clamping use
 * the bounds exactly.
 */
#include <vistrane/geometry/range.h>

#include <algorithm>
#include <cmath>

bool XoGeRange::isZeroWidth() const {
    return hasBothBounds() && std::abs(m_upper - m_lower) < m_tolerance;
}

double XoGeRange::length() const {
    if (!hasBothBounds())
        return -1.0;
    return isZeroWidth() ? 0.0 : m_upper - m_lower;
}

XoGeRange& XoGeRange::set(double lower, double upper) {
    return setLower(lower).setUpper(upper);
}

XoGeRange& XoGeRange::setLower(double value) {
    m_lower = value;
    m_boundedBelow = true;
    return *this;
}

XoGeRange& XoGeRange::setUpper(double value) {
    m_upper = value;
    m_boundedAbove = true;
    return *this;
}

XoGeRange& XoGeRange::setUnbounded() {
    m_boundedBelow = m_boundedAbove = false;
    return *this;
}

// Both flags drop before one is raised, or an old bound on the other side would survive and leave
// a closed range.
XoGeRange& XoGeRange::setHalfBounded(bool atLower, double value) {
    m_upper = value;
    setUnbounded();
    return atLower ? setLower(value) : setUpper(value);
}

XoGeRange& XoGeRange::extendTo(double value) {
    if (m_boundedBelow)
        m_lower = std::min(m_lower, value);
    if (m_boundedAbove)
        m_upper = std::max(m_upper, value);
    return *this;
}

double XoGeRange::clamp(double value) const {
    if (m_boundedBelow && value < m_lower)
        return m_lower;
    return m_boundedAbove && value > m_upper ? m_upper : value;
}

// With tolerance 0.1, [0, 1] contains 1.05, yet clamp() still moves that value to 1.
bool XoGeRange::contains(double value) const {
    const bool below = m_boundedBelow && value < m_lower - m_tolerance;
    const bool above = m_boundedAbove && value > m_upper + m_tolerance;
    return !below && !above;
}

bool XoGeRange::isAtLowerBound(double value) const {
    return m_boundedBelow && std::abs(m_lower - value) <= m_tolerance;
}

bool XoGeRange::isAtUpperBound(double value) const {
    return m_boundedAbove && std::abs(m_upper - value) <= m_tolerance;
}

bool XoGeRange::sameLowerSide(const XoGeRange& other) const {
    return other.m_boundedBelow ? isAtLowerBound(other.m_lower) : !m_boundedBelow;
}

bool XoGeRange::sameUpperSide(const XoGeRange& other) const {
    return other.m_boundedAbove ? isAtUpperBound(other.m_upper) : !m_boundedAbove;
}

// Intervals that touch do not precede each other: for [0, 1] and [1, 2], 1 - 1e-12 > 1 is false.
bool XoGeRange::precedes(const XoGeRange& other) const {
    return m_boundedAbove && other.m_boundedBelow && other.m_lower - other.m_tolerance > m_upper;
}

bool XoGeRange::commonPart(const XoGeRange& other, XoGeRange& result) const {
    XoGeRange common = *this;
    // An open side takes the other's bound as substitute, so its meaningless stored value stays
    // out of the max: [0, 5] and the ray from 3 upwards give [3, 5].
    if (other.m_boundedBelow)
        common.setLower(std::max(lowerOr(other.m_lower), other.m_lower));
    if (other.m_boundedAbove)
        common.setUpper(std::min(upperOr(other.m_upper), other.m_upper));
    const bool nonEmpty = !common.hasBothBounds() || common.m_upper + m_tolerance >= common.m_lower;
    // The assignment below would overwrite the tolerance of `result`, so it is taken over first.
    common.m_tolerance = result.m_tolerance;
    result = common;
    return nonEmpty;
}
