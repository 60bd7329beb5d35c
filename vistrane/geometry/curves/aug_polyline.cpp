/*
 * Keeps the vertices, knots and derivatives sampled from a curve, and returns to that curve for
 * derivative orders still missing. An empty array marks a missing order; filling evaluates the
 * bound point at the knots, so these must still be the source's parameters. Operations that part
 * the polyline from its source therefore fill both orders before they change anything. Changes of
 * the source arrive through the link callbacks, which carry the samples along or delete the
 * object.
 */
#include <vistrane/geometry/curves/aug_polyline.h>

#include <algorithm>

XoGeImpAugPolyline3d::XoGeImpAugPolyline3d() {
    setType(XoGeEntityType::AugPolyline3d);
}

XoGeImpAugPolyline3d::XoGeImpAugPolyline3d(const XoGeImpCurve3d* source, double fromParam, double toParam,
                                           double approxEps, int numDerivs)
    : m_onSource(source), m_approxEps(approxEps) {
    setType(XoGeEntityType::AugPolyline3d);
    XoGeImpPointOnCurve3d scratch;
    // A null array tells the source to skip that order; the member then stays empty and can be
    // filled later.
    source->samplePoints(fromParam, toParam, approxEps, scratch, m_controlPoints, m_knots,
                         numDerivs >= 1 ? &m_firstDerivs : nullptr, numDerivs >= 2 ? &m_secondDerivs : nullptr);
    m_interval = knotRange();
}

// Running over the knots keeps derivative i with vertex i. Without a source the array stays empty,
// which callers must expect.
void XoGeImpAugPolyline3d::fillFromSource(XoGeVector3dArray& derivatives, int order) const {
    if (sourceCurve() && derivatives.isEmpty())
        for (double knot : m_knots)
            derivatives.append(m_onSource.derivAt(order, knot));
}

void XoGeImpAugPolyline3d::fillFirstDerivatives() const {
    fillFromSource(m_firstDerivs, 1);
}

void XoGeImpAugPolyline3d::fillSecondDerivatives() const {
    fillFirstDerivatives();
    fillFromSource(m_secondDerivs, 2);
}

void XoGeImpAugPolyline3d::copyFirstDerivativesTo(XoGeVector3dArray& derivatives) const {
    fillFirstDerivatives();
    derivatives = m_firstDerivs;
}

void XoGeImpAugPolyline3d::copySecondDerivativesTo(XoGeVector3dArray& derivatives) const {
    fillSecondDerivatives();
    derivatives = m_secondDerivs;
}

bool XoGeImpAugPolyline3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::AugPolyline3d) ||
           XoGeImpPolyline3d::belongsToKind(kind, useStoredCode);
}

XoGeImpAugPolyline3d* XoGeImpAugPolyline3d::copyForHandle(const void* owner) const {
    return XoGeMake<XoGeImpAugPolyline3d>(owner, *this).release();
}

XoGeImpAugPolyline3d* XoGeImpAugPolyline3d::copy() const {
    return new XoGeImpAugPolyline3d(*this);
}

// The polyline may be gone when this returns, so a caller must not touch it afterwards.
void XoGeImpAugPolyline3d::onModified(const XoGeAssocLink& link) {
    if (link.is(XoGeAssoc::samplePoints) && link.objectB() == this)
        delete this;
}

void XoGeImpAugPolyline3d::onTransformed(const XoGeAssocLink& link, const XoGeMatrix3d& matrix) {
    constexpr double largestFollowedScale = 1.1; // beyond it the chords stray too far from the curve
    if (!link.is(XoGeAssoc::samplePoints) || link.objectB() != this)
        return;
    // A uniform scale of 1.05 is followed, one of 2 deletes the polyline; hence the return before
    // any member is used.
    if (matrix.largestAxisLength() > largestFollowedScale)
        return onModified(link);
    // Nothing is fetched here: the source stays bound, and orders still missing can be read from
    // it in its new position.
    transformControlPoints(matrix);
    transformDerivatives(matrix);
}

// Nothing is fetched for the comparison, so a polyline with first derivatives differs from one
// whose array is still empty.
bool XoGeImpAugPolyline3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    return hasSameControlPointsAs(other, tol) &&
           std::ranges::equal(m_firstDerivs, static_cast<const XoGeImpAugPolyline3d*>(other)->m_firstDerivs,
                              [&tol](const XoGeVector3d& a, const XoGeVector3d& b) { return a.isEqualTo(b, tol); });
}

void XoGeImpAugPolyline3d::transformDerivatives(const XoGeMatrix3d& matrix) {
    for (XoGeVector3dArray* derivatives : {&m_firstDerivs, &m_secondDerivs})
        for (XoGeVector3d& derivative : *derivatives)
            derivative.transformBy(matrix);
}

// The next three part the polyline from its source, so they fetch the missing derivatives while those still match.

XoGeImpEntity3d& XoGeImpAugPolyline3d::transformBy(const XoGeMatrix3d& matrix) {
    fillSecondDerivatives();
    transformDerivatives(matrix);
    return XoGeImpPolyline3d::transformBy(matrix);
}

void XoGeImpAugPolyline3d::reverseDirection() {
    fillSecondDerivatives();
    std::ranges::reverse(m_firstDerivs);
    std::ranges::reverse(m_secondDerivs);
    // With the parameter running backwards the first derivative changes sign, while the second
    // changes it twice and keeps it. First derivatives (1,0,0), (0,2,0) become (0,-2,0), (-1,0,0).
    for (XoGeVector3d& derivative : m_firstDerivs)
        derivative.negate();
    XoGeImpPolyline3d::reverseDirection();
}

bool XoGeImpAugPolyline3d::useChordLengthParams() {
    // Must precede the new knots, at which the source would be evaluated in the wrong places.
    fillSecondDerivatives();
    return XoGeImpPolyline3d::useChordLengthParams();
}

void XoGeImpAugPolyline3d::splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const {
    piece1 = piece2 = nullptr;
    if (!canSplitAt(param))
        return;
    auto before = XoGeMake<XoGeImpAugPolyline3d>(this);
    auto after = XoGeMake<XoGeImpAugPolyline3d>(this);
    splitInto(param, *before, *after);

    fillFirstDerivatives();
    if (!m_firstDerivs.isEmpty()) {
        const auto [i, fraction] = placeOf(param);
        // Interpolated between the neighbouring vertices, not read from the source: (4,0,0) and
        // (0,4,0) at fraction 0.25 give (3,1,0).
        const XoGeVector3d atSplit = m_firstDerivs[i] + (m_firstDerivs[i + 1] - m_firstDerivs[i]) * fraction;
        splitValues(m_firstDerivs, i, atSplit, before->m_firstDerivs, after->m_firstDerivs);
    }
    piece1 = before.release();
    piece2 = after.release();
}
