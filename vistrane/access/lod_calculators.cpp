/*
 * Turns a wish for density into a level of detail for each block. `LODCalcContainer` hands a
 * block's cell and its scan's scale to a calculator. The calculators here answer from cell width
 * and spacing, or from a budget worked out once in the constructor, and `safeLOD` then fits the
 * answer to the levels the block has.
 */
#include <vistrane/access/lod_calculators.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

namespace Calvenor::Vistrane::Engine {

namespace {

constexpr int levelsOfNoBlocks = 10'000;
constexpr double defaultStepsAlongDiagonal = 1000.0;

// Two blocks that each hold 10, 40 and 160 points up to levels 0, 1 and 2, at 50 per block, share
// a budget of 100: totals of 20 and 80 fit, 320 does not, so the answer is 2.
int countLevelsInBudget(std::span<const VoxelContainer* const> blocks, std::uint64_t amountPerBlock) {
    int commonLevels = levelsOfNoBlocks;
    for (const VoxelContainer* block : blocks)
        commonLevels = std::min(commonLevels, block->getLevelCount());

    std::uint64_t budget = 0;
    // A product past 64 bits becomes the largest budget instead of wrapping to a small one.
    if (__builtin_mul_overflow(blocks.size(), amountPerBlock, &budget))
        budget = std::numeric_limits<std::uint64_t>::max();

    int level = 0;
    for (; level < commonLevels; ++level) {
        std::uint64_t points = 0;
        for (const VoxelContainer* block : blocks)
            points += block->getCumulativeCount(level);
        if (points > budget)
            break;
    }
    return level;
}

} // namespace

double meanScale(const VqVector3d& scale) {
    return scale.length() / std::numbers::sqrt3;
}

int DistLODCalculater::calcLOD(const VqVector3d& min, const VqVector3d& max, const VqTransform& transform) const {
    if (!(m_spacing > 0))
        return finestLevel;
    // Just the diagonal is read, so a rotation in `transform` would distort the edge.
    const VqRotationMatrix& linear = transform.getRotation();
    const double edge = meanScale({linear.getRow(0).x, linear.getRow(1).y, linear.getRow(2).z}) * (max.x - min.x);
    // An edge of 10 at a spacing of 1 has a log2 of about 3.32, rounded up to level 4, where nodes
    // are 0.625 wide.
    return m_spacing >= edge ? 0 : VqMath::saturate<int>(std::ceil(std::log2(edge / m_spacing)));
}

RoughAmoutLODCalculater::RoughAmoutLODCalculater(std::uint64_t amountPerBlock, const VoxelContainer* const* blocks,
                                                 int count)
    : m_levelsInBudget(countLevelsInBudget(std::span(blocks, std::max(count, 0)), amountPerBlock)) {}

int LODDecisionBaseContainer::safeLOD(const VoxelContainer* block, int lod) {
    return lod < 0 ? 0 : std::min(lod, block->getLevelCount() - 1);
}

int LODCalcContainer::calcLOD(const VoxelContainer* block) const {
    const VoxelTreeRunTime& scan = *block->getTree();
    const DistLODCalculater fallback(scan.getBoundingBox().getSize().length() / defaultStepsAlongDiagonal);
    const ILODCalculator& calculator = m_calculator ? *m_calculator : fallback;
    const VqBox& cell = block->getSVOBound();
    const VqTransform scaling(VqRotationMatrix::scaling(scan.getScale()));
    return safeLOD(block, calculator.calcLOD(cell.getMin(), cell.getMax(), scaling));
}

} // namespace Calvenor::Vistrane::Engine
