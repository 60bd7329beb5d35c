#pragma once

#include <vistrane/geometry/entity_impl.h>
#include <vistrane/geometry/range.h>

#include <array>
#include <memory>

class XoGeImpCurve3d;
class XoGeImpPointOnCurve3d;
class XoGeImpPointOnSurface;
class XoGeSurfaceEvalCache;

/// The base of every surface: a map from an envelope of parameters (u, v) into space.
/// The forms of `closestPointTo` return the point on this surface; those of `closestBoundPointTo` bind their points.
class XoGeImpSurface : public XoGeImpEntity3d {
public:
    /// The curves along the envelope's sides, running round it: lower v, upper u, upper v, lower u.
    /// An unbounded side has none.
    using Edges = std::array<std::unique_ptr<XoGeImpCurve3d>, 4>;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    /// Compares the stored form, the facing and the envelope; a kind adds its geometry.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

    virtual XoGePoint2d parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    virtual bool isOn(const XoGePoint3d& point, XoGePoint2d& param, const XoGeTolerance& tol) const;
    /// True when there is at least one edge.
    virtual bool getBoundaryCurves(Edges& edges) const = 0;
    /// The nearest point of the edges; the origin when there are none.
    virtual XoGePoint3d closestBoundaryPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    virtual XoGePoint3d closestBoundaryPointTo(const XoGeImpCurve3d* curve, XoGePoint3d& pointOnCurve,
                                               const XoGeTolerance& tol) const;

    virtual XoGePoint3d closestPointTo(const XoGeImpSurface* other, XoGePoint3d& pointOnOther,
                                       const XoGeTolerance& tol) const;
    virtual XoGePoint3d closestPointTo(const XoGeImpCurve3d* curve, XoGePoint3d& pointOnCurve,
                                       const XoGeTolerance& tol) const;
    virtual XoGePoint3d closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// These three do nothing unless a kind overrides them.
    virtual void closestBoundPointTo(const XoGeImpSurface* other, XoGeImpPointOnSurface& onThis,
                                     XoGeImpPointOnSurface& onOther, const XoGeTolerance& tol) const;
    virtual void closestBoundPointTo(const XoGeImpCurve3d* curve, XoGeImpPointOnCurve3d& onCurve,
                                     XoGeImpPointOnSurface& onSurface, const XoGeTolerance& tol) const;
    virtual void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnSurface& onSurface,
                                     const XoGeTolerance& tol) const;
    virtual double distanceTo(const XoGeImpSurface* other, const XoGeTolerance& tol) const;
    virtual double distanceTo(const XoGeImpCurve3d* curve, const XoGeTolerance& tol) const;
    virtual double distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const;

    /// Whether the normal points against du x dv.
    virtual bool isNormalReversed() const { return m_normalReversed; }
    virtual XoGeImpSurface& reverseNormal();

    virtual void getEnvelope(XoGeRange& uRange, XoGeRange& vRange) const = 0;
    /// The envelope that the surface would have without its bounds.
    virtual void getOpenEnvelope(XoGeRange& uRange, XoGeRange& vRange) const = 0;
    virtual void setEnvelope(const XoGeRange& uRange, const XoGeRange& vRange) = 0;
    /// Reserved for further kinds; false for a plane.
    virtual bool predicateA() const = 0;
    virtual bool predicateB() const = 0;

    virtual XoGePoint3d pointAt(double u, double v) const = 0;
    /// Fills the position unless it is valid, the first derivatives when `numDeriv` is 1 or with `withFirstDerivs`,
    /// and the second derivatives when `numDeriv` is 2. Both apply the cache's transform.
    virtual void evaluate(int numDeriv, XoGeSurfaceEvalCache& cache, bool withFirstDerivs) const = 0;
    virtual void evalNormal(XoGeSurfaceEvalCache& cache) const = 0;

    /// Parameters outside the envelope count as inside when clamping them moves the point no more than `tol` allows.
    bool isInsideEnvelope(double u, double v, const XoGeTolerance& tol) const;
    void bindPoint(XoGeImpPointOnSurface& onSurface, const XoGePoint2d& param, const XoGePoint3d& point) const;

protected:
    explicit XoGeImpSurface(bool normalReversed = false)
        : XoGeImpEntity3d(XoGeEntityType::Surface), m_normalReversed(normalReversed) {}

    bool m_normalReversed;
};
