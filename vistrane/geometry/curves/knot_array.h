#pragma once

#include <vistrane/geometry/array.h>
#include <vistrane/geometry/range.h>

/// Receives the span that a search among knots finds. It is unbounded until then.
class XoGeIntervalHandle {
public:
    explicit XoGeIntervalHandle(double tolerance = XoGeRange::defaultTolerance) : m_interval(tolerance) {}

    const XoGeRange& interval() const { return m_interval; }
    /// These two keep the tolerance.
    void set(double lower, double upper) { m_interval.set(lower, upper); }
    void release() { m_interval.setUnbounded(); }

private:
    XoGeRange m_interval;
};

/// The non-decreasing parameters at which the spans of a spline meet. Values closer than the tolerance are one knot.
class XoGeKnotArray : public XoGeDoubleArray {
public:
    static constexpr double defaultTolerance = 1e-9;

    explicit XoGeKnotArray(double tolerance = defaultTolerance) : m_tolerance(tolerance) {}

    double tolerance() const { return m_tolerance; }
    void setTolerance(double tolerance) { m_tolerance = tolerance; }
    /// Keeps the tolerance.
    void setValues(const XoGeDoubleArray& values) { XoGeDoubleArray::operator=(values); }

    /// Within this array's tolerance.
    bool isEqualTo(const XoGeKnotArray& other) const;
    /// The multiplicity of the knot at `index`.
    int repeatCountAt(int index) const { return repeatCountAt(index, m_tolerance); }
    int repeatCountAt(int index, double tolerance) const;
    void distinctValues(XoGeDoubleArray& values) const;
    /// The index i of the span [knot i, knot i + 1) of a spline of that order that holds `param`; the first or the last
    /// span for a parameter outside. Needs two knots.
    int locateSpan(int order, double param, XoGeIntervalHandle& span) const;
    /// Mirrors the knots within their range.
    void reverse();

private:
    double m_tolerance;
};
