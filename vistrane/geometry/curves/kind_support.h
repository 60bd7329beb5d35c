#pragma once

// What the implementations of the curve kinds share.

#include <vistrane/geometry/curves/curve.h>

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

/// A point of a curve with the derivatives of orders 1 to 3.
struct XoGeCurveJet {
    XoGePoint3d point;
    std::array<XoGeVector3d, XoGePointEvalCache::highestOrder> derivatives;

    void transformBy(const XoGeMatrix3d& matrix);
    /// Changes to another parameter, by which the present one has the derivative `scale`.
    void rescale(double scale);
    /// Answers `pointAt`.
    XoGePoint3d writeTo(int numDeriv, XoGeVector3dArray& result) const;
    /// Answers `evaluate`, under the cache's transform. A position that the cache holds already stays.
    void writeTo(int numDeriv, XoGePointEvalCache& cache) const;
    /// Reads the orders up to `numDeriv` at a parameter; the others are zero.
    static XoGeCurveJet of(XoGeImpPointOnCurve3d& onCurve, double param, int numDeriv);
};

/// A curve limited to a range of its parameters: the curve itself where that is its interval, or else a copy. The curve
/// is never changed, as others may share it.
class XoGeTrimmedCurve {
public:
    XoGeTrimmedCurve(const XoGeImpCurve3d* curve, const XoGeRange& range);

    const XoGeImpCurve3d* get() const { return m_copy ? m_copy.get() : m_curve; }
    const XoGeImpCurve3d* operator->() const { return get(); }

private:
    const XoGeImpCurve3d* m_curve;
    XoGeOwned<XoGeImpCurve3d> m_copy;
};

/// The arrays that `samplePoints` fills. They are emptied first.
class XoGeSampleOutput {
public:
    XoGeSampleOutput(XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                     XoGeVector3dArray* secondDerivs);

    void append(const XoGePoint3d& point, double param, const XoGeVector3d& first, const XoGeVector3d& second);

private:
    XoGePoint3dArray& m_points;
    XoGeDoubleArray& m_params;
    XoGeVector3dArray* m_firstDerivs;
    XoGeVector3dArray* m_secondDerivs;
};

/// The axis-aligned box around the points; that of the origin for none.
XoGeImpBoundBlock3d boxAround(std::span<const XoGePoint3d> points);

/// The range of `sum` - t for all t in `range`.
XoGeRange mirroredRange(const XoGeRange& range, double sum);

/// A new copy with another interval, made on behalf of the curve.
XoGeImpCurve3d* copyWithInterval(const XoGeImpCurve3d& curve, const XoGeRange& interval);
/// `splitAtParameter` by two copies with narrower intervals; both are null outside the interval.
void splitByInterval(const XoGeImpCurve3d& curve, double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2);
/// A new entity, made on behalf of `maker` with the form `type3d`, or with its 2-D counterpart when `maker` is 2-D.
template <typename Entity, typename... Arguments>
XoGeOwned<Entity> makeFor(const XoGeImpEntity3d& maker, XoGeEntityType type3d, Arguments&&... arguments) {
    auto made = XoGeMake<Entity>(&maker, std::forward<Arguments>(arguments)...);
    maker.setTypeCodeOf(*made, type3d);
    return made;
}
/// The same for a position and a segment, which the caller owns.
XoGeImpPosition3d* makePositionFor(const XoGeImpEntity3d& maker, const XoGePoint3d& point);
XoGeImpLinearEnt3d* makeSegmentFor(const XoGeImpEntity3d& maker, const XoGePoint3d& start, const XoGePoint3d& end);
/// The simple curves that `breakIntoPieces` gives, with the new ones held until this goes.
struct XoGeCurvePieces {
    /// False, with no curves, for a curve that is simple itself.
    bool broken = false;
    XoGeVoidPointerArray curves;
    std::vector<XoGeOwned<XoGeImpCurve3d>> made;

    const XoGeImpCurve3d& operator[](int index) const { return *static_cast<const XoGeImpCurve3d*>(curves[index]); }
};
XoGeCurvePieces piecesOf(const XoGeImpCurve3d& curve, const XoGeRange* range);
/// `isDegenerate` by type, from the form that makes the entity.
bool findDegenerateType(const XoGeImpCurve3d& curve, XoGeEntityType& degenerateType, const XoGeTolerance& tol);
bool hasCollapsedToPoint(const XoGeImpCurve3d& curve, const XoGeTolerance& tol = XoGeTolerance::standard);

using XoGeParamMap = std::function<double(double)>;
/// Replaces `results` by those `found` for stand-ins of the two curves, with the parameters mapped back; an empty map
/// keeps them. Tells whether there are any.
bool copyMappedResults(const XoGeIntersectionResults& found, const XoGeParamMap& first, const XoGeParamMap& second,
                       XoGeIntersectionResults& results);
/// Maps the bounds that the range has.
XoGeRange mappedRange(XoGeRange range, const XoGeParamMap& map);
