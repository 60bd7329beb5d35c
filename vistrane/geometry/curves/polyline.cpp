/*
 * Evaluates, measures, searches, splits and projects a chain of straight segments. Vertices and
 * knots are parallel arrays: placeOf turns a parameter into a segment index and a fraction, and
 * jetAt turns these into a point and a derivative. The length and nearest-point methods walk from
 * stop to stop and treat what lies between two stops as straight. Whatever changes the vertices or
 * knots has to keep both arrays equally long and set the interval to match.
 */
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/polyline.h>
#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>
#include <cmath>

namespace {

// A fraction of exactly 1 gives the end itself, which start + (end - start) may miss by rounding.
// Fractions outside 0 to 1 continue the segment.
XoGePoint3d pointBetween(const XoGePoint3d& start, const XoGePoint3d& end, double fraction) {
    return fraction == 1.0 ? end : start + (end - start) * fraction;
}

/// Where on the segment from `start` along `span` the origin is nearest, from 0 to 1.
double nearestFraction(const XoGeVector3d& start, const XoGeVector3d& span) {
    // Start (-1, 2, 0) and span (4, 0, 0) give 4 / 16 = 0.25. A segment without length answers 0,
    // its start.
    const double squaredLength = span.squaredLength();
    return squaredLength > 0.0 ? std::clamp(-start.dotProduct(span) / squaredLength, 0.0, 1.0) : 0.0;
}

/// A vertex as seen along a line of sight: `offset` leads from the line to the vertex, at right angles.
struct XoGeProjVertexData {
    double param;
    XoGeVector3d offset;
};

// A cheap first test for isOn: a point farther than eps outside the box along some axis is also
// farther than eps from the segment.
bool isNearBoxOf(const XoGePoint3d& start, const XoGePoint3d& end, const XoGePoint3d& point, double eps) {
    for (int k = 0; k < 3; ++k)
        if (point[k] < std::min(start[k], end[k]) - eps || point[k] > std::max(start[k], end[k]) + eps)
            return false;
    return true;
}

} // namespace

XoGeImpPolyline3d::XoGeImpPolyline3d() : XoGeImpSplineEnt3d(XoGeEntityType::Polyline3d) {}

XoGeImpPolyline3d::XoGeImpPolyline3d(const XoGePoint3dArray& vertices) : XoGeImpPolyline3d() {
    m_controlPoints = vertices;
    XoGeImpPolyline3d::useChordLengthParams();
}

XoGeImpPolyline3d::XoGeImpPolyline3d(const XoGePoint3dArray& vertices, const XoGeDoubleArray& params)
    : XoGeImpPolyline3d() {
    // The knots are taken as given, without a check of their count or order.
    m_controlPoints = vertices;
    m_knots.setValues(params);
    m_interval = knotRange();
}

XoGeImpPolyline3d& XoGeImpPolyline3d::operator=(const XoGeImpPolyline3d& other) {
    XoGeImpSplineEnt3d::operator=(other);
    notifyModified();
    return *this;
}

bool XoGeImpPolyline3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::Polyline3d) ||
           XoGeImpSplineEnt3d::belongsToKind(kind, useStoredCode);
}

XoGeImpPolyline3d* XoGeImpPolyline3d::copyForHandle(const void* owner) const {
    return XoGeMake<XoGeImpPolyline3d>(owner, *this).release();
}

XoGeImpPolyline3d* XoGeImpPolyline3d::copy() const {
    return new XoGeImpPolyline3d(*this);
}

bool XoGeImpPolyline3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    return hasSameControlPointsAs(other, tol);
}

void* XoGeImpPolyline3d::createExternalEntity() const {
    return createExternalCurve(*this);
}

bool XoGeImpPolyline3d::useChordLengthParams() {
    m_knots.setCount(controlPointCount());
    // Vertices (0, 0, 0), (3, 4, 0) and (3, 6, 0) get the knots 0, 5 and 7. Coinciding neighbours
    // get equal knots, which placeOf has to step over.
    for (int i = 0; i < knotCount(); ++i)
        m_knots[i] = i == 0 ? 0.0 : m_knots[i - 1] + m_controlPoints[i].distanceTo(m_controlPoints[i - 1]);
    m_interval = knotRange();
    notifyModified();
    return true;
}

XoGeImpPolyline3d::Place XoGeImpPolyline3d::placeOf(double param) const {
    const auto hasSpan = [this](int index) { return m_knots[index] < m_knots[index + 1]; };
    XoGeIntervalHandle span;
    int index = m_knots.locateSpan(order(), param, span);

    // Repeated knots can be met only at the two ends.
    while (!hasSpan(index) && index > 0)
        --index;
    // Stops at the last segment, so that index + 1 remains a knot. With the knots 0, 0, 5 a search
    // that begins at index 0 ends at index 1.
    while (!hasSpan(index) && index + 2 < knotCount())
        ++index;
    // The fraction is not clamped: below the first knot it is negative and above the last it
    // exceeds 1, which continues the end segments. If all knots coincide it is 0.
    return {index, hasSpan(index) ? (param - m_knots[index]) / (m_knots[index + 1] - m_knots[index]) : 0.0};
}

XoGeCurveJet XoGeImpPolyline3d::jetAt(double param) const {
    // placeOf needs a segment, so a single vertex answers with itself and an empty polyline with
    // the origin.
    if (controlPointCount() < 2)
        return {pointAtLower(), {}};
    const auto [i, fraction] = placeOf(param);
    const double width = m_knots[i + 1] - m_knots[i];
    // The derivative is the segment's vector over its knot width: (10, 0, 0) between the knots 2
    // and 7 gives (2, 0, 0). At a vertex it belongs to the segment that placeOf chose.
    return {pointBetween(m_controlPoints[i], m_controlPoints[i + 1], fraction),
            {width > 0.0 ? (m_controlPoints[i + 1] - m_controlPoints[i]) / width : XoGeVector3d()}};
}

XoGePoint3d XoGeImpPolyline3d::pointAt(double param) const {
    return jetAt(param).point;
}

XoGePoint3d XoGeImpPolyline3d::pointAt(double param, int numDeriv, XoGeVector3dArray& derivatives) const {
    return jetAt(param).writeTo(numDeriv, derivatives);
}

// The requested number of derivatives is ignored, and the cache is filled up to its highest order.
void XoGeImpPolyline3d::evaluate(int, XoGePointEvalCache& cache, bool) const {
    jetAt(cache.parameter()).writeTo(XoGePointEvalCache::highestOrder, cache);
}

XoGePoint3d XoGeImpPolyline3d::pointAtLower() const {
    return m_controlPoints.isEmpty() ? XoGePoint3d::origin : m_controlPoints.first();
}

XoGePoint3d XoGeImpPolyline3d::pointAtUpper() const {
    return m_controlPoints.isEmpty() ? XoGePoint3d::origin : m_controlPoints.last();
}

bool XoGeImpPolyline3d::isInRange(double param, const XoGeTolerance& tol) const {
    return param >= knotRangeLower() - tol.equalPoint && param <= knotRangeUpper() + tol.equalPoint;
}

bool XoGeImpPolyline3d::isOn(const XoGePoint3d& point, double& param, const XoGeTolerance& tol) const {
    bool found = false;
    double best = tol.equalPoint;
    for (int i = 0; i + 1 < controlPointCount(); ++i) {
        const XoGePoint3d& start = m_controlPoints[i];
        const XoGePoint3d& end = m_controlPoints[i + 1];
        if (!isNearBoxOf(start, end, point, tol.equalPoint))
            continue;
        const double fraction = nearestFraction(start - point, end - start);
        const double distance = point.distanceTo(pointBetween(start, end, fraction));
        // The first hit may lie exactly at the tolerance, but a later one must be strictly closer.
        // At a shared vertex the earlier segment therefore keeps its parameter. Without a hit
        // param is left untouched.
        if (found ? distance < best : distance <= best) {
            found = true;
            best = distance;
            param = std::lerp(m_knots[i], m_knots[i + 1], fraction);
        }
    }
    return found;
}

double XoGeImpPolyline3d::parameterOf(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    double param = 0.0;
    return isOn(point, param, tol) ? param : -1.0;
}

// Relies on the zero vector having a zero normal: seenAt then takes nothing away, and the full
// distance counts.
void XoGeImpPolyline3d::closestBoundPointTo(const XoGePoint3d& point, XoGeImpPointOnCurve3d& onCurve,
                                            const XoGeTolerance& tol) const {
    closestBoundPointAlong(point, XoGeVector3d::zeroVector, onCurve, tol);
}

void XoGeImpPolyline3d::closestBoundPointAlong(const XoGePoint3d& point, const XoGeVector3d& direction,
                                               XoGeImpPointOnCurve3d& onCurve, const XoGeTolerance&) const {
    // Removing the part along the sight is linear, so a straight segment stays straight and
    // nearestFraction can work on the flattened offsets.
    const XoGeVector3d sight = direction.normal();
    const auto seenAt = [&](double param) {
        const XoGeVector3d offset = pointAt(param) - point;
        return XoGeProjVertexData{param, offset - sight * sight.dotProduct(offset)};
    };

    const XoGeDoubleArray stops = stopsBetween(intervalLower(), intervalUpper());
    XoGeProjVertexData start = seenAt(stops.first());
    XoGeProjVertexData best = start;
    for (int i = 1; i < stops.length(); ++i) {
        const XoGeProjVertexData end = seenAt(stops[i]);
        const double fraction = nearestFraction(start.offset, end.offset - start.offset);
        const XoGeVector3d offset = start.offset + (end.offset - start.offset) * fraction;
        // Among equally near places the first one wins.
        if (offset.squaredLength() < best.offset.squaredLength())
            best = {std::lerp(start.param, end.param, fraction), offset};
        start = end;
    }
    onCurve.setCurve(this).setParameter(best.param);
}

double XoGeImpPolyline3d::length(double fromParam, double toParam, double) const {
    // The stops run from fromParam to toParam in either direction, so the sum is positive and the
    // sign is set at the end.
    const XoGeDoubleArray stops = stopsBetween(fromParam, toParam);
    double sum = 0.0;
    for (int i = 1; i < stops.length(); ++i)
        sum += pointAt(stops[i - 1]).distanceTo(pointAt(stops[i]));
    return toParam < fromParam ? -sum : sum;
}

double XoGeImpPolyline3d::parameterAtLength(double fromParam, double length, bool forward, double) const {
    // A negative length turns the direction round, so going backward by -3 is going forward by 3.
    const bool onwards = forward == (length >= 0.0);
    // A start already beyond the interval's end is its own limit, so the walk cannot turn back.
    const XoGeDoubleArray stops =
        stopsBetween(fromParam, onwards ? std::max(fromParam, intervalUpper()) : std::min(fromParam, intervalLower()));
    double remaining = std::abs(length);
    for (int i = 1; i < stops.length(); ++i) {
        const double stretch = pointAt(stops[i - 1]).distanceTo(pointAt(stops[i]));
        // With stretches of 5 and 2, a length of 6 leaves 1 for the second, and the answer lies
        // halfway along it. The strict comparison also keeps a stretch of zero out of the
        // division.
        if (stretch > remaining)
            return std::lerp(stops[i - 1], stops[i], remaining / stretch);
        remaining -= stretch;
    }
    // The length reaches to the limit or past it, so the limit is the answer.
    return stops.last();
}

// Strictly inside both the interval and the knots, so the continued ends cannot be split.
bool XoGeImpPolyline3d::canSplitAt(double param) const {
    return param > std::max(intervalLower(), knotRangeLower()) && param < std::min(intervalUpper(), knotRangeUpper());
}

void XoGeImpPolyline3d::splitInto(double param, XoGeImpPolyline3d& before, XoGeImpPolyline3d& after) const {
    // One index serves both arrays, which keeps vertices and knots paired. Splitting the knots 0,
    // 5, 7 at 6 gives 0, 5, 6 and 6, 7. A split exactly at an inner knot leaves that knot twice in
    // one of the pieces.
    const int index = placeOf(param).index;
    splitValues(m_controlPoints, index, pointAt(param), before.m_controlPoints, after.m_controlPoints);
    splitValues<double>(m_knots, index, param, before.m_knots, after.m_knots);
    // The outer bounds come from the interval and not from the knots, so a narrowed polyline gives
    // narrowed pieces.
    before.m_interval.set(intervalLower(), param);
    after.m_interval.set(param, intervalUpper());
    setTypeCodeOf(before, type(false));
    setTypeCodeOf(after, type(false));
}

void XoGeImpPolyline3d::splitAtParameter(double param, XoGeImpCurve3d*& piece1, XoGeImpCurve3d*& piece2) const {
    piece1 = piece2 = nullptr;
    if (!canSplitAt(param))
        return;
    auto before = XoGeMake<XoGeImpPolyline3d>(this);
    auto after = XoGeMake<XoGeImpPolyline3d>(this);
    splitInto(param, *before, *after);
    // The pieces are released once both are complete; until then the outputs stay null.
    piece1 = before.release();
    piece2 = after.release();
}

XoGeImpEntity3d* XoGeImpPolyline3d::project(const XoGeImpPlanarEnt* plane, const XoGeVector3d& direction,
                                            const XoGeTolerance&) const {
    XoGeOwned<XoGeImpPolyline3d> image(copyForHandle(this));
    image->transformBy(plane->projectionAlong(direction));
    // Projection shortens segments by different shares, so the old knots no longer measure length.
    // This also resets the image's interval to all its knots.
    image->useChordLengthParams();
    if (m_interval != knotRange() && controlPointCount() >= 2) {
        // Vertices keep their indices, so a bound is carried over by segment and fraction. If the
        // knots 0, 5, 7 become 0, 3, 5, the bound 6 lies halfway along the second segment and
        // becomes 4.
        image->m_interval = mappedRange(m_interval, [&](double param) {
            const auto [i, fraction] = placeOf(param);
            return std::lerp(image->m_knots[i], image->m_knots[i + 1], fraction);
        });
    }
    return image.release();
}

XoGeImpBoundBlock3d& XoGeImpPolyline3d::boundingBlock(XoGeImpBoundBlock3d& block, int, const XoGeRange*,
                                                      bool keepOriented) const {
    // The axis-aligned box is set first, and it remains the answer when there are no vertices to
    // find principal axes for.
    block = boxAround(m_controlPoints);
    if (!keepOriented && !m_controlPoints.isEmpty())
        block.setToPrincipalBox(m_controlPoints, XoGeTolerance::standard.equalPoint);
    return block.swell(blockMargin);
}
