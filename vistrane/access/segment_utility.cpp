/*
 * Collects the points of a segment by reading runs of records from a scan's file and keeping those
 * whose stored id matches. The public calls choose which blocks to read and up to which level,
 * then leave the reading to `collect`. Blocks come from the full index range or from a test
 * against the segment's box, levels from the source type or from a wanted amount. `collect` builds
 * its result apart from the caller's, so a failed read leaves nothing half appended.
 */
#include <vistrane/access/segment_utility.h>

#include <vistrane/access/placement.h>
#include <vistrane/access/point_cloud_data.h>
#include <vistrane/access/segment_filter.h>
#include <vistrane/access/stored_points.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>

namespace Calvenor::Vistrane::Engine {

namespace {

enum class Normals { Omitted, AsStored, Turned };

Normals normalsFor(RequireType require, Normals form) {
    return require.getIfReqNormal() ? form : Normals::Omitted;
}

/// The segment's points in the listed blocks, each read up to `levelOf(block)`. Nothing when a read fails.
template <class LevelOf>
std::optional<PointSetResult> collect(const VoxelTreeRunTime& scan, int segmentId, const std::vector<int>& blocks,
                                      LevelOf levelOf, Normals normals) {
    ScanFileReading reading(scan);
    if (reading.code() != VqCode::Success)
        return std::nullopt;
    VqMemoryMapFile& file = reading.file();

    PointSetResult result;
    std::vector<VoxelLeafNode> records;
    std::vector<std::uint16_t> ids;
    for (const int blockIndex : blocks) {
        const VoxelContainer& block = *scan.getVoxelContainerAt(blockIndex);
        const int level = levelOf(block);
        // The count runs from the block's first record through the given level, so one read from
        // the start is enough. A negative level means that there is nothing to read.
        const std::uint32_t count = level < 0 ? 0 : block.getCumulativeCount(level);
        if (count == 0 || !hasSegmentIds(block))
            continue;
        // One failed block discards what the earlier ones gave, so callers get the complete set or
        // nothing.
        if (readSegmentIds(block, count, file, ids) != VqCode::Success || !block.loadRawPoints(count, &file, records))
            return std::nullopt;

        const BlockPlacement placement(block);
        for (std::size_t index = 0; index < count; ++index) {
            // The id is widened to int here, so a `segmentId` below 0 or above 65535 matches no
            // point.
            if (ids[index] != segmentId)
                continue;
            result.points.append(placement.position(records[index]));
            if (normals == Normals::Turned)
                result.normals.append(placement.normal(records[index]));
            else if (normals == Normals::AsStored)
                result.normals.append(VqVector3d(NormalUtils::normalForIndex(records[index].getNormal())));
        }
    }
    return result;
}

std::optional<PointSetResult> collectAtDesiredLevel(const VoxelTreeRunTime& scan, int segmentId,
                                                    const std::vector<int>& blocks, int amount, RequireType require) {
    const int level = SegmentUtility::calculateDesiredLOD(&scan, blocks, amount);
    const auto sameLevel = [level](const VoxelContainer&) { return level; };
    return collect(scan, segmentId, blocks, sameLevel, normalsFor(require, Normals::Turned));
}

bool appendTo(PointSetResult& out, const std::optional<PointSetResult>& found) {
    if (found) {
        out.points.append(found->points);
        out.normals.append(found->normals);
    }
    return found.has_value();
}

// Decides how deep to read, not where from: `collect` goes to the file for the memory sources too,
// but stops at the level that is loaded.
int levelToRead(const VoxelContainer& block, PointSourceType source) {
    switch (source) {
    case PointSourceType::FROM_DISK:
        return finestLevel;
    case PointSourceType::FROM_MEMORY_ONLY:
    case PointSourceType::MEMORY_FIRST:
        return block.getLoadedLevel();
    }
    return 0;
}

/// Uniform below `count`. The standard's distributions differ between libraries, and hosts rely on the sequence.
std::uint32_t drawIndex(std::mt19937& generator, std::uint32_t count) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    // True when 2^32 is a multiple of `count`, as for 4, where the largest value leaves remainder
    // 3. Remainders are then equally frequent and no value is refused.
    const bool dividesEvenly = largest % count == count - 1;
    for (;;) {
        const auto value = static_cast<std::uint32_t>(generator());
        // Refuses the incomplete last run of remainders. For `count` 3, 4294967295 / 3 is
        // 1431655765, so values up to 4294967294 pass, while 4294967295, which would favour index
        // 0, is drawn again.
        if (dividesEvenly || value / count < largest / count)
            return value % count;
    }
}

// The fixed seed restarts the same sequence on each call. `all` may be empty only when `amount` is
// not above 0, since `drawIndex` divides by the size.
PointSetResult drawFrom(const PointSetResult& all, int amount) {
    constexpr std::uint32_t seed = 1;
    std::mt19937 generator(seed);
    PointSetResult drawn;
    for (int draw = 0; draw < amount; ++draw) {
        const std::uint32_t index = drawIndex(generator, all.points.size());
        drawn.points.append(all.points[index]);
        if (!all.normals.empty())
            drawn.normals.append(all.normals[index]);
    }
    return drawn;
}

} // namespace

// Goes through every block instead of those at the segment's box, so it needs no record of the
// segment. A failed read gives the same empty list as a segment without points.
std::vector<VqVector3d> SegmentUtility::getSegmentFromId(const VoxelTreeRunTime* scan, int segmentId) {
    if (!scan)
        return {};
    std::vector<int> allBlocks(scan->getAmountOfVoxelContainers());
    std::iota(allBlocks.begin(), allBlocks.end(), 0);
    const auto whole = [](const VoxelContainer&) { return finestLevel; };
    const auto found = collect(*scan, segmentId, allBlocks, whole, Normals::Omitted);
    return found ? std::vector(found->points.begin(), found->points.end()) : std::vector<VqVector3d>();
}

bool SegmentUtility::getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, const PointSourceType& source,
                                        RequireType require, PointSetResult& out) {
    if (!scan)
        return false;
    std::vector<int> blocks;
    // Without a record the list stays empty, and `collect` then succeeds with no points, so the
    // call still returns true if the file can be read.
    calculateIntersectedVoxels(scan, segmentId, blocks);
    const auto levelOf = [source](const VoxelContainer& block) { return levelToRead(block, source); };
    return appendTo(out, collect(*scan, segmentId, blocks, levelOf, normalsFor(require, Normals::AsStored)));
}

bool SegmentUtility::getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, int amount, RequireType require,
                                        PointSetResult& out) {
    std::vector<int> blocks;
    // An empty list has to be caught here, because `collect` would report it as a success.
    return calculateIntersectedVoxels(scan, segmentId, blocks) && !blocks.empty() &&
           appendTo(out, collectAtDesiredLevel(*scan, segmentId, blocks, amount, require));
}

bool SegmentUtility::getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, PointSourceType, int amount,
                                        RequireType require, PointSetResult& out) {
    return getPointsInSegment(scan, segmentId, amount, require, out);
}

bool SegmentUtility::getPointsInSegment(const VoxelTreeRunTime* scan, int segmentId, int amount, RequireType require,
                                        VqIPointCloudData*& out) {
    std::vector<int> blocks;
    if (!calculateIntersectedVoxels(scan, segmentId, blocks))
        return false;
    auto found = collectAtDesiredLevel(*scan, segmentId, blocks, amount, require);
    if (!found)
        return false;
    // The size becomes a signed 64-bit number, so a negative `amount` is not compared as a huge
    // unsigned one.
    if (std::int64_t{found->points.size()} >= amount)
        found = drawFrom(*found, amount);

    auto data = std::make_unique<GenericPointCloudData>();
    data->appendPoints(found->points);
    if (require.getIfReqNormal())
        data->appendNormals(found->normals);
    // Ownership passes to the caller last, so a failure further up leaves `out` as it was.
    out = data.release();
    return true;
}

bool SegmentUtility::calculateIntersectedVoxels(const VoxelTreeRunTime* scan, int segmentId, std::vector<int>& blocks) {
    const PointCloudSegmentFilter filter(segmentId, scan);
    if (!filter.isBoxKnown())
        return false;
    // A block is kept unless the filter reports it as outside, so the list may name blocks without
    // a point of the segment; `collect` settles that by id.
    for (const VoxelContainer* block : scan->getVoxelContainerList())
        if (filter.checkVoxel(block) != PointCloudSegmentFilter::SegmentFilterResult::Outside)
            blocks.push_back(block->getIndex());
    return true;
}

// Adds up whole blocks, not just the segment's share, so the segment may hold fewer than `amount`
// points at the chosen level. With `amount` 1000 and sums of 600, 1900 and 5200, the result is
// level 2, the first with a sum above 2000.
int SegmentUtility::calculateDesiredLOD(const VoxelTreeRunTime* scan, const std::vector<int>& blocks, int amount) {
    if (!scan || blocks.empty())
        return 0;
    for (int level = 0; level < finestLevel; ++level) {
        std::int64_t points = 0;
        for (const int index : blocks)
            if (const VoxelContainer* block = scan->getVoxelContainerAt(index))
                points += block->getCumulativeCount(level);
        if (points > 2 * std::int64_t{amount})
            return level;
    }
    return finestLevel;
}

} // namespace Calvenor::Vistrane::Engine
