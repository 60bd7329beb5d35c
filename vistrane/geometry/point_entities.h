#pragma once

#include <vistrane/geometry/entity_impl.h>
#include <vistrane/geometry/eval_cache.h>

class XoGeImpCurve3d;
class XoGeImpSurface;

/// An entity that is a single point.
class XoGeImpPointEnt3d : public XoGeImpEntity3d {
public:
    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

    virtual XoGePoint3d point3d() const = 0;

protected:
    using XoGeImpEntity3d::XoGeImpEntity3d;
};

/// A free point; what a degenerate curve becomes.
class XoGeImpPosition3d final : public XoGeImpPointEnt3d {
public:
    explicit XoGeImpPosition3d(const XoGePoint3d& point);
    XoGeImpPosition3d(double x, double y, double z) : XoGeImpPosition3d(XoGePoint3d(x, y, z)) {}

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::Position3d; }
    XoGeImpPosition3d* copyForHandle(const void* owner) const override;
    XoGeImpPosition3d* copy() const override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    XoGePoint3d point3d() const override { return m_point; }

private:
    XoGePoint3d m_point;
};

/// A point bound to a curve at a parameter: the way to evaluate a curve, and the form in which searches answer.
/// It evaluates on demand, remembers the result, and follows the curve's changes. When the curve is destroyed the
/// point is unbound; the position and the derivatives of an unbound point are zero.
class XoGeImpPointOnCurve3d final : public XoGeImpPointEnt3d {
public:
    XoGeImpPointOnCurve3d();
    explicit XoGeImpPointOnCurve3d(const XoGeImpCurve3d* curve, double param = 0.0);
    XoGeImpPointOnCurve3d(const XoGeImpPointOnCurve3d& other);
    XoGeImpPointOnCurve3d& operator=(const XoGeImpPointOnCurve3d& other);
    ~XoGeImpPointOnCurve3d() override;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::PointOnCurve3d; }
    XoGeImpPointOnCurve3d* copyForHandle(const void* owner) const override;
    XoGeImpPointOnCurve3d* copy() const override;
    void onModified(const XoGeAssocLink& link) override;
    void onDeleted(const XoGeAssocLink& link) override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// Transforms all that this point evaluates from now on, and leaves the curve alone.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    XoGePoint3d point3d() const override;

    const XoGeImpCurve3d* curve() const { return m_curve; }
    /// Binding to another curve forgets the transform and keeps the parameter. Null unbinds.
    XoGeImpPointOnCurve3d& setCurve(const XoGeImpCurve3d* curve);

    double parameter() const { return m_cache.parameter(); }
    void setParameter(double param);
    /// For a caller that knows the curve's point there.
    void setParameter(double param, const XoGePoint3d& point);

    /// The derivative of order 1, 2 or 3; zero for any other order.
    XoGeVector3d deriv(int order) const;
    /// These two move the point to `param` first.
    XoGePoint3d pointAt(double param);
    XoGeVector3d derivAt(int order, double param);

    bool isFirstDerivZero(const XoGeTolerance& tol) const { return deriv(1).isNearZero(tol); }
    /// The curvature, and the part of the second derivative at right angles to the first. False where the first is
    /// zero.
    bool curvature(double& value, XoGeVector3d& normalPart) const;

private:
    const XoGeImpCurve3d* m_curve = nullptr;
    mutable XoGePointEvalCache m_cache;
    /// The cache holds values that the curve did not compute with its present record: given ones, or copied ones.
    mutable bool m_hasForeignValues = false;
};

/// A point bound to a surface at a pair of parameters, under the same rules as a point on a curve.
class XoGeImpPointOnSurface final : public XoGeImpPointEnt3d {
public:
    XoGeImpPointOnSurface();
    XoGeImpPointOnSurface(const XoGeImpPointOnSurface& other);
    XoGeImpPointOnSurface& operator=(const XoGeImpPointOnSurface& other);
    ~XoGeImpPointOnSurface() override;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool) const override { return XoGeEntityType::PointOnSurface; }
    XoGeImpPointOnSurface* copyForHandle(const void* owner) const override;
    XoGeImpPointOnSurface* copy() const override;
    void onModified(const XoGeAssocLink& link) override;
    void onDeleted(const XoGeAssocLink& link) override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    XoGePoint3d point3d() const override;

    const XoGeImpSurface* surface() const { return m_surface; }
    XoGeImpPointOnSurface& setSurface(const XoGeImpSurface* surface);

    XoGePoint2d parameter() const { return m_cache.parameter(); }
    void setParameter(const XoGePoint2d& param);
    void setParameterAndPoint(const XoGePoint2d& param, const XoGePoint3d& point);

private:
    const XoGeImpSurface* m_surface = nullptr;
    mutable XoGeSurfaceEvalCache m_cache;
};

/// What the objective functions of searches along a curve work on: a fixed point, and a point that roams the curve.
struct XoGeCurveTargetData {
    XoGePoint3d target;
    XoGeImpPointOnCurve3d onCurve;
};

struct XoGeCurveTargetDirData : XoGeCurveTargetData {
    XoGeVector3d direction;
};
