/*
 * Turns directions into indices of a fixed table of unit vectors and back. The table is built
 * once, on first use, and serves only the way from index to normal; the way from direction to
 * index is plain arithmetic. Both must number faces, rows and columns alike, or indices stop
 * matching their normals.
 */
#include <vistrane/platform/math/normals.h>

#include <algorithm>
#include <array>

namespace Calvenor::Vistrane::Foundation::NormalUtils {
namespace {

constexpr int cellsPerSide = 52;
constexpr int cellsPerFace = cellsPerSide * cellsPerSide;
constexpr double cellsPerUnit = cellsPerSide / 2.0;
static_assert(normalCount == 1 + 6 * cellsPerFace);

struct Table {
    std::array<VqVector3f, normalCount> normals;

    Table() {
        normals[0] = {0, 0, 1};
        for (int cell = 0; cell + 1 < normalCount; ++cell) {
            const int face = cell / cellsPerFace;
            const int row = cell % cellsPerFace / cellsPerSide;
            const int column = cell % cellsPerSide;
            const int axis = face / 2;
            VqVector3d direction;
            direction[axis] = face % 2 == 0 ? 1 : -1;
            direction[(axis + 1) % 3] = (column + 0.5) / cellsPerUnit - 1;
            direction[(axis + 2) % 3] = (row + 0.5) / cellsPerUnit - 1;
            normals[cell + 1] = VqVector3f(direction.normalized());
        }
    }
};

/// The row or column of a coordinate between -1 and 1.
int cellOf(double coordinate) {
    // A coordinate of exactly 1 gives 2 * 26 = 52, one past the last cell, hence the cap at 51.
    return std::min(static_cast<int>((coordinate + 1) * cellsPerUnit), cellsPerSide - 1);
}

} // namespace

std::span<const VqVector3f, normalCount> getNormals() {
    static const Table table;
    return table.normals;
}

const VqVector3f& normalForIndex(int index) {
    return getNormals()[index > 0 && index < normalCount ? index : 0];
}

int indexForNormal(const VqVector3d& direction) {
    // Strict comparisons settle ties: x wins over y, and both win over z.
    int axis = std::abs(direction.y) > std::abs(direction.x) ? 1 : 0;
    if (std::abs(direction.z) > std::abs(direction[axis]))
        axis = 2;
    const double longest = std::abs(direction[axis]);
    if (longest == 0 || !direction.isFinite())
        return 0;

    const int face = 2 * axis + (direction[axis] < 0 ? 1 : 0);
    // Dividing by the longest component projects the direction onto the cube face. (0, 0, 2) lands
    // on face 4 in column 26 and row 26, index 1 + 10816 + 1352 + 26 = 12195.
    const int column = cellOf(direction[(axis + 1) % 3] / longest);
    const int row = cellOf(direction[(axis + 2) % 3] / longest);
    return 1 + cellsPerFace * face + cellsPerSide * row + column;
}

} // namespace Calvenor::Vistrane::Foundation::NormalUtils
