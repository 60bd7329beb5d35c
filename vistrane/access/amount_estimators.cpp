/*
 * Chooses a level and a number of points for a block from its counts and bounds, either everything
 * or as many as a spacing calls for.
 */
#include <vistrane/access/amount_estimators.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/voxel/voxel_container.h>

#include <algorithm>
#include <cmath>

namespace Calvenor::Vistrane::Engine {

int AllPointIteratorAmountEstimator::getAmount(const VoxelContainer& block) {
    return block.getPointCount();
}

int AllPointIteratorAmountEstimator::getDesiredLOD(const VoxelContainer& block) {
    return block.getLevelCount();
}

int DensityIteratorAmountEstimator::getDesiredLOD(const VoxelContainer& block) {
    const double width = block.getSVOBound().getSize().x;
    const int lastLevel = std::max(block.getLevelCount() - 1, 0);
    if (!(m_spacing > 0))
        return lastLevel;
    if (m_spacing > width)
        return 0;
    return VqMath::saturate<int>(std::min<double>(std::trunc(std::log2(width / m_spacing)) + 1, lastLevel));
}

int DensityIteratorAmountEstimator::getAmount(const VoxelContainer& block) {
    const int level = getDesiredLOD(block);
    const double current = block.getCumulativeCount(level);
    const double previous = block.getCumulativeCount(level - 1);
    const double nodeWidth = std::ldexp(block.getSVOBound().getSize().x, -level);
    if (level == 0 || current == previous || !(nodeWidth < m_spacing))
        return VqMath::saturate<int>(current);
    // Interpolates between the two counts on a logarithmic scale. With width 8 and spacing 3 the
    // level is 2 and its nodes are 2 wide; counts of 100 and 400 give 400 * 1.5^-2, about 178. A
    // spacing of 4 would give 100.
    return VqMath::saturate<int>(current * std::pow(m_spacing / nodeWidth, std::log2(previous / current)) + 0.5);
}

} // namespace Calvenor::Vistrane::Engine
