#pragma once

#include <vistrane/geometry/curves/curve.h>

#include <numbers>

struct XoGeCurveJet;

/// A circle, an ellipse or an arc of one: center + a cos(x) U + b sin(x) V, where x is the parameter plus a reference
/// angle. The parameter runs counter-clockwise about U x V. "Major" and "minor" only name the first and the second
/// axis: either radius may be the larger.
class XoGeImpEllipArc3d final : public XoGeImpCurve3d {
public:
    static constexpr double fullTurn = 2.0 * std::numbers::pi;

    /// The unit circle in the XY plane.
    XoGeImpEllipArc3d();
    /// The axes must be at right angles and may be of any length. A negative radius turns its axis round. The upper
    /// bound is raised by whole turns to at least the lower.
    XoGeImpEllipArc3d(const XoGePoint3d& center, const XoGeVector3d& majorAxis, const XoGeVector3d& minorAxis,
                      double majorRadius, double minorRadius, double intervalLower = 0.0,
                      double intervalUpper = fullTurn);
    XoGeImpEllipArc3d(const XoGeImpEllipArc3d&) = default;
    XoGeImpEllipArc3d& operator=(const XoGeImpEllipArc3d& other);

    XoGeImpEllipArc3d& set(const XoGePoint3d& center, const XoGeVector3d& majorAxis, const XoGeVector3d& minorAxis,
                           double majorRadius, double minorRadius, double intervalLower = 0.0,
                           double intervalUpper = fullTurn);
    /// Sets the interval by angles from the major axis.
    void setSweepAngles(double startAngle, double endAngle, bool notify);

    const XoGePoint3d& center() const { return m_center; }
    /// The axes and the normal are of unit length.
    const XoGeVector3d& majorAxis() const { return m_majorAxis; }
    const XoGeVector3d& minorAxis() const { return m_minorAxis; }
    XoGeVector3d normal() const { return m_majorAxis.crossProduct(m_minorAxis); }
    double majorRadius() const { return m_majorRadius; }
    double minorRadius() const { return m_minorRadius; }
    /// The angle from the major axis at which parameter 0 lies.
    double refAngle() const { return m_refAngle; }
    XoGePoint3d pointAtLower() const { return pointAt(m_lower); }
    XoGePoint3d pointAtUpper() const { return pointAt(m_upper); }
    /// The plane with the center as its origin and the arc's axes.
    void getPlane(XoGeImpPlanarEnt& plane) const;
    /// Whether this is a circle, by its stored form or by its radii.
    bool hasEqualRadii(const XoGeTolerance& tol) const;
    /// Whether the point lies in the plane and strictly inside the whole ellipse.
    bool enclosesPoint(const XoGePoint3d& point, const XoGeTolerance& tol) const;

    /// The same direction in [-0.1, 2 pi - 0.1).
    static double normalizeAngle(double angle);
    /// Moves a parameter by whole turns into the interval, or else as near to it as can be.
    void wrapToInterval(double& param) const;

    /// These three find at most two points and tell whether they found any; `tangent` says that the carriers only
    /// touch. A plane that is parallel to the arc's gives none, even when it holds the arc.
    bool intersectPlane(const XoGeImpPlanarEnt& plane, int& count, XoGePoint3d& p1, XoGePoint3d& p2, bool& tangent,
                        const XoGeTolerance& tol) const;
    bool intersectLine(const XoGeImpLinearEnt3d& line, int& count, XoGePoint3d& p1, XoGePoint3d& p2, bool& tangent,
                       const XoGeTolerance& tol) const;
    /// Both arcs must be circular.
    bool intersectCircles(const XoGeImpEllipArc3d& other, int& count, XoGePoint3d& p1, XoGePoint3d& p2, bool& tangent,
                          const XoGeTolerance& tol) const;
    void closestPointsToLine(const XoGeImpLinearEnt3d& line, XoGeImpPointOnCurve3d& onThis,
                             XoGeImpPointOnCurve3d& onLine, const XoGeTolerance& tol) const;
    void closestPointsToEllipse(const XoGeImpEllipArc3d& other, XoGeImpPointOnCurve3d& onThis,
                                XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const;
    /// Binds `onCurve` where the matrix maps the ellipse onto `projected`. False for an image without area.
    bool unprojectWithMatrix(const XoGePoint3d& projected, const XoGeMatrix3d& projection,
                             XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::EllipArc3d; }
    XoGeImpEllipArc3d* copyForHandle(const void* owner) const override;
    XoGeImpEllipArc3d* copy() const override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// Exact for every affine matrix, with the image of each parameter's point at that parameter. A circle that is
    /// scaled unevenly takes the form of an ellipse.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    XoGeImpEntity3d& translateBy(const XoGeVector3d& offset) override;
    XoGeImpEntity3d& scaleAbout(double factor, const XoGePoint3d& center) override;
    void* createExternalEntity() const override;

    using XoGeImpCurve3d::closestBoundPointTo;
    using XoGeImpCurve3d::getInterval;
    using XoGeImpCurve3d::isOn;

    void flattenTo2d(XoGeHandle* newOwner) override;
    void liftTo3d(XoGeHandle* newOwner) override;
    /// An extension is one whole turn that ends at the arc's end or, forward only, starts at its start.
    void getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const override;
    void resetInterval() override;
    void setInterval(const XoGeRange& interval, bool notify) override;
    void reverseDirection() override;
    /// A curve that is neither a line nor an arc is asked to answer instead.
    void closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                             const XoGeTolerance& tol) const override;
    /// A circle answers only for a point in its plane.
    bool footOfNormal(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                      const XoGeTolerance& tol) const override;
    /// An arc with the same parameters and its longer radius first; seen edge-on, a segment.
    XoGeImpEntity3d* project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                             const XoGeTolerance& tol) const override;
    /// A circle gives a circle, or its center.
    XoGeImpEntity3d* offsetCurve(double distance, const XoGeVector3d& planeNormal, XoGeDoubleArray* rangeStarts,
                                 XoGeDoubleArray* rangeEnds, int jointMode, const XoGeTolerance& tol) const override;
    /// Parameters count modulo a turn.
    bool isInRange(double param, const XoGeTolerance& tol) const override;
    bool isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const override;
    /// Of the ellipse's point in the direction of `point` from the center; 0 for a point on the axis.
    double parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    bool isClosed(const XoGeTolerance& tol) const override;
    bool isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const override;
    bool isLinear(XoGeImpLinearEnt3d&, const XoGeTolerance&) const override { return false; }
    bool isPeriodic(double& period, bool ignoreBounds) const override;
    /// On a circle it is measured counter-clockwise, modulo a turn.
    double length(double fromParam, double toParam, double tol) const override;
    double parameterAtLength(double fromParam, double length, bool forward, double tol) const override;
    bool isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const override;
    bool isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const override;
    /// At or beyond an end both pieces are null.
    void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override;
    XoGePoint3d pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const override;
    XoGePoint3d pointAt(double param) const override;
    /// False for more than a turn.
    bool area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const override;
    bool unprojectPoint(const XoGeImpPointEnt3d* projected, const XoGeImpPlanarEnt* plane,
                        const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                        const XoGeTolerance& tol) const override;
    /// Exact but for the margin, and always in space.
    XoGeImpBoundBlock3d& boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                       bool keepOriented) const override;
    bool selfIntersections(const XoGeRange& range1, const XoGeRange& range2, const XoGeVector3d& projectionDirection,
                           XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                       XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal, double distance,
                                 const XoGeTolerance& tol) const override;
    bool isCoincidentWith(const XoGeImpCurve3d* other, bool& sameDirection, const XoGeTolerance& tol) const override;
    /// Even steps, at most 1500 of them. An ellipse without any extent leaves the arrays alone.
    void samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d& scratch,
                      XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                      XoGeVector3dArray* secondDerivs) const override;
    void evaluate(int numDeriv, XoGePointEvalCache& cache, bool reserved) const override;
    /// Does not test that the point lies on the ellipse.
    bool isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

private:
    struct Extremes {
        XoGePoint3d lowest;
        XoGePoint3d highest;
    };

    XoGeVector3d majorVector() const { return m_majorAxis * m_majorRadius; }
    XoGeVector3d minorVector() const { return m_minorAxis * m_minorRadius; }
    /// The point and its first three derivatives at a parameter.
    XoGeCurveJet jetAt(double param) const;
    void setBounds(double lower, double upper);
    /// Takes the principal axes of the image under the matrix, and keeps each parameter with its point.
    void mapShape(const XoGeMatrix3d& matrix);
    void putLongerRadiusFirst();
    bool isStoredAsCircle() const;
    bool isInPlane(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    bool isEndPoint(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// The points of the arc that lie furthest back and furthest on in a direction.
    Extremes extremesAlong(const XoGeVector3d& direction) const;
    void setToOrientedBlock(XoGeImpBoundBlock3d& block) const;
    /// The parameters in the interval at which the distance from `point`, as seen along the unit or zero `direction`,
    /// is stationary, and then both bounds.
    XoGeDoubleArray distanceCandidates(const XoGePoint3d& point, const XoGeVector3d& direction) const;

    XoGePoint3d m_center;
    XoGeVector3d m_majorAxis = XoGeVector3d::xAxis;
    XoGeVector3d m_minorAxis = XoGeVector3d::yAxis;
    double m_minorRadius = 1.0;
    double m_majorRadius = 1.0;
    double m_lower = 0.0;
    double m_upper = fullTurn;
    double m_refAngle = 0.0;
};

/// Moves `angle` by whole turns into [lo - tol, hi + tol]. False, with the angle left just below it, when none fits.
bool wrapAngleIntoRange(double lo, double hi, double& angle, double tol);

/// The curve as an arc, 2-D or 3-D; null when it is of another kind.
inline const XoGeImpEllipArc3d* asEllipArc(const XoGeImpCurve3d* curve) {
    return curve->belongsToKind(XoGeEntityType::EllipArc3d, false) ? static_cast<const XoGeImpEllipArc3d*>(curve)
                                                                   : nullptr;
}
