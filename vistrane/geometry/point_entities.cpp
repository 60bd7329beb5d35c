/*
 * Implements points in space: one that stores its coordinates, and two that are bound to a curve
 * or a surface at a parameter. A bound point keeps a link to its host and an evaluation cache; the
 * position is computed when first asked for and then reused. Changing the parameter or the host
 * updates the cache and notifies, while the host reports its own changes and its end through
 * onModified and onDeleted. A transform applies to the point's cache and leaves the host alone.
 */
#include <vistrane/geometry/point_entities.h>

#include <vistrane/geometry/curves/curve.h>
#include <vistrane/geometry/surface_impl.h>

#include <utility>

namespace {

/// Moves a bound point's link to another curve or surface. The new link comes first: the old host may die with its
/// link and take the new one along.
template <typename Host>
void rebind(const XoGeImpObject& point, const Host*& host, const Host* newHost, std::string_view association) {
    if (newHost)
        point.link(newHost, association);
    // The member already names the new host while unlink runs on the old one. The old host may be
    // null here, when the point was unbound.
    point.unlink(std::exchange(host, newHost), association);
}

bool areEqualHosts(const XoGeImpEntity3d* a, const XoGeImpEntity3d* b, const XoGeTolerance& tol) {
    // Two unbound points count as having equal hosts.
    return a == b || (a && b && a->isEqualTo(b, tol));
}

} // namespace

bool XoGeImpPointEnt3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return namesClass(kind, useStoredCode, XoGeEntityType::PointEnt3d) ||
           XoGeImpEntity3d::belongsToKind(kind, useStoredCode);
}

bool XoGeImpPointEnt3d::isOn(const XoGePoint3d& point, const XoGeTolerance& tol) const {
    return point3d().isEqualTo(point, tol);
}

XoGeImpPosition3d::XoGeImpPosition3d(const XoGePoint3d& point)
    : XoGeImpPointEnt3d(XoGeEntityType::Position3d), m_point(point) {}

bool XoGeImpPosition3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::Position3d || XoGeImpPointEnt3d::belongsToKind(kind, useStoredCode);
}

XoGeImpPosition3d* XoGeImpPosition3d::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpPosition3d(*this);
}

XoGeImpPosition3d* XoGeImpPosition3d::copy() const {
    return new XoGeImpPosition3d(*this);
}

bool XoGeImpPosition3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    // Once the kinds match, the other point is asked through isOn, so no cast is needed.
    return other->storedType() == storedType() && other->isOn(m_point, tol);
}

XoGeImpEntity3d& XoGeImpPosition3d::transformBy(const XoGeMatrix3d& matrix) {
    m_point.transformBy(matrix);
    notifyTransformed(matrix);
    return *this;
}

XoGeImpPointOnCurve3d::XoGeImpPointOnCurve3d() : XoGeImpPointEnt3d(XoGeEntityType::PointOnCurve3d) {}

XoGeImpPointOnCurve3d::XoGeImpPointOnCurve3d(const XoGeImpCurve3d* curve, double param) : XoGeImpPointOnCurve3d() {
    // The curve has to come first, because setCurve resets the cache that holds the parameter.
    setCurve(curve).setParameter(param);
}

XoGeImpPointOnCurve3d::XoGeImpPointOnCurve3d(const XoGeImpPointOnCurve3d& other) : XoGeImpPointOnCurve3d() {
    *this = other;
}

XoGeImpPointOnCurve3d& XoGeImpPointOnCurve3d::operator=(const XoGeImpPointOnCurve3d& other) {
    if (this == &other)
        return *this;
    copyTypeCode(other);
    m_cache = other.m_cache;
    // The copied values were not computed by this point's own evaluation, so deriv must not let
    // the curve build on them.
    m_hasForeignValues = true;
    rebind(*this, m_curve, other.m_curve, XoGeAssoc::pointOnCurve);
    notifyModified();
    return *this;
}

XoGeImpPointOnCurve3d::~XoGeImpPointOnCurve3d() {
    // The cache goes first, while the curve is still there; the curve may die with its link.
    m_cache.drop();
    unlink(m_curve, XoGeAssoc::pointOnCurve);
}

bool XoGeImpPointOnCurve3d::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::PointOnCurve3d || XoGeImpPointEnt3d::belongsToKind(kind, useStoredCode);
}

XoGeImpPointOnCurve3d* XoGeImpPointOnCurve3d::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpPointOnCurve3d(*this);
}

XoGeImpPointOnCurve3d* XoGeImpPointOnCurve3d::copy() const {
    return new XoGeImpPointOnCurve3d(*this);
}

// The binding stays, but values computed from the curve's former shape must not be used again.
void XoGeImpPointOnCurve3d::onModified(const XoGeAssocLink&) {
    m_cache.drop();
}

// The curve is going away by itself, so the pointer is only cleared and not unlinked. Until a new
// curve is set, point3d gives the origin and deriv the zero vector. Other associations are
// ignored, as they say nothing about m_curve.
void XoGeImpPointOnCurve3d::onDeleted(const XoGeAssocLink& link) {
    if (!link.is(XoGeAssoc::pointOnCurve))
        return;
    m_curve = nullptr;
    m_cache.invalidate();
}

bool XoGeImpPointOnCurve3d::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    if (other->storedType() != storedType())
        return false;
    const auto& point = static_cast<const XoGeImpPointOnCurve3d&>(*other);
    // Parameters are not compared: on a closed curve, the start and end parameters give equal
    // points.
    return areEqualHosts(m_curve, point.m_curve, tol) && m_cache.hasSameTransformAs(point.m_cache) &&
           isOn(point.point3d(), tol);
}

XoGeImpEntity3d& XoGeImpPointOnCurve3d::transformBy(const XoGeMatrix3d& matrix) {
    // The curve may serve other points too, so the matrix goes into this point's cache and not
    // into the curve.
    m_cache.transformBy(matrix);
    notifyTransformed(matrix);
    return *this;
}

XoGePoint3d XoGeImpPointOnCurve3d::point3d() const {
    if (!m_curve)
        return XoGePoint3d::origin;
    // Const, yet it fills the cache, so later calls return the stored position until something
    // invalidates it.
    if (!m_cache.isPositionValid())
        m_curve->evaluate(0, m_cache, false);
    return m_cache.getPosition();
}

XoGeImpPointOnCurve3d& XoGeImpPointOnCurve3d::setCurve(const XoGeImpCurve3d* curve) {
    if (curve != m_curve) {
        // Values from the former curve mean nothing on the new one. Setting the same curve again
        // keeps them and notifies nobody.
        m_cache.reset();
        rebind(*this, m_curve, curve, XoGeAssoc::pointOnCurve);
        notifyModified();
    }
    return *this;
}

void XoGeImpPointOnCurve3d::setParameter(double param) {
    m_cache.setParameter(param);
    // Whatever is evaluated for the new parameter will be the curve's own work.
    m_hasForeignValues = false;
    notifyModified();
}

void XoGeImpPointOnCurve3d::setParameter(double param, const XoGePoint3d& point) {
    setParameter(param);
    // Both steps have to follow setParameter, which clears the flag and makes the cache start on a
    // new parameter.
    m_cache.setPosition(point);
    m_hasForeignValues = true;
}

XoGeVector3d XoGeImpPointOnCurve3d::deriv(int order) const {
    // An unbound point and an order out of range both give the zero vector, which callers cannot
    // tell from a derivative that really vanishes.
    if (!m_curve || order < 1 || order > XoGePointEvalCache::highestOrder)
        return XoGeVector3d::zeroVector;
    if (m_cache.isValid(order))
        return m_cache.getDerivative(order);

    // The flag is cleared in passing, since after this evaluation the cache holds the curve's own
    // data and further orders may build on it.
    if (std::exchange(m_hasForeignValues, false) && m_cache.isPositionValid()) {
        // A kind may build derivatives on what it kept while computing the position, so it has to start afresh.
        const XoGePoint3d known = m_cache.getPosition();
        m_cache.invalidate();
        m_curve->evaluate(order, m_cache, false);
        // The curve has computed its own position meanwhile; the one supplied earlier is put back,
        // so that asking for a derivative does not shift the point.
        m_cache.setPosition(known);
    } else {
        m_curve->evaluate(order, m_cache, false);
    }
    return m_cache.getDerivative(order);
}

// Leaves the point at the new parameter and notifies; it is not a mere query. The same holds for
// derivAt.
XoGePoint3d XoGeImpPointOnCurve3d::pointAt(double param) {
    setParameter(param);
    return point3d();
}

XoGeVector3d XoGeImpPointOnCurve3d::derivAt(int order, double param) {
    setParameter(param);
    return deriv(order);
}

// The curvature is |r' x r''| / |r'|^3, and `normalPart` is r'' without its share along r', not
// scaled to unit length. For a circle of radius 2 with r' = (0, 2, 0) and r'' = (-2, 0, 0), the
// value is 4 / 8 = 0.5 and the normal part (-2, 0, 0). Where r' vanishes both formulas would
// divide by zero, so the result is false and the outputs stay untouched.
bool XoGeImpPointOnCurve3d::curvature(double& value, XoGeVector3d& normalPart) const {
    if (isFirstDerivZero(XoGeTolerance::standard))
        return false;
    const XoGeVector3d first = deriv(1);
    const XoGeVector3d second = deriv(2);
    value = first.crossProduct(second).length() / (first.squaredLength() * first.length());
    normalPart = second - first * (first.dotProduct(second) / first.squaredLength());
    return true;
}

XoGeImpPointOnSurface::XoGeImpPointOnSurface() : XoGeImpPointEnt3d(XoGeEntityType::PointOnSurface) {}

XoGeImpPointOnSurface::XoGeImpPointOnSurface(const XoGeImpPointOnSurface& other) : XoGeImpPointOnSurface() {
    *this = other;
}

XoGeImpPointOnSurface& XoGeImpPointOnSurface::operator=(const XoGeImpPointOnSurface& other) {
    // Assigning a point to itself must not touch the link, nor notify anyone.
    if (this == &other)
        return *this;
    m_cache = other.m_cache;
    rebind(*this, m_surface, other.m_surface, XoGeAssoc::pointOnSurface);
    notifyModified();
    return *this;
}

XoGeImpPointOnSurface::~XoGeImpPointOnSurface() {
    unlink(m_surface, XoGeAssoc::pointOnSurface);
}

bool XoGeImpPointOnSurface::belongsToKind(XoGeEntityType kind, bool useStoredCode) const {
    return kind == XoGeEntityType::PointOnSurface || XoGeImpPointEnt3d::belongsToKind(kind, useStoredCode);
}

XoGeImpPointOnSurface* XoGeImpPointOnSurface::copyForHandle(const void* owner) const {
    return new (XoGeDefaultAllocation, owner) XoGeImpPointOnSurface(*this);
}

XoGeImpPointOnSurface* XoGeImpPointOnSurface::copy() const {
    return new XoGeImpPointOnSurface(*this);
}

// Drops the values computed from the surface but stays bound to it.
void XoGeImpPointOnSurface::onModified(const XoGeAssocLink&) {
    m_cache.drop();
}

void XoGeImpPointOnSurface::onDeleted(const XoGeAssocLink& link) {
    if (!link.is(XoGeAssoc::pointOnSurface))
        return;
    // Cleared without unlinking, as the surface itself is ending; point3d then gives the origin.
    m_surface = nullptr;
    m_cache.invalidate();
}

bool XoGeImpPointOnSurface::isEqualTo(const XoGeImpEntity3d* other, const XoGeTolerance& tol) const {
    if (other->storedType() != storedType())
        return false;
    const auto& point = static_cast<const XoGeImpPointOnSurface&>(*other);
    // As for curves, the positions are compared and not the parameters, so points on either side
    // of a closed surface's seam can be equal.
    return areEqualHosts(m_surface, point.m_surface, tol) && m_cache.hasSameTransformAs(point.m_cache) &&
           isOn(point.point3d(), tol);
}

XoGeImpEntity3d& XoGeImpPointOnSurface::transformBy(const XoGeMatrix3d& matrix) {
    m_cache.transformBy(matrix);
    notifyTransformed(matrix);
    return *this;
}

XoGePoint3d XoGeImpPointOnSurface::point3d() const {
    if (!m_surface)
        return XoGePoint3d::origin;
    // Evaluated only when no valid position is stored, so a point given through
    // setParameterAndPoint is returned as it was given.
    if (!m_cache.isPositionValid())
        m_surface->evaluate(0, m_cache, false);
    return m_cache.getPosition();
}

XoGeImpPointOnSurface& XoGeImpPointOnSurface::setSurface(const XoGeImpSurface* surface) {
    if (surface != m_surface) {
        // The cache is reset along with the change of surface, so a parameter has to be set after
        // the surface, not before.
        m_cache.reset();
        rebind(*this, m_surface, surface, XoGeAssoc::pointOnSurface);
        notifyModified();
    }
    return *this;
}

void XoGeImpPointOnSurface::setParameter(const XoGePoint2d& param) {
    m_cache.setParameter(param);
    notifyModified();
}

void XoGeImpPointOnSurface::setParameterAndPoint(const XoGePoint2d& param, const XoGePoint3d& point) {
    setParameter(param);
    // Follows setParameter, so that the given position belongs to the new parameter. It is taken
    // on trust and not checked against the surface.
    m_cache.setPosition(point);
}
