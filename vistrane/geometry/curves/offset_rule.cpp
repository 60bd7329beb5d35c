/*
 * Maps parameter ranges between a curve and its offset, and gathers repeated offsets into one
 * normal and one signed distance, both held as they are before the transform.
 */
#include <vistrane/geometry/curves/kind_support.h>
#include <vistrane/geometry/curves/offset_curve.h>

// A mirror is its own inverse, so with opposed directions both range methods make the same call.
XoGeRange XoGeOffsetRule::rangeOnCurve(const XoGeRange& range) const {
    return sameDirection ? mappedRange(range, [this](double param) { return paramOnCurve(param); })
                         : mirroredRange(range, paramOrigin);
}

XoGeRange XoGeOffsetRule::rangeOnOffset(const XoGeRange& range) const {
    return sameDirection ? mappedRange(range, [this](double param) { return paramOnOffset(param); })
                         : mirroredRange(range, paramOrigin);
}

void XoGeOffsetRule::addOffset(const XoGeVector3d& planeNormal, double extraDistance) {
    if (normal.isNearZero()) {
        // So far there was no offset, whatever the distance says. The transpose carries a normal back to the curve.
        for (int k = 0; k < 3; ++k)
            normal[k] = transform.column(k).dotProduct(planeNormal);
        normal.normalize();
        distance = 0.0;
    }

    const XoGeVector3d seenNormal = transform * normal;
    // With a uniform scale of 2, an extra distance of 3 adds 1.5 here, as the transform doubles it
    // again.
    const double scale = seenNormal.isNearZero() ? 1.0 : seenNormal.length();
    // Each of the three conditions swaps the side, so two of them cancel out.
    const int sideChanges =
        (seenNormal.dotProduct(planeNormal) < 0.0) + !sameDirection + (transform.determinant() < 0.0);
    distance += (sideChanges % 2 == 0 ? extraDistance : -extraDistance) / scale;
}

// Normal and distance change sign together, which keeps the offset on its side.
void XoGeOffsetRule::faceTowards(const XoGeVector3d& planeNormal) {
    if ((transform * normal).dotProduct(planeNormal) < 0.0) {
        normal.negate();
        distance = -distance;
    }
}
