/*
 * Builds lines in space and in the plane on the same implementation class and forwards queries to
 * it. A 2-D line is stored with z = 0 and marked by its type code.
 */
#include <vistrane/geometry/line.h>

#include <vistrane/geometry/line_impl.h>

XoGeImpLinearEnt3d* XoGeLinearEnt3d::implementation() const {
    // The cast is unchecked: a handle of this class must be bound to a XoGeImpLinearEnt3d, as the
    // line constructors do.
    return static_cast<XoGeImpLinearEnt3d*>(XoGeHandle::implementation());
}

XoGePoint3d XoGeLinearEnt3d::anchorPoint() const {
    return implementation()->anchorPoint();
}

XoGeVector3d XoGeLinearEnt3d::direction() const {
    return implementation()->direction();
}

XoGeLine3d::XoGeLine3d() : XoGeLine3d(XoGePoint3d::origin, XoGeVector3d::xAxis) {}

XoGeLine3d::XoGeLine3d(const XoGePoint3d& point, const XoGeVector3d& direction)
    : XoGeLinearEnt3d(new (XoGeDefaultAllocation, this) XoGeImpLinearEnt3d(point, direction, false, false)) {}

XoGeLine3d& XoGeLine3d::set(const XoGePoint3d& point, const XoGeVector3d& direction) {
    implementation()->set(point, direction, false, false);
    return *this;
}

XoGeLine2d::XoGeLine2d() : XoGeLine2d({0.0, 0.0}, {1.0, 0.0}) {}

XoGeLine2d::XoGeLine2d(const XoGePoint2d& point, const XoGeVector2d& direction)
    : XoGeHandle(new (XoGeDefaultAllocation, this) XoGeImpLinearEnt3d(
                     XoGePoint3d(point.x, point.y, 0.0), XoGeVector3d(direction.x, direction.y, 0.0), false, false),
                 Ownership::Owner) {
    implementation()->setOwner2d(this, XoGeEntityType::Line2d);
}

XoGeImpLinearEnt3d* XoGeLine2d::implementation() const {
    return static_cast<XoGeImpLinearEnt3d*>(XoGeHandle::implementation());
}
