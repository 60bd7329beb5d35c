#pragma once

#include <vistrane/geometry/curves/curve.h>
#include <vistrane/geometry/curves/knot_array.h>

/// The base of the piecewise curves: all that follows from knots and control points alone. Indices are not checked.
class XoGeImpSplineEnt3d : public XoGeImpCurve3d {
public:
    int knotCount() const { return m_knots.length(); }
    double knotValue(int index) const { return m_knots[index]; }
    const XoGeKnotArray& knots() const { return m_knots; }
    int controlPointCount() const { return m_controlPoints.length(); }
    void clearPeriodic();
    /// Forgets that the spline was found not to be linear or planar.
    void invalidateShapeCache();

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    /// Compares the control points and the knots, but not the intervals.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;

    void getInterval(XoGeRange& interval, XoGePoint3d& start, XoGePoint3d& end) const override;
    /// An extension reaches to the end of the knot range.
    void getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const override;
    void resetInterval() override;
    /// Any interval but the knot range ends the periodicity for good.
    void setInterval(const XoGeRange& interval, bool notify) override;
    void reverseDirection() override;
    bool isClosed(const XoGeTolerance& tol) const override;
    /// These two judge by all control points, whatever the interval.
    bool isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const override;
    bool isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const override;
    bool isPeriodic(double& period, bool ignoreBounds) const override;
    /// A position for a vanishing interval; a copy of the spline when it is empty or stands still at a knot.
    bool isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const override;
    bool isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const override;
    XoGeImpBoundBlock3d& boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                       bool keepOriented) const override;
    /// At degree 1 the samples are the two ends and the vertices between them.
    void samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d& scratch,
                      XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                      XoGeVector3dArray* secondDerivs) const override;
    /// The knots.
    void appendCorners(double lower, double upper, XoGeDoubleArray& corners) const override;

    virtual void setIntervalToKnotRange() { resetInterval(); }
    virtual int degree() const = 0;
    virtual int order() const { return degree() + 1; }
    /// How many derivatives are continuous at that knot.
    virtual int smoothnessAtKnot(int index, const XoGeTolerance& tol) const;
    virtual double intervalLower() const { return m_interval.lower(); }
    virtual double intervalUpper() const { return m_interval.upper(); }
    virtual XoGePoint3d pointAtLower() const { return pointAt(intervalLower()); }
    virtual XoGePoint3d pointAtUpper() const { return pointAt(intervalUpper()); }
    /// The parameters for which the knots define the curve; 0 without knots.
    virtual double knotRangeLower() const;
    virtual double knotRangeUpper() const;
    virtual bool hasStraightSpans() const = 0;
    virtual XoGePoint3d controlPointOf(int index) const { return m_controlPoints[index]; }
    virtual XoGeImpSplineEnt3d& replaceControlPoint(int index, const XoGePoint3d& point);
    /// Spaces the knots by the distances between the control points, if the kind can.
    virtual bool useChordLengthParams() = 0;

protected:
    explicit XoGeImpSplineEnt3d(XoGeEntityType type = XoGeEntityType::SplineEnt3d) : XoGeImpCurve3d(type) {}

    XoGeRange knotRange() const { return {knotRangeLower(), knotRangeUpper()}; }
    /// Tells no dependant.
    void transformControlPoints(const XoGeMatrix3d& matrix);
    /// Whether `other` is a spline of the same stored form with the same control points.
    bool hasSameControlPointsAs(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const;

    XoGeKnotArray m_knots;
    XoGePoint3dArray m_controlPoints;
    XoGeRange m_interval{0.0, 0.0};
    bool m_periodic = false;

private:
    /// The order by which the knots are indexed.
    int knotOrder() const { return m_periodic || order() <= 0 ? 1 : order(); }
    XoGeImpBoundBlock3d controlBoxOver(const XoGeRange& range) const;

    /// The largest tolerances at which the fits have failed; negative for none.
    mutable double m_notLinearWithin = -1.0;
    mutable double m_notPlanarWithin = -1.0;
};
