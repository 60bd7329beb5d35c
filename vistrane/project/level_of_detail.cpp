/*
 * Asks each view for the level it wants for a box, then raises the levels of a block whose points
 * fill little of its cell. `computeContainerLod` relies on `computeViewLods` to size the records
 * and store the bare levels, which `setLevel` then rewrites together with the point counts.
 */
#include <vistrane/project/level_of_detail.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

/// A cell with a shorter diagonal is never seen.
constexpr double smallestCellDiagonal = 1e-5;

/// How often the cell's diagonal can be halved and still reach across the points; 0 for points without extent.
int levelsBeforeThePoints(double squaredPointDiagonal, double squaredCellDiagonal) {
    const double squaredRatio = squaredPointDiagonal / squaredCellDiagonal;
    // Both diagonals are squared, so 0.25 stands for half the cell. The test is negated so that
    // NaN gives 0 as well.
    if (!(squaredRatio > 0 && squaredRatio <= 0.25))
        return 0;
    // The factor 0.5 undoes the squaring: points 1 across in a cell 8 across have the ratio 1/64,
    // its log2 is -6, and the result is 3.
    return static_cast<int>(-0.5 * std::log2(squaredRatio));
}

} // namespace

bool computeViewLods(std::span<alView* const> views, const VqBox& box, const VqGenericTransformation& toGlobal,
                     std::vector<LodRecord>& records) {
    records.resize(views.size());
    bool seen = false;
    for (std::size_t view = 0; view < views.size(); ++view) {
        try {
            const int level = std::clamp(views[view]->calcLOD(box, toGlobal), 0, LodRecord::maxLevel);
            records[view].m_lod = static_cast<std::uint8_t>(level);
            seen |= level > 0;
        } catch (...) {
            records[view].m_lod = 1;
        }
    }
    return seen;
}

bool computeContainerLod(std::span<alView* const> views, const VoxelContainer& block,
                         const VqGenericTransformation& toGlobal, std::vector<LodRecord>& records) {
    const double squaredCellDiagonal = block.getSVOBound().getSize().lengthSquared();
    // The first test also keeps a zero divisor away from `levelsBeforeThePoints`, and it returns
    // before `records` is resized.
    if (squaredCellDiagonal < smallestCellDiagonal * smallestCellDiagonal ||
        !computeViewLods(views, block.getSVOBound(), toGlobal, records))
        return false;

    const int extraLevels =
        levelsBeforeThePoints(block.getPointBounds().getSize().lengthSquared(), squaredCellDiagonal);
    for (LodRecord& record : records)
        setLevel(record, block, record.m_lod + extraLevels);
    return true;
}

} // namespace Calvenor::Vistrane::Engine
