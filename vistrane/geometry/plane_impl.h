#pragma once

#include <vistrane/geometry/surface_impl.h>

#include <optional>

class XoGeImpLinearEnt3d;

/// The plane origin + u uAxis + v vAxis, optionally bounded in its parameters. The axes need be neither orthogonal
/// nor of unit length. A plane set as `bounded` from its axes is the parallelogram with u and v in [0, 1]; set from
/// three points, it is the parallelogram that they span.
class XoGeImpPlanarEnt final : public XoGeImpSurface {
public:
    /// The XY plane.
    XoGeImpPlanarEnt();
    XoGeImpPlanarEnt(const XoGePoint3d& p1, const XoGePoint3d& origin, const XoGePoint3d& p3, bool bounded);
    XoGeImpPlanarEnt(const XoGePoint3d& origin, const XoGeVector3d& uAxis, const XoGeVector3d& vAxis, bool bounded);
    XoGeImpPlanarEnt(const XoGePoint3d& origin, const XoGeVector3d& normal);
    XoGeImpPlanarEnt(double a, double b, double c, double d);
    XoGeImpPlanarEnt(const XoGeImpPlanarEnt&) = default;
    XoGeImpPlanarEnt& operator=(const XoGeImpPlanarEnt& other);

    /// The normal becomes (p1 - origin) x (p3 - origin), also for a reversed plane. Bounded, the plane is the
    /// parallelogram origin, p1, p1 + p3 - origin, p3.
    XoGeImpPlanarEnt& set(const XoGePoint3d& p1, const XoGePoint3d& origin, const XoGePoint3d& p3, bool bounded);
    XoGeImpPlanarEnt& set(const XoGePoint3d& origin, const XoGeVector3d& uAxis, const XoGeVector3d& vAxis,
                          bool bounded);
    XoGeImpPlanarEnt& set(const XoGePoint3d& origin, const XoGeVector3d& normal);
    XoGeImpPlanarEnt& set(double a, double b, double c, double d);
    XoGeImpPlanarEnt& setUnbounded();

    /// Of unit length.
    const XoGeVector3d& normal() const { return m_normal; }
    const XoGePoint3d& anchorPoint() const { return m_origin; }
    void axesAndOrigin(XoGePoint3d& origin, XoGeVector3d& uAxis, XoGeVector3d& vAxis) const;
    void orthonormalFrame(XoGePoint3d& origin, XoGeVector3d& xAxis, XoGeVector3d& yAxis) const;
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    /// Whether any side of the envelope is bounded.
    bool isBounded() const { return !m_uRange.hasNoBounds() || !m_vRange.hasNoBounds(); }

    /// These four ignore the bounds.
    bool carries(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    double signedDistanceTo(const XoGePoint3d& point) const { return (point - m_origin).dotProduct(m_normal); }
    XoGePoint3d footOf(const XoGePoint3d& point) const { return point - m_normal * signedDistanceTo(point); }
    /// The point moved along `direction` onto the plane; unmoved when the direction is parallel to the plane.
    XoGePoint3d projectAlong(const XoGePoint3d& point, const XoGeVector3d& direction) const;
    /// The matrix that does the same to every point.
    XoGeMatrix3d projectionAlong(const XoGeVector3d& direction) const;

    bool isAlignedWith(const XoGeImpPlanarEnt& other, const XoGeTolerance& tol) const;
    bool isAlignedWithLine(const XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const;
    /// Ignores bounds and facing.
    bool isSamePlaneAs(const XoGeImpPlanarEnt& other, const XoGeTolerance& tol) const;
    /// Whether a point of the unbounded plane lies within the bounds.
    bool isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const;

    /// False when the line is parallel, or the crossing lies outside the bounds of either.
    bool intersectWithLine(const XoGeImpLinearEnt3d& line, XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// The common line, ray or segment. False for parallel planes, and when the planes meet in one point or none.
    bool intersectWith(const XoGeImpPlanarEnt& other, XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const;
    /// The part of the common line that lies within the bounds of the first plane.
    static bool intersectBounded(const XoGeImpPlanarEnt& bounded, const XoGeImpPlanarEnt& unbounded,
                                 XoGeImpLinearEnt3d& line, const XoGeTolerance& tol);

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::PlanarEnt; }
    XoGeImpPlanarEnt* copyForHandle(const void* owner) const override;
    XoGeImpPlanarEnt* copy() const override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// A mirroring matrix reverses the normal, so that points keep their side.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    void* createExternalEntity() const override;

    using XoGeImpSurface::isOn;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

    XoGePoint2d parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    bool getBoundaryCurves(Edges& edges) const override;
    XoGePoint3d closestPointTo(const XoGeImpSurface* other, XoGePoint3d& pointOnOther,
                               const XoGeTolerance& tol) const override;
    XoGePoint3d closestPointTo(const XoGeImpCurve3d* curve, XoGePoint3d& pointOnCurve,
                               const XoGeTolerance& tol) const override;
    XoGePoint3d closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGeImpSurface* other, XoGeImpPointOnSurface& onThis, XoGeImpPointOnSurface& onOther,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGeImpCurve3d* curve, XoGeImpPointOnCurve3d& onCurve,
                             XoGeImpPointOnSurface& onSurface, const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnSurface& onSurface,
                             const XoGeTolerance& tol) const override;
    using XoGeImpSurface::distanceTo;
    double distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    XoGeImpSurface& reverseNormal() override;
    void getEnvelope(XoGeRange& uRange, XoGeRange& vRange) const override;
    void getOpenEnvelope(XoGeRange& uRange, XoGeRange& vRange) const override;
    void setEnvelope(const XoGeRange& uRange, const XoGeRange& vRange) override;
    bool predicateA() const override { return false; }
    bool predicateB() const override { return false; }
    XoGePoint3d pointAt(double u, double v) const override { return m_origin + m_uAxis * u + m_vAxis * v; }
    void evaluate(int numDeriv, XoGeSurfaceEvalCache& cache, bool withFirstDerivs) const override;
    void evalNormal(XoGeSurfaceEvalCache& cache) const override;

private:
    /// Bounded, u runs over [0, 1] and v over `boundedV`.
    XoGeImpPlanarEnt& setFrame(const XoGePoint3d& origin, const XoGeVector3d& uAxis, const XoGeVector3d& vAxis,
                               bool bounded, const XoGeRange& boundedV);
    void updateNormal();

    XoGePoint3d m_origin;
    /// Follows from the axes and the reversed flag; kept for the point queries.
    XoGeVector3d m_normal = XoGeVector3d::zAxis;
    /// The d that the plane was made from, until it changes. The origin alone gives it back only to a rounding error.
    std::optional<double> m_givenConstant;
    XoGeVector3d m_uAxis = XoGeVector3d::xAxis;
    XoGeVector3d m_vAxis = XoGeVector3d::yAxis;
    XoGeRange m_uRange;
    XoGeRange m_vRange;
};
