#pragma once

#include <vistrane/geometry/curves/curve.h>
#include <vistrane/geometry/matrix.h>

/// How an offset curve derives from another curve C: its point at t is `transform` (C(u) + distance normal x T(u)),
/// where T is the unit tangent of C and u is `paramOnCurve(t)`.
struct XoGeOffsetRule {
    const XoGeImpCurve3d* curve = nullptr;
    double distance = 0.0;
    /// Of unit length, or zero.
    XoGeVector3d normal;
    XoGeMatrix3d transform;
    bool sameDirection = true;
    /// The parameter on `curve` of the offset's parameter 0.
    double paramOrigin = 0.0;

    bool movesSideways() const { return distance != 0.0 && !normal.isNearZero(); }
    bool isTransformed() const { return transform != XoGeMatrix3d::identity; }
    double paramOnCurve(double param) const { return sameDirection ? paramOrigin + param : paramOrigin - param; }
    double paramOnOffset(double param) const { return sameDirection ? param - paramOrigin : paramOrigin - param; }
    XoGeRange rangeOnCurve(const XoGeRange& range) const;
    XoGeRange rangeOnOffset(const XoGeRange& range) const;

    /// Offsets the result once more. Normal, distance and side are meant as seen on the result, that is, after the
    /// transform and in the offset's own direction.
    void addOffset(const XoGeVector3d& planeNormal, double extraDistance);
    /// Turns `normal` to the side of a normal as seen on the result, without changing the curve.
    void faceTowards(const XoGeVector3d& planeNormal);
};

/// The exact offset of a curve in a plane. It keeps no geometry of its own and follows the changes of its base, which
/// must outlive it unless the base has been released to its links. At distance 0 it is a trimmed view of the base.
class XoGeImpOffsetCurve3d final : public XoGeImpCurve3d {
public:
    /// Lies towards normal x tangent, and has the parameters and the interval of `base`. Unless `noFlatten`, an offset
    /// of an offset takes the innermost curve for its base.
    XoGeImpOffsetCurve3d(const XoGeImpCurve3d* base, const XoGeVector3d& normal, double distance, bool noFlatten);
    /// Shares the base.
    XoGeImpOffsetCurve3d(const XoGeImpOffsetCurve3d& other);
    XoGeImpOffsetCurve3d& operator=(const XoGeImpOffsetCurve3d&) = delete;

    const XoGeImpCurve3d* baseCurve() const { return m_rule.curve; }
    /// This curve as one offset of the innermost curve that is no offset itself.
    XoGeOffsetRule flattenChain() const;
    /// The ranges, in ascending order, in which the distance exceeds the radius of curvature so that the offset runs
    /// backwards. Their ends are sought in that many pieces of the interval.
    void getInvertedRanges(XoGeDoubleArray& starts, XoGeDoubleArray& ends, int pieces) const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::OffsetCurve3d; }
    XoGeImpOffsetCurve3d* copyForHandle(const void* owner) const override;
    XoGeImpOffsetCurve3d* copy() const override;
    void onModified(const XoGeAssocLink& link) override;
    /// Does not compare the intervals.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// Leaves the base alone.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    void* createExternalEntity() const override;

    using XoGeImpCurve3d::closestBoundPointTo;
    using XoGeImpCurve3d::getInterval;

    void getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const override;
    void resetInterval() override;
    void setInterval(const XoGeRange& interval, bool notify) override;
    /// Mirrors the parameters within the interval of the base, or about 0 when that is unbounded.
    void reverseDirection() override;
    /// Both forms search from corner to corner.
    void closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                             const XoGeTolerance& tol) const override;
    XoGeImpEntity3d* offsetCurve(double distance, const XoGeVector3d& planeNormal, XoGeDoubleArray* rangeStarts,
                                 XoGeDoubleArray* rangeEnds, int jointMode, const XoGeTolerance& tol) const override;
    /// The answer of the innermost curve.
    XoGeImpCurve3d* offsetBaseCurve() const override;
    double parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    bool isClosed(const XoGeTolerance& tol) const override;
    bool isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const override;
    bool isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const override;
    bool isPeriodic(double& period, bool ignoreBounds) const override;
    double length(double fromParam, double toParam, double tol) const override;
    double parameterAtLength(double fromParam, double length, bool forward, double tol) const override;
    /// Only the offset of a circle is ever found degenerate.
    bool isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const override;
    bool isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const override;
    /// Outside the interval both pieces are null.
    void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override;
    /// The offsets of the innermost curve's pieces.
    bool breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew, const XoGeRange* range) const override;
    bool intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                       XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal, double distance,
                                 const XoGeTolerance& tol) const override;
    /// The third derivative is that of the innermost curve.
    void evaluate(int numDeriv, XoGePointEvalCache& cache, bool reserved) const override;
    void appendCorners(double lower, double upper, XoGeDoubleArray& corners) const override;

private:
    XoGeOffsetRule m_rule;
    XoGeRange m_interval;
};

/// The curve as an offset curve, 2-D or 3-D; null when it is of another kind.
inline const XoGeImpOffsetCurve3d* asOffsetCurve(const XoGeImpCurve3d* curve) {
    return curve->belongsToKind(XoGeEntityType::OffsetCurve3d, false) ? static_cast<const XoGeImpOffsetCurve3d*>(curve)
                                                                      : nullptr;
}
