#pragma once

#include <vistrane/geometry/curves/curve.h>

#include <vector>

/// A chain of bounded curves under one global parameter. Each piece takes up a stretch of it as long as the piece
/// itself, over which the piece's own parameter runs evenly; a lone piece keeps its own parameter. A joint belongs to
/// the earlier piece, and beyond the ends the first and the last piece continue.
///
/// The pieces are shared, not copied: transforming or reversing the composite changes them. They must outlive it unless
/// they have been released to their links. Nothing checks that they meet.
class XoGeImpCompositeCurve3d final : public XoGeImpCurve3d {
public:
    /// How `offsetCurve` closes the gap outside a corner. Any other value leaves it open.
    enum JointMode { ArcJoint = 0, SegmentJoint = 1, ExtendedJoint = 2 };

    /// The part of one piece that a global range covers.
    struct PieceRange {
        int index;
        XoGeRange range;
    };

    /// Chains the curves (`XoGeImpCurve3d*`), with `explodeInput` their simple pieces. Curves that have collapsed to a
    /// point are left out; when all have, a unit segment along x stands in.
    XoGeImpCompositeCurve3d(const XoGeVoidPointerArray& curves, bool explodeInput);
    /// Copies the pieces.
    XoGeImpCompositeCurve3d(const XoGeImpCompositeCurve3d& other);
    XoGeImpCompositeCurve3d& operator=(const XoGeImpCompositeCurve3d&) = delete;

    int pieceCount() const { return static_cast<int>(m_pieces.size()); }
    const XoGeImpCurve3d* piece(int index) const { return m_pieces[index]; }
    /// Piece i covers the global parameters from element i to element i + 1.
    const XoGeDoubleArray& breakParams() const { return m_breakParams; }
    /// The arcs that only keep an offset connected inside a corner. They take no part in intersections.
    void getInvalidArcs(XoGeVoidPointerArray& arcs) const;

    /// The piece at a global parameter and the parameter on it; `scale` is the derivative of that by the global one.
    /// Needs a piece.
    double pieceAtParam(double param, int& index, double& scale) const;
    /// The same on a given piece.
    void localParam(double param, int index, double& scale, double& local) const;
    double globalParam(double local, int index) const;
    /// A parameter that names `point`, a point of the chain found at `param` but for rounding. As a joint belongs to
    /// the earlier piece, the start of the piece after a gap is named by the parameter just above the joint.
    double paramOfPoint(double param, const XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// The pieces of a range in order, without those that it only touches at a joint.
    std::vector<PieceRange> piecesInRange(const XoGeRange& range, const XoGeTolerance& tol) const;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeEntityType type(bool stored) const override { return stored ? storedType() : XoGeEntityType::CompositeCurve3d; }
    XoGeImpCompositeCurve3d* copyForHandle(const void* owner) const override;
    XoGeImpCompositeCurve3d* copy() const override;
    bool isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const override;
    /// Under a matrix that changes lengths, the global parameter and the interval follow them.
    XoGeImpEntity3d& transformBy(const XoGeMatrix3d& matrix) override;
    void* createExternalEntity() const override;

    using XoGeImpCurve3d::closestBoundPointTo;
    using XoGeImpCurve3d::getInterval;
    using XoGeImpCurve3d::pointAt;

    /// A composite has no extension.
    void getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const override;
    void resetInterval() override;
    void setInterval(const XoGeRange& interval, bool notify) override;
    void reverseDirection() override;
    /// In both forms the earlier of two equally near pieces wins. The start of a piece after a gap has the parameter of
    /// the joint, but is given as the point.
    void closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                             const XoGeTolerance& tol) const override;
    void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                             const XoGeTolerance& tol) const override;
    /// Always a new composite, of the images that are curves: a piece that cannot be projected, or whose image is a
    /// point, adds nothing. Without such images the composite has no pieces. Images are chained as the constructor
    /// chains curves, so when every one has collapsed to a point, a unit segment along x stands in.
    XoGeImpEntity3d* project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                             const XoGeTolerance& tol) const override;
    /// Inside a corner the offsets of the pieces overlap, and an invalid arc connects them. A position when every piece
    /// collapses, null when one cannot be offset.
    XoGeImpEntity3d* offsetCurve(double distance, const XoGeVector3d& planeNormal, XoGeDoubleArray* rangeStarts,
                                 XoGeDoubleArray* rangeEnds, int jointMode, const XoGeTolerance& tol) const override;
    /// `plane` is not written when all pieces lie on one line.
    bool isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const override;
    bool isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const override;
    bool isPeriodic(double&, bool) const override { return false; }
    /// 0 when `fromParam` lies on a later piece than `toParam`.
    double length(double fromParam, double toParam, double tol) const override;
    /// Stops at the ends of the chain.
    double parameterAtLength(double fromParam, double length, bool forward, double tol) const override;
    /// True when every piece has collapsed to a point.
    bool isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const override;
    bool isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const override;
    /// Two copies of the whole chain with narrower intervals. Outside the interval both are null.
    void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const override;
    /// Always true. A piece that the range cuts is given as a new offset of it at distance 0.
    bool breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew, const XoGeRange* range) const override;
    XoGePoint3d pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const override;
    /// The area of the shadow in the XY plane as seen from below: negative for a counter-clockwise loop.
    bool area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const override;
    XoGeImpBoundBlock3d& boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                       bool keepOriented) const override;
    /// In these three, a point at a joint is reported once.
    bool selfIntersections(const XoGeRange& range1, const XoGeRange& range2, const XoGeVector3d& projectionDirection,
                           XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                       XoGeIntersectionResults& results, const XoGeTolerance& tol) const override;
    bool offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal, double distance,
                                 const XoGeTolerance& tol) const override;
    /// Stops at the ends of the chain. The derivatives are those of the pieces by their own parameters.
    void samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d& scratch,
                      XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                      XoGeVector3dArray* secondDerivs) const override;
    void evaluate(int numDeriv, XoGePointEvalCache& cache, bool reserved) const override;
    void appendCorners(double lower, double upper, XoGeDoubleArray& corners) const override;

private:
    class OffsetBuilder;

    /// Fills a composite that has no pieces yet. Element i of the result is the index of the first piece that came from
    /// curve i; one more element holds the number of pieces.
    std::vector<int> assignPieces(const XoGeVoidPointerArray& curves, bool explodeInput);
    void addPiece(XoGeImpCurve3d* curve, bool release);
    void measureBreaks();
    /// As `piecesInRange`, but a range without length gives the piece on which it lies.
    std::vector<PieceRange> piecesTouching(const XoGeRange& range, const XoGeTolerance& tol) const;

    std::vector<XoGeImpCurve3d*> m_pieces;
    XoGeDoubleArray m_breakParams;
    XoGeRange m_interval;
};

/// The curve as a composite, 2-D or 3-D; null when it is of another kind.
inline const XoGeImpCompositeCurve3d* asCompositeCurve(const XoGeImpCurve3d* curve) {
    return curve->belongsToKind(XoGeEntityType::CompositeCurve3d, false)
               ? static_cast<const XoGeImpCompositeCurve3d*>(curve)
               : nullptr;
}
