// How a query finds out which blocks, and which points of the intersecting ones, pass its filters.

#include <vistrane/access/query/data_handle.h>

#include <vistrane/access/placement.h>
#include <vistrane/platform/math/math.h>

#include <algorithm>
#include <vector>

namespace Calvenor::Vistrane::Engine {

namespace {

using Result = GenericDataHandle::ComprehenFilterResult;

// Finer levels of an intersecting block are then estimated by `extrapolate`. A block wanted at
// level 6 is still tested in full.
constexpr int lastLevelTestedWhenApproximate = 8;

/// Reads as `upwardNormal`.
constexpr std::uint16_t noNormalIndex = 0;

/// How many positions a query keeps from its tests for its output, 192 MiB of them. An attribute filter makes every
/// block of a scan intersect, and the scan may be far larger than memory, so the others are decoded a second time.
constexpr std::size_t keptPositionBudget = std::size_t{8} << 20;

} // namespace

// Translated name by name, since the numbers of the two enums do not match.
Result GenericDataHandle::toComprehenFilterResult(FilterResult result) {
    return result == FilterResult::Inside       ? Result::Inside
           : result == FilterResult::Intersects ? Result::Intersects
                                                : Result::Outside;
}

Result GenericDataHandle::toComprehenFilterResult(SegmentFilterResult result) {
    // Relies on both enums giving Inside and Intersects the same numbers. Anything above Outside
    // is held to Outside.
    return std::min(static_cast<Result>(result), Result::Outside);
}

Result GenericDataHandle::intersectResult(Result a, Result b) {
    // Works because the values rise from Inside to Outside: Inside with Intersects is max(0, 1),
    // so Intersects, and Outside wins over both. Renumbering the enum would break it.
    return std::max(a, b);
}

Result GenericDataHandle::downToIntersection(Result result) {
    // Turns Inside into Intersects and leaves the other two as they are.
    return intersectResult(result, Result::Intersects);
}

Result GenericDataHandle::combine(FilterResult spatial, SegmentFilterResult segment) const {
    const Result result = intersectResult(toComprehenFilterResult(spatial), toComprehenFilterResult(segment));
    // Attributes are checked on single records, so no scan or block may count as Inside while such
    // a filter is set. Its points would otherwise skip the test.
    return m_attributeFilter ? downToIntersection(result) : result;
}

Result GenericDataHandle::checkTreeComprehensive(const VoxelTreeRunTime* scan) const {
    return combine(SpatialFilterContainer::checkTree(scan), SegmentFilterContainer::checkTree(scan));
}

Result GenericDataHandle::checkVoxelComprehensive(const VoxelContainer* block) const {
    // Without ids no point could be matched to a segment. Intersecting blocks all come through
    // here, so the sieve can count on ids when it has a segment filter.
    if (hasSegmentFilter() && !hasSegmentIds(*block))
        return Result::Outside;
    return combine(SpatialFilterContainer::checkVoxel(block), SegmentFilterContainer::checkVoxel(block));
}

bool GenericDataHandle::checkPointComprehensive(const VoxelLeafNode& record, const VoxelContainer* block,
                                                const VqVector3d& position, const EngineSpatialFilter* spatialFilter,
                                                const IAttributeFilter* attributeFilter, int segmentId) const {
    // A null `spatialFilter` means that there is none or that the list test has already answered
    // for it. At a single point Intersects counts as passing.
    return SegmentFilterContainer::checkPoint(segmentId) &&
           (!spatialFilter || spatialFilter->checkPoint(position, block, false) != FilterResult::Outside) &&
           checkAttribInside(record, attributeFilter);
}

/// Tests the points of intersecting blocks, scan by scan, and uses the same working memory for all of them.
class GenericDataHandle::BlockSieve {
public:
    // The budget is 0 for a count, which has no output, and for a query that reads from memory.
    explicit BlockSieve(GenericDataHandle& query)
        : m_query(query), m_positionBudget(query.m_countsOnly || query.readsFromMemory() ? 0 : keptPositionBudget) {}

    VqCode sieveScan(std::size_t scanIndex) {
        const Blocks blocks = m_query.survivingBlocks(scanIndex);
        // A scan without intersecting blocks needs no test, and its file is not even opened.
        if (std::ranges::none_of(blocks, [&](const VoxelContainer* block) { return m_query.intersectInfo(block); }))
            return VqCode::Success;

        ScanFileReading reading = m_query.fileOf(scanIndex);
        if (reading.code() != VqCode::Success)
            return reading.code();
        // Must come before the blocks, since both `read` and `test` use the adapted filter.
        adaptAttributeFilter(*m_query.scans()[scanIndex]);
        // Blocks that lie inside have no info and are passed over, as all their points pass.
        for (const VoxelContainer* block : blocks)
            if (IntersectVoxelInfo* info = m_query.intersectInfo(block))
                if (const VqCode code = sieveBlock(*block, reading.file(), *info); code != VqCode::Success)
                    return code;
        return VqCode::Success;
    }

private:
    /// The filter sees the normals that the query delivers, and the stand-in for a missing one is not turned.
    void adaptAttributeFilter(const VoxelTreeRunTime& scan) {
        const IAttributeFilter* filter = m_query.m_attributeFilter;
        m_adaptedFilter.reset(filter && scan.hasNormals() ? filter->transformFilter(scan.getTransform()) : nullptr);
        // Set anew for each scan, because the reset above releases the filter that this may still
        // point to. Without an adapted filter it borrows the query's own.
        m_attributeFilter = m_adaptedFilter ? m_adaptedFilter.get() : filter;
    }

    // Reads the block up to the tested level, tests what was read, and estimates any finer wanted
    // levels. In approximate mode a wanted level of 10 means testing up to 8 and estimating 9 and
    // 10.
    VqCode sieveBlock(const VoxelContainer& block, VqMemoryMapFile& file, IntersectVoxelInfo& info) {
        // Drops what an earlier plan found. If nothing is wanted of the block, the info stays
        // empty.
        info = {};
        // The level indexes `cumulativeCounts`, which bounds it from above.
        const int wantedLevel = std::min(m_query.getWantedLevelOfVoxel(&block), finestLevel);
        if (wantedLevel < 0)
            return VqCode::Success;
        const int testedLevel =
            m_query.m_approximate ? std::min(wantedLevel, lastLevelTestedWhenApproximate) : wantedLevel;
        if (const VqCode code = read(block, block.getCumulativeCount(testedLevel), file); code != VqCode::Success)
            return code;

        keepForOutput(test(block, testedLevel, info), info);
        // Each level builds on the estimate before it, so the order is upward. Outside approximate
        // mode the two levels are equal and nothing is estimated.
        for (int level = testedLevel + 1; level <= wantedLevel; ++level)
            info.cumulativeCounts[level] = extrapolate(block, level, info.cumulativeCounts[level - 1]);
        info.level = wantedLevel;
        return VqCode::Success;
    }

    VqCode read(const VoxelContainer& block, std::size_t count, VqMemoryMapFile& file) {
        m_records.clear();
        const VqCode code = m_query.loadOperator().loadRawPoints(&block, static_cast<int>(count), &file, m_records);
        if (code != VqCode::Success)
            return code;
        // `test` walks records, positions and segment ids by one index, so a short list cannot be
        // used.
        if (m_records.size() != count)
            return VqCode::FileContentUnusable;
        if (m_attributeFilter && !block.getTree()->hasNormals())
            for (VoxelLeafNode& record : m_records)
                record.setNormal(noNormalIndex);

        const BlockPlacement placement(block);
        m_positions.resize(count);
        std::ranges::transform(m_records, m_positions.begin(),
                               [&](const VoxelLeafNode& record) { return placement.position(record); });
        // Without a segment filter the list may still hold another block's ids, and `test` does
        // not look at it.
        return m_query.hasSegmentFilter() ? readSegmentIds(block, count, file, m_segmentIds) : VqCode::Success;
    }

    /// Fills the list results, and returns the spatial filter if it has yet to be asked point by point. It is asked
    /// about world positions, since not every filter can be moved into a scan's frame.
    const EngineSpatialFilter* testAsList(const VoxelContainer& block) {
        const EngineSpatialFilter* filter = m_query.m_spatialFilter;
        // Starts as Inside so that, with no list test, the decision is left to the check of each
        // point.
        m_listResults.assign(m_positions.size(), FilterResult::Inside);
        if (!filter || !filter->isCheckPointListOptimized())
            return filter;
        filter->checkPointList(m_positions.data(), static_cast<unsigned>(m_positions.size()), m_listResults.data(),
                               &block);
        // Null tells `checkPointComprehensive` not to ask the spatial filter again.
        return nullptr;
    }

    /// Counts the passing records of each level, leaves only their positions, and returns which they are.
    std::vector<bool> test(const VoxelContainer& block, int lastLevel, IntersectVoxelInfo& info) {
        // The list test needs all positions, so it has to run before the loop below starts to
        // overwrite them.
        const EngineSpatialFilter* pointFilter = testAsList(block);
        const auto isPassing = [&](std::size_t index) {
            const int segmentId = m_query.hasSegmentFilter() ? m_segmentIds[index] : PointCloudSegmentFilter::noSegment;
            return m_listResults[index] != FilterResult::Outside &&
                   m_query.checkPointComprehensive(m_records[index], &block, m_positions[index], pointFilter,
                                                   m_attributeFilter, segmentId);
        };

        std::vector<bool> passes(m_records.size());
        // Carries on from level to level, so each record is tested once and the counts are
        // cumulative. With levels that end at records 3 and 8, two passes in the first and one
        // more in the second give counts of 2 and 3.
        std::size_t index = 0;
        std::size_t passed = 0;
        for (int level = 0; level <= lastLevel; ++level) {
            const std::size_t end = std::min<std::size_t>(block.getCumulativeCount(level), passes.size());
            for (; index < end; ++index) {
                if (isPassing(index)) {
                    passes[index] = true;
                    // `passed` is never ahead of `index`, so no untested position is overwritten.
                    // If records 0 and 2 pass, position 2 moves to slot 1.
                    m_positions[passed++] = m_positions[index];
                }
            }
            info.cumulativeCounts[level] = static_cast<int>(passed);
        }
        m_positions.resize(passed);
        return passes;
    }

    void keepForOutput(std::vector<bool> passes, IntersectVoxelInfo& info) {
        if (!m_query.m_countsOnly)
            info.passes = std::move(passes);
        // Blocks are served in order until the budget runs short. One that does not fit goes
        // without, and a smaller one after it may still fit. The positions are copied, which
        // leaves the working list its memory for the next block.
        if (m_positions.size() <= m_positionBudget) {
            m_positionBudget -= m_positions.size();
            info.positions = m_positions;
        }
    }

    // Assumes that the share of passing points stays the same. If 30 of 120 points passed up to
    // level 8 and the block has 400 up to level 9, the estimate is 100. A block with no points
    // before this level gives 0 instead of a division by zero.
    static int extrapolate(const VoxelContainer& block, int level, int passedBefore) {
        const double before = block.getCumulativeCount(level - 1);
        return before == 0 ? 0 : VqMath::saturate<int>(passedBefore / before * block.getCumulativeCount(level));
    }

    GenericDataHandle& m_query;
    // How many positions may still be kept, over all scans of the query.
    std::size_t m_positionBudget;
    OwnedFilter<IAttributeFilter> m_adaptedFilter;
    // The filter for the present scan: the adapted one, the query's own, or null.
    const IAttributeFilter* m_attributeFilter = nullptr;
    std::vector<VoxelLeafNode> m_records;
    // All positions of the block after `read`, and just the passing ones after `test`.
    std::vector<VqVector3d> m_positions;
    std::vector<std::uint16_t> m_segmentIds;
    std::vector<FilterResult> m_listResults;
};

// The second step reads the block lists and wanted levels that the first one enters.
VqCode GenericDataHandle::detectSurvivingVoxelContainersAndComputeLODLevel() {
    computeInsideIntersectVoxelList();
    return computeIntersectVoxelInfo();
}

void GenericDataHandle::computeInsideIntersectVoxelList() {
    // Starts from empty lists, as a fetch that follows a count comes through here again.
    resetBlockLists(scans().size());
    for (std::size_t scanIndex = 0; scanIndex < scans().size(); ++scanIndex) {
        const VoxelTreeRunTime* scan = scans()[scanIndex];
        const Result ofScan = checkTreeComprehensive(scan);
        if (ofScan == Result::Outside)
            continue;
        for (const VoxelContainer* block : scan->getVoxelContainerList()) {
            if (readsFromMemory() && block->getLastLoadLevel() < 1)
                continue;
            // A scan that lies wholly inside spares its blocks the check.
            const Result ofBlock = ofScan == Result::Inside ? Result::Inside : checkVoxelComprehensive(block);
            if (ofBlock != Result::Outside)
                addSurvivingBlock(scanIndex, block, ofBlock == Result::Intersects, calcLOD(block));
        }
    }
}

VqCode GenericDataHandle::computeIntersectVoxelInfo() {
    // One sieve serves all scans, so that they share the position budget and the working memory.
    BlockSieve sieve(*this);
    for (std::size_t scanIndex = 0; scanIndex < scans().size(); ++scanIndex)
        if (const VqCode code = sieve.sieveScan(scanIndex); code != VqCode::Success)
            return code;
    return VqCode::Success;
}

} // namespace Calvenor::Vistrane::Engine
