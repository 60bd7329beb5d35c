#pragma once

#include <vistrane/platform/math/vector.h>

#include <span>

/// The table of unit vectors that a point's 14-bit normal index refers to. Scan files depend on it.
///
/// Each face of a cube (+x, -x, +y, -y, +z, -z) is cut into 52 x 52 cells, and a cell stands for the direction of its
/// centre: index = 1 + 2704 face + 52 row + column. On the face of axis a, columns run along axis a + 1 and rows along
/// axis a + 2 (modulo 3). Index 0 means "no normal".
namespace Calvenor::Vistrane::Foundation::NormalUtils {

inline constexpr int normalCount = 16'225;

std::span<const VqVector3f, normalCount> getNormals();

/// (0, 0, 1) for index 0 and for every index outside the table.
const VqVector3f& normalForIndex(int index);

/// The cell that the direction passes through, whatever its length; 0 when it is zero or not finite.
int indexForNormal(const VqVector3d& direction);

inline int indexForNormal(const VqVector3f& direction) {
    return indexForNormal(VqVector3d(direction));
}

} // namespace Calvenor::Vistrane::Foundation::NormalUtils
