/*
 * Forwards the public block to the implementation object that its default constructor allocates
 * and hands to the base class. The other constructors delegate to that one first, so there is an
 * object to set.
 */
#include <vistrane/geometry/bound_block.h>

#include <vistrane/geometry/bound_block_impl.h>

XoGeBoundBlock3d::XoGeBoundBlock3d() : XoGeEntity3d(new (XoGeDefaultAllocation, this) XoGeImpBoundBlock3d()) {}

XoGeBoundBlock3d::XoGeBoundBlock3d(const XoGePoint3d& corner1, const XoGePoint3d& corner2) : XoGeBoundBlock3d() {
    implementation()->set(corner1, corner2);
}

XoGeBoundBlock3d::XoGeBoundBlock3d(const XoGePoint3d& base, const XoGeVector3d& side1, const XoGeVector3d& side2,
                                   const XoGeVector3d& side3)
    : XoGeBoundBlock3d() {
    implementation()->set(base, side1, side2, side3);
}

void XoGeBoundBlock3d::get(XoGePoint3d& base, XoGeVector3d& side1, XoGeVector3d& side2, XoGeVector3d& side3) const {
    implementation()->get(base, side1, side2, side3);
}

void XoGeBoundBlock3d::getMinMaxPoints(XoGePoint3d& min, XoGePoint3d& max) const {
    implementation()->getMinMaxPoints(min, max);
}

// The cast is unchecked. It relies on the handle holding the kind of object that the constructors
// here give it.
XoGeImpBoundBlock3d* XoGeBoundBlock3d::implementation() const {
    return static_cast<XoGeImpBoundBlock3d*>(XoGeHandle::implementation());
}
