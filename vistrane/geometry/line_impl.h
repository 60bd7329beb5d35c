#pragma once

#include <vistrane/geometry/curves/curve.h>

/// A line, ray or segment: point + t vector. The vector keeps its length, so a segment made from two points reaches
/// the second at t = 1. The constructors and setters put a lower bound at 0 and an upper bound at 1.
class XoGeImpLinearEnt3d final : public XoGeImpCurve3d {
public:
    /// The x axis.
    XoGeImpLinearEnt3d();
    /// A part of the x axis; a ray ends at 0, on whichever side.
    XoGeImpLinearEnt3d(bool boundedBelow, bool boundedAbove);
    XoGeImpLinearEnt3d(const XoGePoint3d& point, const XoGeVector3d& vector, bool boundedBelow, bool boundedAbove);
    XoGeImpLinearEnt3d(const XoGePoint3d& point1, const XoGePoint3d& point2, bool boundedBelow, bool boundedAbove);
    XoGeImpLinearEnt3d(const XoGeImpLinearEnt3d&) = default;
    XoGeImpLinearEnt3d& operator=(const XoGeImpLinearEnt3d& other);

    /// A 2-D entity stays 2-D as long as it stays a line, a ray or a segment.
    XoGeImpLinearEnt3d& set(const XoGePoint3d& point, const XoGeVector3d& vector, bool boundedBelow, bool boundedAbove);
    XoGeImpLinearEnt3d& set(const XoGePoint3d& point1, const XoGePoint3d& point2, bool boundedBelow, bool boundedAbove);

    /// The point at parameter 0.
    const XoGePoint3d& anchorPoint() const { return m_point; }
    /// The derivative by the parameter.
    const XoGeVector3d& vector() const { return m_vector; }
    /// Of unit length.
    XoGeVector3d direction() const { return m_vector.normal(); }
    XoGePoint3d pointAtLower() const { return pointAt(m_interval.lower()); }
    XoGePoint3d pointAtUpper() const { return pointAt(m_interval.upper()); }
    /// The unbounded line with the same parameters.
    XoGeImpLinearEnt3d carrier() const { return {m_point, m_vector, false, false}; }

    /// These two ignore all bounds of the argument.
    bool isOnSameLineAs(const XoGeImpLinearEnt3d& other, const XoGeTolerance& tol) const;
    bool isOnPlane(const XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const;
    /// The single point that both hold: a crossing, or the ends at which two collinear entities touch.
    bool intersectWith(const XoGeImpLinearEnt3d& other, XoGePoint3d& point, const XoGeTolerance& tol) const;
    bool intersectWithPlane(const XoGeImpPlanarEnt& plane, XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// The part of this entity that `other` covers, with this entity's parameters.
    bool collinearOverlap(const XoGeImpLinearEnt3d& other, XoGeImpLinearEnt3d& overlap, const XoGeTolerance& tol) const;
    /// The parameters of the points of this entity that are closest to some point of the block.
    void getParamRange(const XoGeImpBoundBlock3d& block, XoGeRange& range) const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::LinearEnt3d; }
    XoGeImpLinearEnt3d* copyForHandle(const void* owner) const override;
    XoGeImpLinearEnt3d* copy() const override;
    /// Compares the form, the point and the vector, but not the intervals.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    void* createExternalEntity() const override;

    using XoGeImpCurve3d::closestBoundPointAlong;
    using XoGeImpCurve3d::closestBoundPointTo;
    using XoGeImpCurve3d::closestPointTo;

    void flattenTo2d(XoGeHandle* newOwner) override;
    void liftTo3d(XoGeHandle* newOwner) override;
    /// An unbounded side leaves its point untouched.
    void getInterval(XoGeRange& interval, XoGePoint3d& start, XoGePoint3d& end) const override;
    void getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const override;
    void resetInterval() override;
    void setInterval(const XoGeRange& interval, bool notify) override;
    void reverseDirection() override;
    XoGePoint3d closestPointTo(const XoGeImpCurve3d* other, XoGePoint3d& pointOnOther,
                               const XoGeTolerance& tol) const override;
    XoGePoint3d closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    /// Any other kind of curve is asked to answer instead.
    void closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                                const XoGeTolerance& tol) const override;
    bool footOfNormal(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                      const XoGeTolerance& tol) const override;
    /// The image keeps the parameters and the interval.
    XoGeImpEntity3d* project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                             const XoGeTolerance& tol) const override;
    XoGeImpEntity3d* offsetCurve(double distance, const XoGeVector3d& planeNormal, XoGeDoubleArray* rangeStarts,
                                 XoGeDoubleArray* rangeEnds, int jointMode, const XoGeTolerance& tol) const override;
    bool isInRange(double param, const XoGeTolerance& tol) const override;
    bool isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const override;
    /// On the carrier: not clamped to the interval.
    double parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    bool isClosed(const XoGeTolerance&) const override { return false; }
    bool isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const override;
    bool isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const override;
    bool isPeriodic(double&, bool) const override { return false; }
    /// Never negative.
    double length(double fromParam, double toParam, double tol) const override;
    double parameterAtLength(double fromParam, double length, bool forward, double tol) const override;
    bool isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const override;
    bool isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const override;
    /// At or beyond an end both pieces are null.
    void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override;
    XoGePoint3d pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const override;
    XoGePoint3d pointAt(double param) const override { return m_point + m_vector * param; }
    bool area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const override;
    bool unprojectPoint(const XoGeImpPointEnt3d* projected, const XoGeImpPlanarEnt* plane,
                        const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                        const XoGeTolerance& tol) const override;
    /// An unbounded side is taken to end at the parameter +-1e12.
    XoGeImpBoundBlock3d& boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                       bool keepOriented) const override;
    bool selfIntersections(const XoGeRange& range1, const XoGeRange& range2, const XoGeVector3d& projectionDirection,
                           XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                       XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal, double distance,
                                 const XoGeTolerance& tol) const override;
    bool isCoincidentWith(const XoGeImpCurve3d* other, bool& sameDirection, const XoGeTolerance& tol) const override;
    void evaluate(int numDeriv, XoGePointEvalCache& cache, bool reserved) const override;
    bool isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

private:
    double closestParameterTo(const XoGePoint3d& point) const;

    XoGePoint3d m_point;
    XoGeVector3d m_vector = XoGeVector3d::xAxis;
    XoGeRange m_interval;
};

/// The curve as a linear entity, 2-D or 3-D; null when it is of another kind.
inline const XoGeImpLinearEnt3d* asLinearEntity(const XoGeImpCurve3d* curve) {
    return curve->belongsToKind(XoGeEntityType::LinearEnt3d, false) ? static_cast<const XoGeImpLinearEnt3d*>(curve)
                                                                    : nullptr;
}
