/*
 * Carries out the density rules by replacing single steps of the query's plan. The constructors
 * choose where first levels come from: a calculator, or each block's finest level. Every
 * expectation step first enters what the scans give at present, then compares the sum with its
 * limit and, if needed, asks for thinning. The ratio and the entries it leaves are what refinement
 * works from later. Just one rule thins block by block, the others use the common cut of the base
 * class.
 */
#include <vistrane/access/query/density_handles.h>

#include <vistrane/platform/math/math.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Calvenor::Vistrane::Engine {

namespace {

constexpr double wholePercentage = 100.0;

/// Points that fill a volume grow eightfold from level to level, and no points grow faster.
constexpr double largestDimension = 3.0;

} // namespace

GenerciLODCalcDataHandle::GenerciLODCalcDataHandle(const QueryScans& scans, const PreparedFiles* files,
                                                   const ILODCalculator* calculator,
                                                   const EngineSpatialFilter* spatialFilter,
                                                   const IAttributeFilter* attributeFilter, std::uint64_t maxAmount,
                                                   RequireType require, PointSourceType source,
                                                   const PointCloudSegmentFilter* segmentFilter,
                                                   const PointCloudLoadOperator& loadOperator)
    : GenericDataHandle(scans, files, nullptr, true, spatialFilter, attributeFilter, require, source, segmentFilter,
                        loadOperator),
      m_maxAmount(maxAmount) {
    // The base was given no decision but told to use one, and this supplies it.
    decideLevelsBy(calculator);
}

void GenerciLODCalcDataHandle::computeTreeMaxPointNumberExpectationList() {
    // The entries stay unscaled, because `refineTreeLODLevel` below works from the ratio alone.
    if (expectInvolvedAmounts() > m_maxAmount)
        requestRefinement(m_maxAmount);
}

// Gives each block its own target and goes down from its wanted level to the one whose amounts
// enclose it. With 50, 200 and 800 points at levels 0 to 2 and a ratio of 0.125, the target is
// 100, which lies between levels 0 and 1, so the block takes level 1 and an expectation of 100.
void GenerciLODCalcDataHandle::refineTreeLODLevel(std::uint64_t scanIndex) {
    for (const VoxelContainer* block : survivingBlocks(scanIndex)) {
        // Computed before the level changes, since the wanted amount depends on it.
        const auto target = static_cast<int>(scaled(getWantedVoxelAmount(block), thinningRatio()));
        const auto holdsTarget = [&](int level) {
            return getVoxelAmountAtSpecifiedLevel(block, level - 1) <= target &&
                   target <= getVoxelAmountAtSpecifiedLevel(block, level);
        };
        int level = getWantedLevelOfVoxel(block);
        // `holdsTarget` looks at the level before, so the bound has to be checked first.
        while (level >= 1 && !holdsTarget(level))
            --level;
        setWantedLevelOfVoxel(block, level);
        // At level 0 there is no coarser level to thin towards, so the block gets no expectation
        // and keeps that level whole.
        setExpectation(block, level >= 1 ? std::optional(target) : std::nullopt);
    }
}

GenericAverageDistanceDataHandle::GenericAverageDistanceDataHandle(
    const QueryScans& scans, double spacing, const PreparedFiles* files, const EngineSpatialFilter* spatialFilter,
    const IAttributeFilter* attributeFilter, std::uint64_t maxAmount, RequireType require, PointSourceType source,
    const PointCloudSegmentFilter* segmentFilter, const PointCloudLoadOperator& loadOperator)
    : GenericDataHandle(scans, files, nullptr, true, spatialFilter, attributeFilter, require, source, segmentFilter,
                        loadOperator),
      m_maxAmount(maxAmount), m_spacing(spacing), m_calculator(spacing) {
    // `m_calculator` is constructed after the base, so it can be handed over no earlier than here.
    // The decision borrows this member, so the handle must stay in place while it is in use.
    decideLevelsBy(&m_calculator);
}

/// Interpolates between the wanted level and the one before it, by how fast the block's points grow between the two.
int GenericAverageDistanceDataHandle::amountAtSpacing(const VoxelContainer* block) const {
    const int level = getWantedLevelOfVoxel(block);
    const int fine = getVoxelAmountAtSpecifiedLevel(block, level);
    const int coarse = getVoxelAmountAtSpecifiedLevel(block, level - 1);
    // Each level halves the width: a block 16 wide at scale 1 has nodes of width 1 at level 4.
    const double nodeWidth =
        std::ldexp(meanScale(block->getTree()->getScale()) * block->getSVOBound().getSize().x, -level);
    // An empty level gives no growth to measure, and nodes as wide as the spacing need no
    // thinning. The negated comparison also catches a width that is not a number.
    if (fine == 0 || coarse == 0 || !(nodeWidth < m_spacing))
        return fine;
    // The level before has nodes no wider than the spacing, so its amount will do.
    if (nodeWidth <= m_spacing / 2)
        return coarse;
    const double dimension = std::min(std::log2(static_cast<double>(fine) / coarse), largestDimension);
    // With 400 fine and 100 coarse points the dimension is 2. A width of 0.8 for a spacing of 1
    // then gives 0.64 of 400, which is 256. At half the spacing it would be 100, which meets the
    // coarse amount without a jump.
    return static_cast<int>(scaled(fine, std::pow(nodeWidth / m_spacing, dimension)));
}

void GenericAverageDistanceDataHandle::computeTreeMaxPointNumberExpectationList() {
    // Entered first, so that the sum below is that at the spacing and not that of the whole
    // levels.
    for (const VoxelContainer* block : allSurvivingBlocks())
        setExpectation(block, amountAtSpacing(block));
    if (expectInvolvedAmounts() > m_maxAmount)
        scaleExpectationsTo(m_maxAmount); // Refinement then replaces every block's expectation.
}

GenericAmountPercentageDataHandle::GenericAmountPercentageDataHandle(
    const QueryScans& scans, const PreparedFiles* files, double percentage, const EngineSpatialFilter* spatialFilter,
    const IAttributeFilter* attributeFilter, std::uint64_t maxAmount, RequireType require, PointSourceType source,
    const PointCloudSegmentFilter* segmentFilter, const PointCloudLoadOperator& loadOperator)
    : GenericDataHandle(scans, files, nullptr, false, spatialFilter, attributeFilter, require, source, segmentFilter,
                        loadOperator),
      m_percentage(VqMath::clamp(percentage, 0.0, wholePercentage)), m_maxAmount(maxAmount) {}

void GenericAmountPercentageDataHandle::computeTreeMaxPointNumberExpectationList() {
    const std::uint64_t target = scaled(expectInvolvedAmounts(), m_percentage / wholePercentage);
    // Of 1000 points, 25 percent are 250, and a maximum of 200 lowers that to 200. At 100 percent
    // and within the maximum nothing is thinned.
    if (m_percentage < wholePercentage || target > m_maxAmount)
        scaleExpectationsTo(std::min(target, m_maxAmount));
}

GenericAmountLimitationDataHandle::GenericAmountLimitationDataHandle(
    const QueryScans& scans, const PreparedFiles* files, std::uint64_t amount, const EngineSpatialFilter* spatialFilter,
    const IAttributeFilter* attributeFilter, RequireType require, PointSourceType source,
    const PointCloudSegmentFilter* segmentFilter, const PointCloudLoadOperator& loadOperator)
    : GenericDataHandle(scans, files, nullptr, false, spatialFilter, attributeFilter, require, source, segmentFilter,
                        loadOperator),
      m_amount(amount) {}

void GenericAmountLimitationDataHandle::computeTreeMaxPointNumberExpectationList() {
    // Scans of 600 and 200 points with an amount of 400 are to give 300 and 100.
    if (expectInvolvedAmounts() > m_amount)
        scaleExpectationsTo(m_amount);
}

// Chooses the levels between the two usual steps: the calculator needs the surviving blocks, and
// the sieve reads points only up to the wanted levels. The inherited expectation step then thins
// what is still too much.
VqCode GenericRoughAmountLimitationDataHandle::detectSurvivingVoxelContainersAndComputeLODLevel() {
    computeInsideIntersectVoxelList();
    const auto blocks = allSurvivingBlocks();
    // The calculator is kept in a member because the decision borrows it beyond this call. A
    // second plan builds a new one.
    decideLevelsBy(&m_calculator.emplace(m_amount, blocks.data(), static_cast<int>(blocks.size())));
    // Replaces the levels that the blocks were given on entry, before this calculator existed.
    for (const VoxelContainer* block : blocks)
        setWantedLevelOfVoxel(block, calcLOD(block));
    return computeIntersectVoxelInfo();
}

} // namespace Calvenor::Vistrane::Engine
