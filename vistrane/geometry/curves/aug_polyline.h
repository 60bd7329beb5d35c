#pragma once

#include <vistrane/geometry/curves/polyline.h>

/// A polyline sampled from a curve, with that curve's parameters and derivatives at its vertices. Derivatives that were
/// not sampled at first are fetched on demand, as long as the curve lives.
///
/// Linked to its source as `XoGeAssoc::samplePoints`, it follows the source's transformations unless they enlarge it by
/// more than a tenth, and deletes itself at any other change.
class XoGeImpAugPolyline3d final : public XoGeImpPolyline3d {
public:
    XoGeImpAugPolyline3d();
    /// Stays within `approxEps` of `source` between the parameters, and samples 0, 1 or 2 orders of derivatives.
    XoGeImpAugPolyline3d(const XoGeImpCurve3d* source, double fromParam, double toParam, double approxEps,
                         int numDerivs);
    XoGeImpAugPolyline3d(const XoGeImpAugPolyline3d&) = default;

    const XoGeImpCurve3d* sourceCurve() const { return m_onSource.curve(); }
    double approxEps() const { return m_approxEps; }
    void copyVerticesTo(XoGePoint3dArray& vertices) const { vertices = m_controlPoints; }
    /// These two give one vector for each vertex, or none when they were never sampled and there is no source.
    void copyFirstDerivativesTo(XoGeVector3dArray& derivatives) const;
    void copySecondDerivativesTo(XoGeVector3dArray& derivatives) const;
    void fillFirstDerivatives() const;
    /// Fills the first derivatives too.
    void fillSecondDerivatives() const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::AugPolyline3d; }
    XoGeImpAugPolyline3d* copyForHandle(const void* owner) const override;
    XoGeImpAugPolyline3d* copy() const override;
    void onModified(const XoGeAssocLink& link) override;
    void onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) override;
    /// Compares the vertices and the first derivatives at hand.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;

    void reverseDirection() override;
    /// The pieces have the first derivatives, but neither the second nor the source.
    void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override;
    /// The derivatives remain those of the source by its own parameter.
    bool useChordLengthParams() override;

private:
    void fillFromSource(XoGeVector3dArray& derivatives, int order) const;
    void transformDerivatives(const XoGeMatrix3d& matrix);

    mutable XoGeVector3dArray m_firstDerivs;
    mutable XoGeVector3dArray m_secondDerivs;
    /// A bound point rather than a pointer, so that the source's death is noticed.
    mutable XoGeImpPointOnCurve3d m_onSource;
    double m_approxEps = 0.0;
};
