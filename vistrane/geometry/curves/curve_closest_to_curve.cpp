#include <vistrane/geometry/curves/curve.h>

#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/closest_pair.h>
#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/intersection_results.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/numeric/matrix.h>
#include <vistrane/geometry/plane_impl.h>
#include <vistrane/geometry/point_entities.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

/// Where the searches end on an unbounded side.
constexpr double farParameter = 1e21;
constexpr int gridSteps = 21;

/// One curve of a pair, with the range in which it is searched.
struct Side {
    const XoGeImpCurve3d* curve;
    XoGeRange range;

    double gridParam(int index) const { return std::lerp(range.lower(), range.upper(), double(index) / gridSteps); }

    /// The neighbourhood of a grid point. On a closed periodic curve it reaches across the seam.
    XoGeRange around(int index) const {
        const double step = (range.upper() - range.lower()) / gridSteps;
        const XoGeRange near(gridParam(index) - 2.0 * step, gridParam(index) + step);
        double period = 0.0;
        return curve->isPeriodic(period, false) ? near
                                                : XoGeRange(range.clamp(near.lower()), range.clamp(near.upper()));
    }

    double wrapped(double param) const {
        double period = 0.0;
        if (range.clamp(param) == param || !curve->isPeriodic(period, false))
            return param;
        return param < range.lower() ? param + period : param - period;
    }
};

/// Narrows the range of a linear side to the part that faces the other curve. False when there is none: the range
/// then shrinks to the nearer end.
bool clipByBlockOf(Side& side, const XoGeImpCurve3d& other) {
    const XoGeImpLinearEnt3d* line = asLinearEntity(side.curve);
    if (!line)
        return true;
    XoGeImpBoundBlock3d block;
    XoGeRange facing;
    line->carrier().getParamRange(other.getWholeBoundBlock(block, 3, true), facing);
    if (side.range.isApartFrom(facing)) {
        const double end = side.range.precedes(facing) ? side.range.upper() : side.range.lower();
        side.range.set(end, end);
        return false;
    }

    // A polyline's block is tight, and its closest point often a vertex right on the block's face.
    constexpr double polylineAllowance = 0.1;
    constexpr double shortRange = 1.0;
    if (other.belongsToKind(XoGeEntityType::Polyline3d, false) && facing.length() < shortRange)
        facing.set(facing.lower() - polylineAllowance, facing.upper() + polylineAllowance);
    side.range.set(side.range.clamp(facing.lower()), side.range.clamp(facing.upper()));
    return true;
}

struct GridCell {
    int indexA;
    int indexB;
    double distance;
};

/// The nearest few pairs of grid points that are no farther apart than any neighbouring pair, the nearest first.
std::vector<GridCell> findValleys(const Side& a, const Side& b) {
    constexpr std::size_t mostValleys = 6;
    std::array<XoGePoint3d, gridSteps + 1> pointsA, pointsB;
    XoGeImpPointOnCurve3d onA(a.curve), onB(b.curve);
    for (int index = 0; index <= gridSteps; ++index) {
        pointsA[index] = onA.pointAt(a.gridParam(index));
        pointsB[index] = onB.pointAt(b.gridParam(index));
    }
    const auto distance = [&](int i, int j) {
        return pointsA[std::clamp(i, 0, gridSteps)].distanceTo(pointsB[std::clamp(j, 0, gridSteps)]);
    };

    std::vector<GridCell> valleys;
    for (int i = 0; i <= gridSteps; ++i)
        for (int j = 0; j <= gridSteps; ++j)
            if (distance(i, j) <=
                std::min({distance(i - 1, j), distance(i + 1, j), distance(i, j - 1), distance(i, j + 1)}))
                valleys.push_back({i, j, distance(i, j)});
    std::ranges::sort(valleys, {},
                      [](const GridCell& cell) { return std::tie(cell.distance, cell.indexA, cell.indexB); });
    valleys.resize(std::min(valleys.size(), mostValleys));
    return valleys;
}

void searchClosestPoints(const Side& a, const Side& b, XoGeImpPointOnCurve3d& onA, XoGeImpPointOnCurve3d& onB,
                         const XoGeTolerance& tol) {
    XoGeImpPointOnCurve3d trialA(a.curve), trialB(b.curve);
    XoGeClosestPair closest;
    const auto offer = [&](double s, double t) {
        if (closest.offer(trialA.pointAt(s), trialB.pointAt(t))) {
            onA.setParameter(s);
            onB.setParameter(t);
        }
    };
    const auto refineWithin = [&](const XoGeRange& rangeA, const XoGeRange& rangeB) {
        XoGeImpCurve3d::refineClosestPoints(a.curve, b.curve, trialA, trialB, &rangeA, &rangeB, tol);
        offer(a.wrapped(trialA.parameter()), b.wrapped(trialB.parameter()));
    };

    for (const GridCell& valley : findValleys(a, b)) {
        offer(a.gridParam(valley.indexA), b.gridParam(valley.indexB));
        refineWithin(a.around(valley.indexA), b.around(valley.indexB));
        // Between curves that run side by side, the bottom of the valley can be many cells away.
        refineWithin(a.range, b.range);
    }

    // Newton's method does not slide along a bound.
    XoGePoint3d pointA, pointB;
    double s = 0.0;
    double t = 0.0;
    if (XoGeImpCurve3d::closestEndPoints(a.curve, b.curve, pointA, pointB, s, t, tol))
        offer(s, t);
}

/// The Newton step towards a minimum of the distance. It is solved for arc lengths, so that curves of very different
/// speeds weigh alike.
NmVector stepTowardsClosest(const XoGeImpPointOnCurve3d& onA, const XoGeImpPointOnCurve3d& onB) {
    constexpr double singular = 5.0 * std::numeric_limits<double>::epsilon();
    const std::array points{&onA, &onB};
    std::array<double, 2> speeds;
    NmMatrix hessian(2);
    NmVector step(2);
    for (int side = 0; side < 2; ++side) {
        const XoGeVector3d away = points[side]->point3d() - points[1 - side]->point3d();
        const XoGeVector3d tangent = points[side]->deriv(1);
        speeds[side] = tangent.isNearZero() ? 1.0 : tangent.length();
        const double straight = tangent.squaredLength();
        const double curved = straight + away.dotProduct(points[side]->deriv(2));
        // Beyond the centre of curvature the true second derivative would lead to a maximum.
        hessian(side, side) = (curved >= 0.0 ? curved : straight) / (speeds[side] * speeds[side]);
        step[side] = -away.dotProduct(tangent) / speeds[side];
    }
    hessian(0, 1) = hessian(1, 0) = -onA.deriv(1).dotProduct(onB.deriv(1)) / (speeds[0] * speeds[1]);
    hessian.solveRobust(step, singular);
    return {step[0] / speeds[0], step[1] / speeds[1]};
}

/// For a curve that is seen end-on: takes one of its points, and the point of the other curve nearest to that line of
/// sight.
void closestToLineOfSight(XoGeImpPointOnCurve3d& onEndOn, XoGeImpPointOnCurve3d& onOther, const XoGeVector3d& direction,
                          const XoGeTolerance& tol) {
    const XoGeImpLinearEnt3d sight(onEndOn.pointAt(onEndOn.curve()->interval().bound()), direction, false, false);
    XoGeImpPointOnCurve3d onSight;
    onOther.curve()->closestBoundPointTo(&sight, onOther, onSight, tol);
}

/// What a screen shows of a curve seen along its normal: a curve, a point entity when the curve runs along the line of
/// sight, or null when a part of it casts no image. A composite's own image leaves out the pieces that cast no curve,
/// and a search on it would miss them, so its pieces are looked at first.
XoGeOwned<XoGeImpEntity3d> imageOn(const XoGeImpPlanarEnt& screen, const XoGeImpCurve3d& curve,
                                   const XoGeTolerance& tol) {
    const XoGeImpCompositeCurve3d* composite = asCompositeCurve(&curve);
    if (!composite)
        return XoGeOwned<XoGeImpEntity3d>(curve.orthoProject(screen, tol));
    XoGeOwned<XoGeImpEntity3d> pointImage;
    bool showsACurve = false;
    for (const auto& part : composite->piecesInRange(composite->interval(), tol)) {
        XoGeOwned<XoGeImpEntity3d> image(composite->piece(part.index)->orthoProject(screen, tol));
        if (!image)
            return nullptr;
        if (image->belongsToKind(XoGeEntityType::Curve3d, false))
            showsACurve = true;
        else if (!pointImage)
            pointImage = std::move(image);
    }
    return showsACurve ? XoGeOwned<XoGeImpEntity3d>(curve.orthoProject(screen, tol)) : std::move(pointImage);
}

/// True for a composite whose own image would hide some of its pieces from a search on it: some pieces cast a curve
/// on the screen and others only a point, and its image holds only the curves; or its pieces cast only points, at more
/// than one place, and its image is one of them.
bool hidesPiecesInItsImage(const XoGeImpCompositeCurve3d& composite, const XoGeImpPlanarEnt& screen,
                           const XoGeTolerance& tol) {
    bool showsACurve = false;
    bool showsPointsApart = false;
    std::optional<XoGePoint3d> firstPoint;
    for (const auto& part : composite.piecesInRange(composite.interval(), tol)) {
        const XoGeOwned<XoGeImpEntity3d> image(composite.piece(part.index)->orthoProject(screen, tol));
        if (!image)
            return false;
        if (image->belongsToKind(XoGeEntityType::Curve3d, false)) {
            showsACurve = true;
        } else if (image->belongsToKind(XoGeEntityType::PointEnt3d, false)) {
            const XoGePoint3d point = static_cast<const XoGeImpPointEnt3d&>(*image).point3d();
            showsPointsApart = showsPointsApart || (firstPoint && !point.isEqualTo(*firstPoint, tol));
            firstPoint = firstPoint.value_or(point);
        }
    }
    return firstPoint && (showsACurve || showsPointsApart);
}

/// The part of a vector that a screen with this unit normal shows.
XoGeVector3d acrossSight(const XoGeVector3d& vector, const XoGeVector3d& unitSight) {
    return vector - unitSight * vector.dotProduct(unitSight);
}

/// Closest points along a sight of a composite and another curve, piece by piece: the pair nearest across the sight
/// wins, the earliest among equals.
void closestPiecePointsAlong(const XoGeImpCompositeCurve3d& composite, const XoGeImpCurve3d* other,
                             const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onComposite,
                             XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) {
    const XoGeVector3d unitSight = direction.normal(XoGeTolerance::standard);
    bool found = false;
    double nearest = 0.0;
    double param = composite.interval().lower();
    double otherParam = other->interval().bound();
    XoGePoint3d point = composite.pointAt(param);
    XoGePoint3d otherPoint = other->pointAt(otherParam);
    for (const auto& [index, range] : composite.piecesInRange(composite.interval(), tol)) {
        const XoGeTrimmedCurve part(composite.piece(index), range);
        XoGeImpPointOnCurve3d onPart(part.get());
        XoGeImpPointOnCurve3d partner(other);
        part->closestBoundPointAlong(other, direction, onPart, partner, tol);
        const double gap = acrossSight(onPart.point3d() - partner.point3d(), unitSight).squaredLength();
        if (found && !(gap < nearest))
            continue;
        found = true;
        nearest = gap;
        param = composite.globalParam(onPart.parameter(), index);
        otherParam = partner.parameter();
        point = onPart.point3d();
        otherPoint = partner.point3d();
    }
    onComposite.setCurve(&composite).setParameter(param, point);
    onOther.setCurve(other).setParameter(otherParam, otherPoint);
}

/// Closest points along a sight of two curves whose images show all of them: found between the images, and taken
/// back along the sight.
void closestPointsOfImages(const XoGeImpCurve3d& a, const XoGeImpCurve3d& b, const XoGeImpPlanarEnt& screen,
                           const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onA, XoGeImpPointOnCurve3d& onB,
                           const XoGeTolerance& tol) {
    const XoGeOwned<XoGeImpEntity3d> imageA = imageOn(screen, a, tol);
    const XoGeOwned<XoGeImpEntity3d> imageB = imageOn(screen, b, tol);
    onA.setCurve(&a);
    onB.setCurve(&b);
    const auto isPoint = [](const auto& image) {
        return image && image->belongsToKind(XoGeEntityType::PointEnt3d, false);
    };

    if (isPoint(imageA) && isPoint(imageB)) {
        onA.setParameter(a.interval().bound());
        onB.setParameter(b.interval().bound());
    } else if (isPoint(imageA)) {
        closestToLineOfSight(onA, onB, direction, tol);
    } else if (isPoint(imageB)) {
        closestToLineOfSight(onB, onA, direction, tol);
    } else if (!imageA || !imageB) {
        a.closestBoundPointTo(&b, onA, onB, tol);
    } else {
        XoGeImpPointOnCurve3d onImageA, onImageB;
        static_cast<const XoGeImpCurve3d&>(*imageA).closestBoundPointTo(
            static_cast<const XoGeImpCurve3d*>(imageB.get()), onImageA, onImageB, XoGeTolerance::standard);
        if (!a.unprojectPoint(&onImageA, &screen, direction, onA, tol))
            a.closestBoundPointAlong(onImageA.point3d(), direction, onA, tol);
        if (!b.unprojectPoint(&onImageB, &screen, direction, onB, tol))
            b.closestBoundPointAlong(onImageB.point3d(), direction, onB, tol);
    }
}

/// A composite's pieces hand over the parameter of their joint for the start of a piece after a gap, which names the
/// end of the piece before it: this gives the point found a parameter that names it.
void namePointFound(XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance& tol) {
    if (const XoGeImpCompositeCurve3d* composite = asCompositeCurve(onCurve.curve())) {
        const XoGePoint3d point = onCurve.point3d();
        onCurve.setParameter(composite->paramOfPoint(onCurve.parameter(), point, tol), point);
    }
}

} // namespace

XoGePoint3d XoGeImpCurve3d::closestPointTo(const XoGeImpSurface* surface, XoGePoint3d& pointOnSurface,
                                           const XoGeTolerance& tol) const {
    XoGePoint3d onThis;
    pointOnSurface = surface->closestPointTo(this, onThis, tol);
    return onThis;
}

void XoGeImpCurve3d::closestBoundPointTo(const XoGeImpSurface* surface, XoGeImpPointOnCurve3d& onCurve,
                                         XoGeImpPointOnSurface& onSurface, const XoGeTolerance& tol) const {
    surface->closestBoundPointTo(this, onCurve, onSurface, tol);
}

XoGePoint3d XoGeImpCurve3d::closestPointTo(const XoGeImpCurve3d* other, XoGePoint3d& pointOnOther,
                                           const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d onThis(this), onOther(other);
    closestBoundPointTo(other, onThis, onOther, tol);
    pointOnOther = onOther.point3d();
    return onThis.point3d();
}

void XoGeImpCurve3d::closestBoundPointTo(const XoGeImpCurve3d* other, XoGeImpPointOnCurve3d& onThis,
                                         XoGeImpPointOnCurve3d& onOther, const XoGeTolerance& tol) const {
    // Newton's method cannot settle on a corner, so these two answer piece by piece.
    if (other->belongsToKind(XoGeEntityType::CompositeCurve3d, false) ||
        other->belongsToKind(XoGeEntityType::Polyline3d, false)) {
        other->closestBoundPointTo(this, onOther, onThis, tol);
        return;
    }
    onThis.setCurve(this);
    onOther.setCurve(other);
    Side a{this, interval().closedAt(farParameter)};
    Side b{other, other->interval().closedAt(farParameter)};
    if (!clipByBlockOf(a, *other))
        other->closestBoundPointTo(onThis.pointAt(a.range.lower()), onOther, tol);
    else if (!clipByBlockOf(b, *this))
        closestBoundPointTo(onOther.pointAt(b.range.lower()), onThis, tol);
    else
        searchClosestPoints(a, b, onThis, onOther, tol);
}

void XoGeImpCurve3d::refineClosestPoints(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB,
                                         XoGeImpPointOnCurve3d& onA, XoGeImpPointOnCurve3d& onB,
                                         const XoGeRange* rangeA, const XoGeRange* rangeB, const XoGeTolerance& tol) {
    constexpr int stepLimit = 44;
    constexpr int clampLimit = 4;
    const XoGeRange boundsA = (rangeA ? *rangeA : curveA->interval()).closedAt(farParameter);
    const XoGeRange boundsB = (rangeB ? *rangeB : curveB->interval()).closedAt(farParameter);
    onA.setCurve(curveA);
    onB.setCurve(curveB);

    int clamps = 0;
    const auto within = [&](const XoGeRange& bounds, double param) {
        clamps += param <= bounds.lower() || param >= bounds.upper();
        return bounds.clamp(param);
    };
    for (int iteration = 0; iteration < stepLimit; ++iteration) {
        const NmVector step = stepTowardsClosest(onA, onB);
        const double s = within(boundsA, onA.parameter() + step[0]);
        const double t = within(boundsB, onB.parameter() + step[1]);
        if (clamps > clampLimit || std::isnan(s + t))
            return;
        const XoGePoint3d oldA = onA.point3d();
        const XoGePoint3d oldB = onB.point3d();
        const XoGePoint3d newA = onA.pointAt(s);
        const XoGePoint3d newB = onB.pointAt(t);
        if (newA.isEqualTo(newB, tol) || (newA.isEqualTo(oldA, tol) && newB.isEqualTo(oldB, tol)))
            return;
    }
}

bool XoGeImpCurve3d::closestEndPoints(const XoGeImpCurve3d* curveA, const XoGeImpCurve3d* curveB, XoGePoint3d& pointA,
                                      XoGePoint3d& pointB, double& paramA, double& paramB, const XoGeTolerance& tol) {
    XoGeClosestPair closest;
    const auto offerEndsOf = [&](const XoGeImpCurve3d* curve, XoGePoint3d& endPoint, double& endParam,
                                 const XoGeImpCurve3d* other, XoGePoint3d& otherPoint, double& otherParam) {
        XoGeImpPointOnCurve3d onOther;
        const auto offer = [&](double param, const XoGePoint3d& end) {
            other->closestBoundPointTo(end, onOther, tol);
            if (!closest.offer(end, onOther.point3d()))
                return;
            endPoint = end;
            endParam = param;
            otherPoint = onOther.point3d();
            otherParam = onOther.parameter();
        };
        const XoGeRange range = curve->interval();
        if (range.hasLowerBound())
            offer(range.lower(), curve->pointAt(range.lower()));
        if (range.hasUpperBound())
            offer(range.upper(), curve->pointAt(range.upper()));
    };
    offerEndsOf(curveA, pointA, paramA, curveB, pointB, paramB);
    offerEndsOf(curveB, pointB, paramB, curveA, pointA, paramA);
    return closest.found();
}

XoGePoint3d XoGeImpCurve3d::closestPointAlong(const XoGeImpCurve3d* other, const XoGeVector3d& direction,
                                              XoGePoint3d& pointOnOther, const XoGeTolerance& tol) const {
    XoGeImpPointOnCurve3d onThis(this), onOther(other);
    closestBoundPointAlong(other, direction, onThis, onOther, tol);
    pointOnOther = onOther.point3d();
    return onThis.point3d();
}

void XoGeImpCurve3d::closestBoundPointAlong(const XoGeImpCurve3d* other, const XoGeVector3d& direction,
                                            XoGeImpPointOnCurve3d& onThis, XoGeImpPointOnCurve3d& onOther,
                                            const XoGeTolerance& tol) const {
    const XoGeImpPlanarEnt screen(XoGePoint3d::origin, direction);
    const XoGeImpCompositeCurve3d* composite = asCompositeCurve(this);
    const XoGeImpCompositeCurve3d* otherComposite = asCompositeCurve(other);
    if (composite && hidesPiecesInItsImage(*composite, screen, tol))
        closestPiecePointsAlong(*composite, other, direction, onThis, onOther, tol);
    else if (otherComposite && hidesPiecesInItsImage(*otherComposite, screen, tol))
        closestPiecePointsAlong(*otherComposite, this, direction, onOther, onThis, tol);
    else
        closestPointsOfImages(*this, *other, screen, direction, onThis, onOther, tol);
    namePointFound(onThis, tol);
    namePointFound(onOther, tol);
}

bool XoGeImpCurve3d::unprojectPoint(const XoGeImpPointEnt3d* projected, const XoGeImpPlanarEnt*,
                                    const XoGeVector3d& direction, XoGeImpPointOnCurve3d& onCurve,
                                    const XoGeTolerance& tol) const {
    const XoGeImpLinearEnt3d sight(projected->point3d(), direction, false, false);
    XoGeIntersectionResults results;
    intersectWith(&sight, XoGeVector3d::zeroVector, results, tol);
    onCurve.setCurve(this);
    if (results.numIntersections() == 0) {
        onCurve.setParameter(interval().bound());
        return false;
    }
    double onThis = 0.0;
    double onSight = 0.0;
    results.getParams(0, onThis, onSight);
    onCurve.setParameter(onThis, results.pointAt(0));
    return true;
}
