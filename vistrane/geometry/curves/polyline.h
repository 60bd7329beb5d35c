#pragma once

#include <vistrane/geometry/curves/spline_entity.h>

class XoGeImpCompositeCurve3d;
struct XoGeCurveJet;

/// Straight segments between vertices, with one knot for each vertex and the parameter linear along each segment.
/// Beyond the knots the first and the last segment continue.
///
/// The end points, `isInRange`, `isOn`, `parameterOf` and the bounding block go by all vertices, however the interval
/// has been narrowed.
class XoGeImpPolyline3d : public XoGeImpSplineEnt3d {
public:
    /// Without vertices.
    XoGeImpPolyline3d();
    /// With the arc length as the parameter.
    explicit XoGeImpPolyline3d(const XoGePoint3dArray& vertices);
    /// `params` holds one value for each vertex, in non-decreasing order.
    XoGeImpPolyline3d(const XoGePoint3dArray& vertices, const XoGeDoubleArray& params);
    XoGeImpPolyline3d(const XoGeImpPolyline3d&) = default;
    XoGeImpPolyline3d& operator=(const XoGeImpPolyline3d& other);

    /// A new composite of all segments that have a length, with parameters of its own.
    XoGeImpCompositeCurve3d* toSegmentComposite() const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::Polyline3d; }
    XoGeImpPolyline3d* copyForHandle(const void* owner) const override;
    XoGeImpPolyline3d* copy() const override;
    /// Compares the vertices, but not their parameters.
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    void* createExternalEntity() const override;

    using XoGeImpCurve3d::closestBoundPointAlong;
    using XoGeImpCurve3d::closestBoundPointTo;
    using XoGeImpCurve3d::isOn;

    void closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                                const XoGeTolerance& tol) const override;
    /// A polyline of the same kind, with its arc length as the parameter.
    XoGeImpEntity3d* project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                             const XoGeTolerance& tol) const override;
    /// The offset of the composite of the segments.
    XoGeImpEntity3d* offsetCurve(double distance, const XoGeVector3d& planeNormal, XoGeDoubleArray* rangeStarts,
                                 XoGeDoubleArray* rangeEnds, int jointMode, const XoGeTolerance& tol) const override;
    bool isInRange(double param, const XoGeTolerance& tol) const override;
    bool isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const override;
    /// -1 for a point that is not on the polyline.
    double parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const override;
    double length(double fromParam, double toParam, double tol) const override;
    double parameterAtLength(double fromParam, double length, bool forward, double tol) const override;
    /// The pieces keep their parameters. At or beyond an end both are null.
    void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override;
    /// Segments, all new.
    bool breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew, const XoGeRange* range) const override;
    XoGePoint3d pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const override;
    XoGePoint3d pointAt(double param) const override;
    /// Reads its flag unlike the other curves: the block is axis-aligned with `keepOriented`, and oriented without.
    XoGeImpBoundBlock3d& boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                       bool keepOriented) const override;
    bool intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                       XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal, double distance,
                                 const XoGeTolerance& tol) const override;
    void evaluate(int numDeriv, XoGePointEvalCache& cache, bool reserved) const override;

    int degree() const override { return 1; }
    /// One, as the end knots are not repeated.
    int order() const override { return 1; }
    XoGePoint3d pointAtLower() const override;
    XoGePoint3d pointAtUpper() const override;
    bool hasStraightSpans() const override { return true; }
    /// The interval becomes the new knot range.
    bool useChordLengthParams() override;

protected:
    /// A place on the segment that starts at vertex `index`.
    struct Place {
        int index;
        double fraction;
    };

    /// Needs two vertices. Segments without a span of parameters are passed over.
    Place placeOf(double param) const;
    bool canSplitAt(double param) const;
    /// Gives two empty polylines the vertices, knots and intervals before and after the parameter.
    void splitInto(double param, XoGeImpPolyline3d& before, XoGeImpPolyline3d& after) const;

    /// Deals values of the vertices out to the two pieces of a split on segment `index`.
    template <typename Value>
    static void splitValues(const XoGeArray<Value>& values, int index, const Value& atSplit, XoGeArray<Value>& before,
                            XoGeArray<Value>& after) {
        after.append(atSplit);
        for (int i = 0; i < values.length(); ++i)
            (i <= index ? before : after).append(values[i]);
        before.append(atSplit);
    }

private:
    class SegmentChain;

    XoGeCurveJet jetAt(double param) const;
};
