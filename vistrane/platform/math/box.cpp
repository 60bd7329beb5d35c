#include <vistrane/platform/math/box.h>

#include <vistrane/geometry/plane.h>
#include <vistrane/platform/math/kernel_conversions.h>

namespace Calvenor::Vistrane::Foundation {

XoGePlane VqBox::getSide(int index) const {
    const bool upper = (index & 1) != 0;
    VqVector3d normal;
    normal[index / 2] = upper ? 1 : -1;
    return {toXoGePoint(upper ? m_max : m_min), toXoGeVector(normal)};
}

// Sums the least and the greatest term of each axis, in the order in which a point's terms are summed. Rounding is
// monotonic, so this is to the last bit what transforming all eight corners gives, at a quarter of the work.
VqBox VqBox::getTransformed(const VqTransform& transform) const {
    if (isEmpty())
        return {};
    VqBox result(VqVector3d(), 0.0);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const VqVector3d column = transform.getRotation().getColumn(axis);
        const VqVector3d a = column * m_min[axis], b = column * m_max[axis];
        result.m_min += componentMin(a, b);
        result.m_max += componentMax(a, b);
    }
    return result.getTranslated(transform.getTranslation());
}

bool VqBox::intersectWith(const XoGePlane& plane, double halfWidth) const {
    if (isEmpty())
        return false;
    const int highest = cornerToward(toVqVector(plane.normal()));
    const int lowest = cornerCount - 1 - highest;
    return plane.signedDistanceTo(toXoGePoint(getCorner(lowest))) <= halfWidth &&
           plane.signedDistanceTo(toXoGePoint(getCorner(highest))) >= -halfWidth;
}

LegacyBox2f LegacyBox2f::fromVqBox(const VqBox2D& box) {
    if (box.isEmpty())
        return {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    const VqVector2f min(box.getMin()), max(box.getMax());
    return {min.x, min.y, max.x, max.y};
}

VqBox2D LegacyBox2f::toVqBox2D() const {
    const VqBox2D box({minX, minY}, {maxX, maxY});
    return box.isEmpty() ? VqBox2D() : box;
}

} // namespace Calvenor::Vistrane::Foundation
