#pragma once

// Between the kernel's points and vectors and the numeric layer's vectors of any length.

#include <vistrane/geometry/numeric/vector.h>
#include <vistrane/geometry/point.h>

#include <algorithm>

/// The first `dimension` coordinates, at most three.
inline NmVector coordinatesOf(const XoGeVector3d& vector, int dimension) {
    NmVector coordinates{vector.x, vector.y, vector.z};
    coordinates.resize(dimension);
    return coordinates;
}

/// Missing coordinates are zero.
inline XoGeVector3d vectorFrom(const NmVector& coordinates) {
    XoGeVector3d vector;
    for (int axis = 0; axis < std::min(coordinates.length(), 3); ++axis)
        vector[axis] = coordinates[axis];
    return vector;
}

inline XoGePoint3d pointFrom(const NmVector& coordinates) {
    return XoGePoint3d::origin + vectorFrom(coordinates);
}
