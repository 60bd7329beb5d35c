/*
 * Plans and runs one query: it finds the surviving blocks, enters how many points each scan should
 * give, thins the blocks to that, and then has the points copied out. `planAmounts` fixes the
 * order of the planning steps, since each reads what the one before has left. The base class holds
 * what they share: an expectation list with one entry per scan, a flag that asks for thinning, and
 * the ratio to thin by. Derived classes replace single steps through virtual calls. A count stops
 * before the thinning, a fetch goes through with it.
 */
#include <vistrane/access/query/data_handle.h>

#include <vistrane/platform/math/math.h>

#include <algorithm>
#include <functional>
#include <new>
#include <numeric>

namespace Calvenor::Vistrane::Engine {

GenericDataHandleBase::GenericDataHandleBase(const QueryScans& scans, const PreparedFiles* files,
                                             LODDecisionBaseContainer* levelDecision, bool useLevelDecision,
                                             RequireType require, PointSourceType source,
                                             const PointCloudLoadOperator& loadOperator)
    : PointCloudDataOutputInfo(scans, files, require, source, loadOperator), m_levelDecision(levelDecision),
      m_useLevelDecision(useLevelDecision) {}

// Once the decision is gone, `calcLOD` falls back to a block's finest level, even where
// `m_useLevelDecision` is still set.
void GenericDataHandleBase::clearTempMember() {
    PointCloudDataOutputInfo::clearTempMember();
    m_expectationList.clear();
    m_levelDecision.reset();
}

int GenericDataHandleBase::calcLOD(const VoxelContainer* block) const {
    return m_useLevelDecision && m_levelDecision ? m_levelDecision->calcLOD(block) : block->getLevelCount() - 1;
}

void GenericDataHandleBase::decideLevelsBy(const ILODCalculator* calculator) {
    m_levelDecision = std::make_unique<LODCalcContainer>(calculator);
    m_useLevelDecision = true;
}

std::uint64_t GenericDataHandleBase::scaled(std::uint64_t amount, double ratio) {
    // 10 at a ratio of 0.25 is 2.5, with the half added 3.0, and so 3.
    return VqMath::saturate<std::uint64_t>(static_cast<double>(amount) * ratio + 0.5);
}

std::uint64_t GenericDataHandleBase::expectedTotal() const {
    // Without a start value the sum begins at a 64-bit zero, the list's element type, and an empty
    // list gives 0.
    return std::reduce(m_expectationList.begin(), m_expectationList.end());
}

std::uint64_t GenericDataHandleBase::expectInvolvedAmounts() {
    m_expectationList.resize(scans().size());
    for (std::size_t scanIndex = 0; scanIndex < scans().size(); ++scanIndex)
        m_expectationList[scanIndex] = involvedTotalPointAmount(scanIndex);
    // Withdraws the request of an earlier plan, so that a fetch after a count decides afresh.
    m_needsRefinement = false;
    return expectedTotal();
}

void GenericDataHandleBase::requestRefinement(std::uint64_t target) {
    const std::uint64_t total = expectedTotal();
    m_needsRefinement = true;
    // Entries that add up to 1000 and a target of 250 give 0.25. An empty total must not become a
    // divisor.
    m_ratio = total == 0 ? 1.0 : static_cast<double>(target) / static_cast<double>(total);
}

void GenericDataHandleBase::scaleExpectationsTo(std::uint64_t target) {
    // The ratio has to be taken before the entries change. Entries of 600 and 400 with a target of
    // 100 give 0.1, and become 60 and 40.
    requestRefinement(target);
    for (std::uint64_t& entry : m_expectationList)
        entry = scaled(entry, m_ratio);
}

void GenericDataHandleBase::refineLODLevel() {
    if (!m_needsRefinement)
        return;
    computeOffsetToLeafNodeMap();
    for (std::size_t scanIndex = 0; scanIndex < scans().size(); ++scanIndex)
        refineTreeLODLevel(scanIndex);
}

// Adds up the blocks' amounts for each real level, then looks for the two neighbouring levels
// whose totals enclose `expected`. Totals of 100, 400 and 1600 with 800 expected give depth 2 and
// a share of 0.5. If 60 are expected, no pair fits and the default cut keeps the whole of level 0.
GenericDataHandleBase::Cut GenericDataHandleBase::findCut(Blocks blocks, std::uint64_t expected) const {
    if (expected == 0)
        return {.ratio = 0.0};

    int deepest = 0;
    for (const VoxelContainer* block : blocks)
        deepest = std::max(deepest, getRealLeafLevelOfVoxel(block));
    std::vector<std::uint64_t> totals(deepest + 1);
    for (const VoxelContainer* block : blocks)
        std::ranges::transform(totals, getVoxelPointAmountRealLeafLevelList(block, deepest), totals.begin(),
                               std::plus<std::uint64_t>());

    // Going from the deepest level up, a tie takes the finer one: 400 expected of the totals 100,
    // 400 and 1600 gives depth 2 with a share of 0.25. The divisor cannot be 0, because `expected`
    // is above 0 and no larger than it.
    for (int depth = deepest; depth >= 1; --depth)
        if (totals[depth - 1] <= expected && expected <= totals[depth])
            return {depth, static_cast<double>(expected) / static_cast<double>(totals[depth])};
    return {};
}

void GenericDataHandleBase::refineTreeLODLevel(std::uint64_t scanIndex) {
    if (scanIndex >= m_expectationList.size())
        return;
    const Blocks blocks = survivingBlocks(scanIndex);
    const Cut cut = findCut(blocks, m_expectationList[scanIndex]);
    for (const VoxelContainer* block : blocks) {
        // Comes first, as the amount and the real level read below are those after the cut.
        setRealLeafLevelOfVoxel(block, cut.depth);
        // A block that ends above the cut is sparser than the others already.
        const bool keepsAll = getRealLeafLevelOfVoxel(block) < cut.depth && cut.ratio > 0;
        // With a cut at depth 3 and a share of 0.5, a block that ends at depth 2 with 40 points
        // keeps all 40, and one that reaches depth 3 with 200 keeps 100. A share of 0 empties both
        // kinds.
        setExpectation(block, static_cast<int>(scaled(getWantedVoxelAmount(block), keepsAll ? 1.0 : cut.ratio)));
    }
}

GenericDataHandle::GenericDataHandle(const QueryScans& scans, const PreparedFiles* files,
                                     LODDecisionBaseContainer* levelDecision, bool useLevelDecision,
                                     const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                                     RequireType require, PointSourceType source,
                                     const PointCloudSegmentFilter* segmentFilter,
                                     const PointCloudLoadOperator& loadOperator)
    : GenericDataHandleBase(scans, files, levelDecision, useLevelDecision, require, source, loadOperator),
      SpatialFilterContainer(spatialFilter), AttributeFilterContainer(attributeFilter),
      SegmentFilterContainer(segmentFilter) {}

VqCode GenericDataHandle::planAmounts(Phase goal) try {
    // Has to be set before detection, where `BlockSieve` reads it to decide what to keep for the
    // output.
    m_countsOnly = goal == Phase::Counted;
    if (const VqCode code = detectSurvivingVoxelContainersAndComputeLODLevel(); code != VqCode::Success)
        return code;
    computeTreeMaxPointNumberExpectationList();
    if (goal == Phase::Prepared) {
        refineLODLevel();
        initializeRequireTypeStatus();
    }
    // Reached on success alone. After a failure or an exhausted memory the phase stays as it was,
    // and the next call plans again.
    m_phase = goal;
    return VqCode::Success;
} catch (const std::bad_alloc&) {
    return VqCode::OutOfMemory;
}

VqCode GenericDataHandle::implementGetPoints() {
    // A handle that has merely counted is planned anew, because a count keeps neither passing
    // marks nor thinned levels.
    if (m_phase != Phase::Prepared)
        m_result = planAmounts(Phase::Prepared);
    return m_result;
}

std::uint64_t GenericDataHandle::implementGetPointCount(bool approximate) {
    if (m_phase != Phase::Fresh)
        return 0;
    setApproximateMode(approximate);
    m_result = planAmounts(Phase::Counted);
    // A later fetch must test its points in full, so the mode does not outlast the count.
    setApproximateMode(false);
    return m_result == VqCode::Success ? expectedTotal() : 0;
}

VqCode PointCloudDataFetchHelper::fetchPoints(GenericDataHandle& handle, EnginePointCloudData& out, bool parallel) {
    if (const VqCode code = handle.implementGetPoints(); code != VqCode::Success)
        return code;
    // The output is set and its length reserved after planning, which settles the amounts, and
    // before any point is appended.
    handle.setQueryOutputPosition(out);
    if (const VqCode code = handle.reserveCurQueryLength(); code != VqCode::Success)
        return code;
    return handle.appendSurvivedRefinedPoints(parallel);
}

} // namespace Calvenor::Vistrane::Engine
