#pragma once

#include <vistrane/geometry/curves/curve.h>
#include <vistrane/geometry/curves/intersection_results.h>

/// The intersections of two curves within two ranges, or of one curve with itself. They are computed by the first
/// reader, and again after a curve has changed. When a curve is destroyed, both are forgotten and nothing is reported.
/// The computation narrows the curves' intervals for a while.
class XoGeImpCurveCurveInt3d final : public XoGeImpEntity3d {
public:
    XoGeImpCurveCurveInt3d();
    XoGeImpCurveCurveInt3d(const XoGeImpCurveCurveInt3d& other);
    XoGeImpCurveCurveInt3d& operator=(const XoGeImpCurveCurveInt3d& other);
    ~XoGeImpCurveCurveInt3d() override;

    /// Over the curves' present intervals.
    void set(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeVector3d& direction,
             const XoGeTolerance& tol);
    void set(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeRange& range1,
             const XoGeRange& range2, const XoGeVector3d& direction, const XoGeTolerance& tol);
    /// Keeps the ranges and the tolerance.
    void setCurves(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2, const XoGeVector3d& direction);
    /// The side from which crossings are classified. The zero vector asks for the normal of the curves' common plane.
    void setDirection(const XoGeVector3d& direction);
    /// Zero for curves that share no plane, unless one was set.
    void commonDirection(XoGeVector3d& direction);

    int numIntersections() const { return results().numIntersections(); }
    int numOverlaps() const { return results().numOverlaps(); }
    XoGePoint3d pointAt(int index) const { return results().pointAt(index); }
    void getParams(int index, double& param1, double& param2) const { results().getParams(index, param1, param2); }
    const XoGeIntersectionResults& results() const;
    void getIntersections(XoGePoint3dArray& points, XoGeDoubleArray& params1, XoGeDoubleArray& params2,
                          XoGeIntArray& kinds1, XoGeIntArray& kinds2, XoGeDoubleArray& thirds) const;
    /// Replaces the results until the next change. The arrays are of one length.
    void setIntersections(const XoGePoint3dArray& points, const XoGeDoubleArray& params1,
                          const XoGeDoubleArray& params2, const XoGeIntArray& kinds1, const XoGeIntArray& kinds2,
                          const XoGeDoubleArray& thirds);

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::CurveCurveInt3d; }
    XoGeImpCurveCurveInt3d* copyForHandle(const void* owner) const override;
    XoGeImpCurveCurveInt3d* copy() const override;
    void onModified(const XoGeAssocLink& link) override;
    void onDeleted(const XoGeAssocLink& link) override;
    void onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) override;
    void onBoundsChanged(const XoGeAssocLink& link) override { onModified(link); }
    /// Compares the curves, within the standard tolerance.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// Moves the results and leaves the curves alone.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

private:
    bool hasCurves() const { return m_curve1 && m_curve2; }
    bool isCurrentCurve(const XoGeAssocLink& link) const;
    void linkTo(const XoGeImpCurve3d* curve1, const XoGeImpCurve3d* curve2);
    void compute() const;

    XoGeVector3d m_direction;
    const XoGeImpCurve3d* m_curve1 = nullptr;
    const XoGeImpCurve3d* m_curve2 = nullptr;
    XoGeRange m_range1;
    XoGeRange m_range2;
    XoGeTolerance m_tol;
    mutable XoGeIntersectionResults m_results;
    mutable bool m_computed = false;
    /// Set while the computation itself changes the curves' intervals.
    mutable bool m_computing = false;
};
