#pragma once

#include <vistrane/geometry/array.h>
#include <vistrane/geometry/entity_impl.h>
#include <vistrane/geometry/point_entities.h>
#include <vistrane/geometry/range.h>

#include <optional>

class XoGeImpBoundBlock3d;
class XoGeImpLinearEnt3d;
class XoGeImpOffsetCurve3d;
class XoGeIntersectionResults;

/// The base of every curve: a map from an interval of parameters into space.
///
/// A kind supplies the pure operations and overrides those for which it has a closed form; the rest work numerically
/// from `evaluate`. Overriding one overload hides its siblings, so a kind brings them back with `using`.
/// Entities that an operation returns are new and belong to the caller. Failure is a false or a null.
/// Even the const operations link points and caches to the curve: one thread uses a curve at a time.
class XoGeImpCurve3d : public XoGeImpEntity3d {
public:
    /// The answers of `classifyPoint`.
    enum PointClass { Inside = 0, Outside = 1, OnCurve = 2 };

    /// By how much `boundingBlock` swells its result.
    static constexpr double blockMargin = 1e-8;

    bool belongsToKind(XoGeEntityType kind, bool useStoredCode) const override;
    XoGeImpCurve3d* copyForHandle(const void* owner) const override = 0;
    XoGeImpCurve3d* copy() const override = 0;
    bool isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const override;

    /// Drops z and takes the kind's 2-D form, behind the given handle. Does nothing unless overridden.
    virtual void flattenTo2d(XoGeHandle* newOwner);
    /// Takes the kind's 3-D form, behind the given handle. Does nothing unless overridden.
    virtual void liftTo3d(XoGeHandle* newOwner);

    /// The interval and the points at its bounds. A ray gives its one end for both; a line leaves both untouched.
    virtual void getInterval(XoGeRange& interval, XoGePoint3d& start, XoGePoint3d& end) const;
    /// The interval, or that of the curve's natural extension on the chosen side.
    virtual void getInterval(XoGeRange& interval, bool extendBackward, bool extendForward) const = 0;
    /// Returns to the kind's default interval.
    virtual void resetInterval() = 0;
    virtual void setInterval(const XoGeRange& interval, bool notify) = 0;
    /// The same points, run through the other way.
    virtual void reverseDirection() = 0;

    virtual double distanceTo(const XoGeImpSurface* surface, const XoGeTolerance& tol) const;
    virtual double distanceTo(const XoGeImpCurve3d* other, const XoGeTolerance& tol) const;
    virtual double distanceTo(const XoGePoint3d& point, const XoGeTolerance& tol) const;

    /// These return the point on this curve.
    virtual XoGePoint3d closestPointTo(const XoGeImpSurface* surface, XoGePoint3d& pointOnSurface,
                                       const XoGeTolerance& tol) const;
    virtual XoGePoint3d closestPointTo(const XoGeImpCurve3d* other, XoGePoint3d& pointOnOther,
                                       const XoGeTolerance& tol) const;
    virtual XoGePoint3d closestPointTo(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// These bind the given points and move them to the answer.
    virtual void closestBoundPointTo(const XoGeImpSurface* surface, XoGeImpPointOnCurve3d& onCurve,
                                     XoGeImpPointOnSurface& onSurface, const XoGeTolerance& tol) const;
    /// A composite or polyline `other` is asked to answer instead.
    virtual void closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                     XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const;
    virtual void closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                     const XoGeTolerance& tol) const;

    /// The points that are closest as seen along `direction`. When a part of either curve casts no image along it, the
    /// points that are closest in space.
    virtual XoGePoint3d closestPointAlong(const XoGeImpCurve3d* other, const XoGeVector3d& direction,
                                          XoGePoint3d& pointOnOther, const XoGeTolerance& tol) const;
    virtual XoGePoint3d closestPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction,
                                          const XoGeTolerance& tol) const;
    /// The same, bound: each parameter names the point bound with it, on a composite with gaps too.
    virtual void closestBoundPointAlong(const XoGeImpCurve3d* other, const XoGeVector3d& direction,
                                        XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                                        const XoGeTolerance& tol) const;
    virtual void closestBoundPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction,
                                        XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) const;
    /// Moves `onCurve` to the foot of a perpendicular from `point`: the one nearest to its present parameter.
    virtual bool footOfNormal(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) const;

    /// The image on the plane along `direction`: a curve or a position. Null for a kind that cannot be projected.
    virtual XoGeImpEntity3d* project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                                     const XoGeTolerance& tol) const;
    /// The offset towards planeNormal x tangent: a curve or a position. When both arrays are given they receive the
    /// parameter ranges in which it runs backwards. `jointMode` tells a kind with corners how to bridge them.
    virtual XoGeImpEntity3d* offsetCurve(double distance, const XoGeVector3d& planeNormal, XoGeDoubleArray* rangeStarts,
                                         XoGeDoubleArray* rangeEnds, int jointMode, const XoGeTolerance& tol) const;
    /// The curve of which this one is an exact offset, or null. Not the caller's.
    virtual XoGeImpCurve3d* offsetBaseCurve() const;

    /// A parameter outside the interval counts when its point coincides with an end.
    virtual bool isInRange(double param, const XoGeTolerance& tol) const;
    virtual bool isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const;
    /// For a closed curve in the XY plane. An even winding number is outside; `OnCurve` also stands for undecided.
    /// `positiveWinding` is written for `Inside` alone.
    virtual PointClass classifyPoint(const XoGePoint2d& point, bool& positiveWinding, const XoGeTolerance& tol) const;
    /// Whether a closed curve in the XY plane runs counter-clockwise.
    virtual bool hasPositiveOrientation() const;
    virtual double parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    virtual bool isClosed(const XoGeTolerance& tol) const;
    /// `plane` may hold the best fit even when the answer is false.
    virtual bool isPlanar(XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const;
    virtual bool isLinear(XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const;
    /// With `ignoreBounds`, whether the kind's parametrisation repeats; without, only when the curve is closed too.
    virtual bool isPeriodic(double& period, bool ignoreBounds) const = 0;
    /// In the base, negative when `toParam` lies before `fromParam`.
    virtual double length(double fromParam, double toParam, double tol) const;
    virtual double parameterAtLength(double fromParam, double length, bool forward, double tol) const;
    /// Whether the curve has collapsed, and to what: a new position or line.
    virtual bool isDegenerate(XoGeImpEntity3d*& degenerate, const XoGeTolerance& tol) const = 0;
    virtual bool isDegenerate(XoGeEntityType& degenerateType, const XoGeTolerance& tol) const = 0;
    /// The parts before and after the parameter; null for one that would be empty.
    virtual void splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const = 0;
    /// The simple curves (`XoGeImpCurve3d*`) that make up this one over the range, by default its interval, each with
    /// 1 when it is new and the caller's. False, with both arrays emptied, for a curve that is simple itself.
    virtual bool breakIntoPieces(XoGeVoidPointerArray& curves, XoGeIntArray& isNew, const XoGeRange* range) const;

    /// `derivatives` receives the orders 1 to `numDeriv`; those above 3 are zero.
    virtual XoGePoint3d pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const;
    virtual XoGePoint3d pointAt(double param) const;
    /// One-sided derivatives, for a parameter at which they jump.
    virtual XoGePoint3d pointAtFromBelow(double param, int numDeriv, XoGeVector3dArray& derivatives) const;
    virtual XoGePoint3d pointAtFromAbove(double param, int numDeriv, XoGeVector3dArray& derivatives) const;

    /// The area between a planar piece and its chord, signed by the sense of the piece about its plane's normal.
    virtual bool area(double fromParam, double toParam, double& area, const XoGeTolerance& tol) const;
    /// Binds `onCurve` at the point whose image along `direction` is `projected`; at a bound (false) when there is
    /// none.
    virtual bool unprojectPoint(const XoGeImpPointEnt3d* projected, const XoGeImpPlanarEnt* plane,
                                const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                                const XoGeTolerance& tol) const;
    /// A block around the curve over the range, by default its interval: in space (dimension 3) or in x and y
    /// alone (2). It is axis-aligned unless `keepOriented`.
    virtual XoGeImpBoundBlock3d& boundingBlock(XoGeImpBoundBlock3d& block, int dimension, const XoGeRange* range,
                                               bool keepOriented) const;

    /// These three replace the results, and tell whether they found anything. `projectionDirection` is the side from
    /// which crossings in a plane are classified.
    virtual bool selfIntersections(const XoGeRange& range1, const XoGeRange& range2,
                                   const XoGeVector3d& projectionDirection, XoGeIntersectionResults& results,
                                   const XoGeTolerance& tol) const;
    /// A kind without a closed form for `other` calls this base, which gives `other` one turn to answer (with the
    /// results marked as swapped) and then searches numerically.
    virtual bool intersectWith(const XoGeImpCurve3d* other, const XoGeVector3d& projectionDirection,
                               XoGeIntersectionResults& results, const XoGeTolerance& tol) const;
    /// Where the offset by `distance` crosses itself. The seam of a closed curve does not count.
    virtual bool offsetSelfIntersections(XoGeIntersectionResults& results, const XoGeVector3d& planeNormal,
                                         double distance, const XoGeTolerance& tol) const;
    /// Whether both lie on one carrier, and whether they run the same way along it.
    virtual bool isCoincidentWith(const XoGeImpCurve3d* other, bool& sameDirection, const XoGeTolerance& tol) const;

    /// Samples whose chords stay within `approxEps` of the curve, in ascending order, both ends included.
    virtual void samplePoints(double fromParam, double toParam, double approxEps, XoGeImpPointOnCurve3d& scratch,
                              XoGePoint3dArray& points, XoGeDoubleArray& params, XoGeVector3dArray* firstDerivs,
                              XoGeVector3dArray* secondDerivs) const;
    /// Fills what the cache lacks of the position and the derivatives up to `numDeriv` (at most 3), at the cache's
    /// parameter and under the cache's transform. It may fill more. The last argument is reserved and false.
    virtual void evaluate(int numDeriv, XoGePointEvalCache& cache, bool reserved) const = 0;
    /// Whether a point of the curve's carrier lies within the curve's bounds.
    virtual bool isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const;
    /// Appends, in ascending order, the parameters strictly between the two at which a derivative may jump. A smooth
    /// kind has none.
    virtual void appendCorners(double lower, double upper, XoGeDoubleArray& corners) const;

    /// The interval without extension.
    XoGeRange interval() const;
    /// `from`, the corners between, and `to`, in the order of travel: the curve is smooth from each to the next.
    XoGeDoubleArray stopsBetween(double from, double to) const;
    /// The area that the ray from `apex` sweeps about the unit `normal` while it follows the curve between the
    /// parameters. Nothing when the integration does not reach the relative tolerance.
    std::optional<double> sweptArea(double from, double to, const XoGePoint3d& apex, const XoGeVector3d& normal,
                                    double tol) const;
    /// False when that side is unbounded.
    bool getStartPoint(XoGePoint3d& point) const;
    bool getEndPoint(XoGePoint3d& point) const;
    /// `count` points at even steps of the parameter; one fewer on a periodic curve, whose ends coincide.
    void getEvenSamples(int count, XoGePoint3dArray& points) const;
    /// The vertices of a polyline within `chordEps` of the curve between `lower` and `upper`.
    void getChordSamples(double lower, double upper, double chordEps, XoGePoint3dArray& points, XoGeDoubleArray& params,
                         XoGeVector3dArray* firstDerivs, XoGeVector3dArray* secondDerivs) const;
    /// The block over the whole interval; for a curve that has collapsed to a point, the box of its ends.
    XoGeImpBoundBlock3d& getWholeBoundBlock(XoGeImpBoundBlock3d& block, int dimension, bool keepOriented) const;
    XoGeImpEntity3d* orthoProject(const XoGeImpPlanarEnt& plane, const XoGeTolerance& tol) const;
    /// The parameter in [a, b] closest to `point` as seen along `direction`, for a piece with one such minimum.
    double projClosestParamOnPiece(const XoGePoint3d& point, double a, double b, const XoGeVector3d& direction,
                                   double eps) const;
    /// Takes over a new offset of this curve and returns it, or, where this curve is closed and the offset is not, a
    /// composite of the offset and the arc that closes the gap.
    XoGeImpCurve3d* closeOffset(XoGeImpOffsetCurve3d* offset, XoGeDoubleArray* rangeStarts, XoGeDoubleArray* rangeEnds,
                                const XoGeTolerance& tol) const;

    /// Whether both curves lie in one plane, and that plane.
    static bool getCommonPlane(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, XoGeImpPlanarEnt& plane,
                               const XoGeTolerance& tol);
    /// The closest pair in which one point is an end of its curve. False when neither curve has an end.
    static bool closestEndPoints(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, XoGePoint3d& pointA,
                                 XoGePoint3d& pointB, double& paramA, double& paramB, const XoGeTolerance& tol);
    /// Moves the two points towards the nearest minimum of their distance within the ranges, by default the intervals.
    static void refineClosestPoints(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB,
                                    XoGeImpPointOnCurve3d& onA, XoGeImpPointOnCurve3d& onB, const XoGeRange* rangeA,
                                    const XoGeRange* rangeB, const XoGeTolerance& tol);

    /// Replaces the results by the overlaps and touching ends of two curves on one carrier. False for any other pair.
    static bool intersectCurves(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB,
                                XoGeIntersectionResults& results, const XoGeTolerance& tol);
    /// For curves on one carrier: the ends of B as parameters of A, with +-1e50 for an unbounded side.
    static void endParamsOn(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, bool sameDirection,
                            double& startOnA, double& endOnA, const XoGeTolerance& tol);
    /// Snaps `paramOnA` to the bound of A at which its point lies; on a closed A, to the side of the seam into which B
    /// runs from its start, or out of which it reaches its end.
    static void fixSeamParam(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, double& paramOnA,
                             double paramOnB, bool atStart, const XoGeTolerance& tol);
    /// Extends A beyond `tA` and B back before `tB` to where they meet. False, and no change, when they do not.
    static bool joinAtIntersection(XoGeImpCurve3d* curveA, XoGeImpCurve3d* curveB, double tA, double tB,
                                   const XoGeVector3d& direction, const XoGeTolerance& tol);

protected:
    explicit XoGeImpCurve3d(XoGeEntityType type = XoGeEntityType::Curve3d) : XoGeImpEntity3d(type) {}
};

/// The block that is cached beside a curve for exactly that range and dimension, before any swelling.
bool findCachedBoundBlock(const XoGeImpCurve3d* curve, const XoGeRange& range, int dimension,
                          XoGeImpBoundBlock3d& block);
void cacheBoundBlock(const XoGeImpCurve3d* curve, const XoGeImpBoundBlock3d& block, const XoGeRange& range,
                     int dimension);

/// Keeps, in order, the pairs of carrier points that lie within the bounds of their curves, and lowers `count`.
void keepPointsWithinBounds(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, int& count,
                            XoGePoint3d* pointsA, XoGePoint3d* pointsB, const XoGeTolerance& tol);
/// The same for points that both carriers share.
void keepPointsWithinBounds(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, int& count, XoGePoint3d* points,
                            const XoGeTolerance& tol);

/// The speed of the curve at `t`.
double arcLengthIntegrand(XoGeImpPointOnCurve3d& onCurve, double t);
/// Twice the rate at which the ray from the target to the curve's point sweeps area about the direction.
double chordAreaIntegrand(XoGeCurveTargetDirData& data, double t);
/// The first and second derivative of the squared distance from the target to the curve's point at `t`.
double squaredDistanceSlope(XoGeCurveTargetData& data, double t);
double squaredDistanceCurvature(XoGeCurveTargetData& data, double t);
