/*
 * Represents a plane by an origin and two axes that may be skew, with a unit normal derived from
 * them and a parameter range along each axis. The set overloads all end in setFrame, which stores
 * the frame, recomputes the normal and then notifies. A reversed plane has the normal opposite to
 * uAxis x vAxis, so code that builds axes for a wanted normal has to allow for the flag.
 * Evaluation works through a cache that carries the parameter and possibly a transform; point and
 * projection queries use the stored members directly.
 */
#include <vistrane/geometry/plane_impl.h>

#include <vistrane/geometry/external_library.h>
#include <vistrane/geometry/line_impl.h>

#include <cmath>

namespace {

struct XoGePlaneEvalData : XoGeEvaluatorDataSurface {
    XoGePoint3d origin;
    XoGeVector3d uAxis;
    XoGeVector3d vAxis;
};

// The plane's frame as this cache sees it, with the cache's transform already applied. It is built
// on the first call and kept as scratch data in the cache, so evaluate and evalNormal transform
// the axes only once between them.
const XoGePlaneEvalData& evalDataOf(const XoGeImpPlanarEnt& plane, XoGeSurfaceEvalCache& cache) {
    if (const auto* existing = cache.scratch<XoGePlaneEvalData>())
        return *existing;
    auto& data = cache.makeScratch<XoGePlaneEvalData>(&plane);
    plane.axesAndOrigin(data.origin, data.uAxis, data.vAxis);
    if (const XoGeMatrix3d* transform = cache.transform()) {
        data.origin.transformBy(*transform);
        data.uAxis.transformBy(*transform);
        data.vAxis.transformBy(*transform);
    }
    return data;
}

// The order of the factors matters: x and y axes give +z, or -z when reversed.
XoGeVector3d unitNormal(const XoGeVector3d& uAxis, const XoGeVector3d& vAxis, bool reversed) {
    const XoGeVector3d normal = uAxis.crossProduct(vAxis).normal();
    return reversed ? -normal : normal;
}

// The line starts at the plane's zero of the running parameter and keeps the axis at its full
// length, so its own parameter equals the plane's u or v. That is why the plane's range serves as
// the interval, and why it is set before the direction is reversed.
std::unique_ptr<XoGeImpCurve3d> makeEdge(const XoGePoint3d& point, const XoGeVector3d& axis, const XoGeRange& range,
                                         bool reversed) {
    auto edge = std::make_unique<XoGeImpLinearEnt3d>(point, axis, range.hasLowerBound(), range.hasUpperBound());
    edge->setInterval(range, true);
    if (reversed)
        edge->reverseDirection();
    return edge;
}

} // namespace

XoGeImpPlanarEnt::XoGeImpPlanarEnt() {
    setType(XoGeEntityType::Plane);
}

XoGeImpPlanarEnt::XoGeImpPlanarEnt(const XoGePoint3d& p1, const XoGePoint3d& origin, const XoGePoint3d& p3,
                                   bool bounded) {
    set(p1, origin, p3, bounded);
}

XoGeImpPlanarEnt::XoGeImpPlanarEnt(const XoGePoint3d& origin, const XoGeVector3d& uAxis, const XoGeVector3d& vAxis,
                                   bool bounded) {
    set(origin, uAxis, vAxis, bounded);
}

XoGeImpPlanarEnt::XoGeImpPlanarEnt(const XoGePoint3d& origin, const XoGeVector3d& normal) {
    set(origin, normal);
}

XoGeImpPlanarEnt::XoGeImpPlanarEnt(double a, double b, double c, double d) {
    set(a, b, c, d);
}

XoGeImpPlanarEnt& XoGeImpPlanarEnt::operator=(const XoGeImpPlanarEnt& other) {
    XoGeImpSurface::operator=(other);
    m_origin = other.m_origin;
    m_normal = other.m_normal;
    m_givenConstant = other.m_givenConstant;
    m_uAxis = other.m_uAxis;
    m_vAxis = other.m_vAxis;
    m_uRange = other.m_uRange;
    m_vRange = other.m_vRange;
    // Comes last, so that whoever is notified finds every member already at its new value.
    notifyModified();
    return *this;
}

XoGeImpPlanarEnt& XoGeImpPlanarEnt::set(const XoGePoint3d& p1, const XoGePoint3d& origin, const XoGePoint3d& p3,
                                        bool bounded) {
    // A reversed plane turns its v axis away from p3, which then lies at v = -1.
    const XoGeRange towardsP3 = m_normalReversed ? XoGeRange(-1.0, 0.0) : XoGeRange(0.0, 1.0);
    // With p1 = (1, 0, 0), p3 = (0, 1, 0) and the origin at zero, a reversed plane stores v = (0,
    // -1, 0). Then u x v is -z, the flag turns it to +z, and v = -1 leads back to p3.
    return setFrame(origin, p1 - origin, m_normalReversed ? origin - p3 : p3 - origin, bounded, towardsP3);
}

XoGeImpPlanarEnt& XoGeImpPlanarEnt::set(const XoGePoint3d& origin, const XoGeVector3d& uAxis, const XoGeVector3d& vAxis,
                                        bool bounded) {
    // The axes are taken as given, unlike in the three-point form, so on a reversed plane the
    // normal comes out opposite to uAxis x vAxis.
    return setFrame(origin, uAxis, vAxis, bounded, XoGeRange(0.0, 1.0));
}

// The common end of the set overloads. `boundedV` counts only when `bounded` is true; otherwise
// both ranges are left open. The axes have to be stored before updateNormal, which reads them.
XoGeImpPlanarEnt& XoGeImpPlanarEnt::setFrame(const XoGePoint3d& origin, const XoGeVector3d& uAxis,
                                             const XoGeVector3d& vAxis, bool bounded, const XoGeRange& boundedV) {
    m_origin = origin;
    m_uAxis = uAxis;
    m_vAxis = vAxis;
    m_uRange = bounded ? XoGeRange(0.0, 1.0) : XoGeRange();
    m_vRange = bounded ? boundedV : XoGeRange();
    setType(bounded ? XoGeEntityType::BoundedPlane : XoGeEntityType::Plane);
    updateNormal();
    notifyModified();
    return *this;
}

// Picks a unit u across the normal and v = normal x u, so that u x v points along the normal
// again. On a reversed plane v is negated first, and the flag then cancels that sign, so the plane
// faces along the given normal either way.
XoGeImpPlanarEnt& XoGeImpPlanarEnt::set(const XoGePoint3d& origin, const XoGeVector3d& normal) {
    const XoGeVector3d uAxis = normal.orthogonalUnit();
    const XoGeVector3d vAxis = normal.crossProduct(uAxis).normal();
    return set(origin, uAxis, m_normalReversed ? -vAxis : vAxis, false);
}

// The plane a x + b y + c z + d = 0. The coefficients need not be normalised, but (a, b, c) must
// not be zero, as it is divided by its length. For (0, 0, 2, -6) the length is 2, the normal +z
// and the origin (0, 0, 3).
XoGeImpPlanarEnt& XoGeImpPlanarEnt::set(double a, double b, double c, double d) {
    const double length = XoGeVector3d(a, b, c).length();
    const XoGeVector3d normal = XoGeVector3d(a, b, c) / length;
    set(XoGePoint3d::origin - normal * (d / length), normal);
    // Coefficients that came from a plane come back unchanged, so saving and loading it again does not drift.
    constexpr double unitRounding = 1e-15;
    // Has to follow the call above, which recomputes the normal by cross products and clears the
    // stored constant.
    if (std::abs(length - 1.0) < unitRounding) {
        m_normal = {a, b, c};
        m_givenConstant = d;
    }
    return *this;
}

XoGeImpPlanarEnt& XoGeImpPlanarEnt::setUnbounded() {
    m_uRange.setUnbounded();
    m_vRange.setUnbounded();
    notifyModified();
    return *this;
}

// To be called after each change to the axes or the reversed flag. The given d belonged to the
// former plane, so from here on getCoefficients works it out from the origin.
void XoGeImpPlanarEnt::updateNormal() {
    m_normal = unitNormal(m_uAxis, m_vAxis, m_normalReversed);
    m_givenConstant.reset();
}

void XoGeImpPlanarEnt::axesAndOrigin(XoGePoint3d& origin, XoGeVector3d& uAxis, XoGeVector3d& vAxis) const {
    origin = m_origin;
    uAxis = m_uAxis;
    vAxis = m_vAxis;
}

// Keeps the direction of u and turns v square to it, on the side where v already lies. The
// reversed flag is left out, so xAxis x yAxis follows uAxis x vAxis and not necessarily normal().
// Axes (2, 0, 0) and (1, 1, 0) give (1, 0, 0) and (0, 1, 0).
void XoGeImpPlanarEnt::orthonormalFrame(XoGePoint3d& origin, XoGeVector3d& xAxis, XoGeVector3d& yAxis) const {
    origin = m_origin;
    xAxis = m_uAxis.normal();
    yAxis = unitNormal(m_uAxis, m_vAxis, false).crossProduct(m_uAxis).normal();
}

void XoGeImpPlanarEnt::getCoefficients(double& a, double& b, double& c, double& d) const {
    a = m_normal.x;
    b = m_normal.y;
    c = m_normal.z;
    d = m_givenConstant.value_or(-m_normal.dotProduct(m_origin.toVector()));
}

XoGePoint3d XoGeImpPlanarEnt::projectAlong(const XoGePoint3d& point, const XoGeVector3d& direction) const {
    if (direction.isAtRightAngleTo(m_normal))
        return point;
    // The length of the direction cancels out. From (0, 0, 4) along (1, 0, 2) onto the XY plane,
    // the factor is 4 / 2 = 2 and the result (-2, 0, 0).
    return point - direction * (signedDistanceTo(point) / direction.dotProduct(m_normal));
}

XoGeMatrix3d XoGeImpPlanarEnt::projectionAlong(const XoGeVector3d& direction) const {
    // The same test as in projectAlong, so that the matrix and the point version agree on which
    // directions leave points unmoved.
    if (direction.isAtRightAngleTo(m_normal))
        return XoGeMatrix3d::identity;
    // A projection along a fixed direction is affine, so the images of the origin and the three
    // axes determine it. The axes are projected as vectors, without the plane's offset, which
    // enters through the origin's image alone.
    const auto image = [&](const XoGeVector3d& axis) { return axis.projectAlong(m_normal, direction); };
    return XoGeMatrix3d().setFrame(projectAlong(XoGePoint3d::origin, direction), image(XoGeVector3d::xAxis),
                                   image(XoGeVector3d::yAxis), image(XoGeVector3d::zAxis));
}

bool XoGeImpPlanarEnt::isAlignedWith(const XoGeImpPlanarEnt& other, const XoGeTolerance& tol) const {
    return m_normal.isAlignedWith(other.m_normal, tol);
}

// A line is parallel to the plane when it is perpendicular to the normal.
bool XoGeImpPlanarEnt::isAlignedWithLine(const XoGeImpLinearEnt3d& line, const XoGeTolerance& tol) const {
    return m_normal.isAtRightAngleTo(line.vector(), tol);
}

bool XoGeImpPlanarEnt::isSamePlaneAs(const XoGeImpPlanarEnt& other, const XoGeTolerance& tol) const {
    return carries(other.m_origin, tol) && isAlignedWith(other, tol);
}

bool XoGeImpPlanarEnt::carries(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    // Axes that span almost nothing give no unit normal, and then signed distances say nothing.
    constexpr double surelyUnit = 0.5;
    if (m_normal.squaredLength() > surelyUnit)
        return std::abs(signedDistanceTo(point)) <= tol.equalPoint;
    // Goes to the parameters and back, and accepts the point if it returns to its place. Exactly
    // parallel axes lead to 0 / 0, and the comparison with NaN then yields false.
    const auto [u, v] = parameterOf(point, tol);
    return pointAt(u, v).isEqualTo(point, tol);
}

bool XoGeImpPlanarEnt::isWithinBounds(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    if (!isBounded())
        return true;
    // Each parameter is clamped on its own and the overshoot measured in space, because the axes
    // may have any length. With a u axis of length 100 and a tolerance of 0.01, u = 1.00005 lies
    // only 0.005 beyond the bound and still counts as inside.
    const auto [u, v] = parameterOf(point, tol);
    const double clampedU = m_uRange.clamp(u);
    const double clampedV = m_vRange.clamp(v);
    return (clampedU == u || point.isEqualTo(pointAt(clampedU, v), tol)) &&
           (clampedV == v || point.isEqualTo(pointAt(u, clampedV), tol));
}

bool XoGeImpPlanarEnt::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::PlanarEnt || XoGeImpSurface::belongsToKind(kind, useStoredCode);
}

XoGeImpPlanarEnt* XoGeImpPlanarEnt::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpPlanarEnt(*this);
}

XoGeImpPlanarEnt* XoGeImpPlanarEnt::copy() const {
    return new XoGeImpPlanarEnt(*this);
}

// Compares the frames, not the point sets: the same plane with other axes or another origin is
// unequal here, while isSamePlaneAs accepts it. The cast relies on the base comparison having
// turned away other kinds of entity.
bool XoGeImpPlanarEnt::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    if (!XoGeImpSurface::isEqualTo(other, tol))
        return false;
    const auto& plane = static_cast<const XoGeImpPlanarEnt&>(*other);
    return m_origin.isEqualTo(plane.m_origin, tol) && m_uAxis.isEqualTo(plane.m_uAxis, tol) &&
           m_vAxis.isEqualTo(plane.m_vAxis, tol);
}

XoGeImpEntity3d& XoGeImpPlanarEnt::transformBy(const XoGeMatrix3d& matrix) {
    m_origin.transformBy(matrix);
    m_uAxis.transformBy(matrix);
    m_vAxis.transformBy(matrix);
    // Under a mirroring matrix the cross product of the moved axes lands on the wrong side, which
    // the flag makes up for. Mirroring z leaves the axes of the XY plane alone, yet the normal
    // becomes -z, so a point that moves from z = 1 to z = -1 keeps its signed distance of 1. The
    // flag must change before updateNormal reads it.
    if (matrix.determinant() < 0.0)
        m_normalReversed = !m_normalReversed;
    updateNormal();
    notifyTransformed(matrix);
    return *this;
}

void* XoGeImpPlanarEnt::createExternalEntity() const {
    return createExternalSurface(*this);
}

bool XoGeImpPlanarEnt::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return isBounded() ? XoGeImpSurface::isOn(point, tol) : carries(point, tol);
}

// Solves for skew axes. acrossV lies in the plane at right angles to v, so its dot product removes
// both the v part and the height above the plane, leaving u; acrossU does the same for v. With
// axes (2, 0, 0) and (1, 1, 0), the offset (3, 1, 5) gives -4 / -4 = 1 for u and 4 / 4 = 1 for v.
// Parallel axes make the divisors zero.
XoGePoint2d XoGeImpPlanarEnt::parameterOf(const XoGePoint3d& point, const XoGeTolerance&) const {
    const XoGeVector3d normal = m_uAxis.crossProduct(m_vAxis);
    const XoGeVector3d acrossU = normal.crossProduct(m_uAxis);
    const XoGeVector3d acrossV = normal.crossProduct(m_vAxis);
    const XoGeVector3d offset = point - m_origin;
    return {acrossV.dotProduct(offset) / acrossV.dotProduct(m_uAxis),
            acrossU.dotProduct(offset) / acrossU.dotProduct(m_vAxis)};
}

// The edges run counter-clockwise as seen from the side of uAxis x vAxis: lower v, upper u, upper
// v, lower u, the last two reversed. On the unit square this is (0, 0), (1, 0), (1, 1), (0, 1) and
// back. An open side leaves its slot null, and findEdgeCrossings depends on the sense of rotation.
bool XoGeImpPlanarEnt::getBoundaryCurves(Edges& edges) const {
    edges = {};
    if (m_vRange.hasLowerBound())
        edges[0] = makeEdge(pointAt(0.0, m_vRange.lower()), m_uAxis, m_uRange, false);
    if (m_uRange.hasUpperBound())
        edges[1] = makeEdge(pointAt(m_uRange.upper(), 0.0), m_vAxis, m_vRange, false);
    if (m_vRange.hasUpperBound())
        edges[2] = makeEdge(pointAt(0.0, m_vRange.upper()), m_uAxis, m_uRange, true);
    if (m_uRange.hasLowerBound())
        edges[3] = makeEdge(pointAt(m_uRange.lower(), 0.0), m_vAxis, m_vRange, true);
    return isBounded();
}

// The axes stay as they are, so every (u, v) keeps its point. A given d would now have the wrong
// sign and is dropped.
XoGeImpSurface& XoGeImpPlanarEnt::reverseNormal() {
    m_normal.negate();
    m_givenConstant.reset();
    return XoGeImpSurface::reverseNormal();
}

void XoGeImpPlanarEnt::getEnvelope(XoGeRange& uRange, XoGeRange& vRange) const {
    uRange = m_uRange;
    vRange = m_vRange;
}

void XoGeImpPlanarEnt::getOpenEnvelope(XoGeRange& uRange, XoGeRange& vRange) const {
    uRange.setUnbounded();
    vRange.setUnbounded();
}

void XoGeImpPlanarEnt::setEnvelope(const XoGeRange& uRange, const XoGeRange& vRange) {
    m_uRange = uRange;
    m_vRange = vRange;
    // Whatever tolerance the caller's ranges carried is replaced by the default one.
    m_uRange.setTolerance(XoGeRange::defaultTolerance);
    m_vRange.setTolerance(XoGeRange::defaultTolerance);
    notifyBoundsChanged();
}

void XoGeImpPlanarEnt::evaluate(int numDeriv, XoGeSurfaceEvalCache& cache, bool withFirstDerivs) const {
    const XoGePlaneEvalData& data = evalDataOf(*this, cache);
    // A position that is already valid is kept, so one supplied along with the parameter is not
    // overwritten.
    if (!cache.isPositionValid())
        cache.setPosition(data.origin + data.uAxis * cache.parameter().x + data.vAxis * cache.parameter().y);
    // Asking for second derivatives alone does not fill in the first ones; `withFirstDerivs` does
    // that.
    if (numDeriv == 1 || withFirstDerivs) {
        cache.setDerivU(1, data.uAxis);
        cache.setDerivV(1, data.vAxis);
    }
    // The plane is linear in u and v, so all second derivatives vanish.
    if (numDeriv == 2) {
        cache.setDerivU(2, XoGeVector3d::zeroVector);
        cache.setDerivV(2, XoGeVector3d::zeroVector);
        cache.setDerivUV(XoGeVector3d::zeroVector);
    }
}

void XoGeImpPlanarEnt::evalNormal(XoGeSurfaceEvalCache& cache) const {
    evaluate(0, cache, false);
    const XoGePlaneEvalData& data = evalDataOf(*this, cache);
    // m_normal knows nothing of the cache's transform, so the normal is taken afresh from the
    // transformed axes.
    cache.setNormal(unitNormal(data.uAxis, data.vAxis, m_normalReversed));
}
