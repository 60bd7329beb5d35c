/*
 * Handles the segments of a scan: it converts their records to and from the stored form, finds the
 * segment at a position, and tests blocks against one segment. A search collects the loaded points
 * near the position, reads their segment ids from the file and lets them vote. A filter reads its
 * segment's box when it is constructed and rejects blocks that miss it. A filter made from a
 * position runs the search first and then goes on like one made from an id.
 */
#include <vistrane/access/segment_filter.h>

#include <vistrane/access/placement.h>
#include <vistrane/access/stored_points.h>
#include <vistrane/voxel/file/scan_file.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

namespace {

// Written and read as raw bytes, so its size must equal the record size of the file. `zeros` gives
// the bytes after the flag a defined value.
struct StoredSegment {
    LegacyBox2f imageBox;
    VqBox box;
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 7> zeros{};

    SegmentInfo toInfo() const { return {imageBox.toVqBox2D(), box, flag}; }
};
static_assert(sizeof(StoredSegment) == ScanFile::segmentRecordSize && std::is_trivially_copyable_v<StoredSegment>);

constexpr double searchRadiiInBlockWidth = 5.0;

// If the smallest value among the blocks is 2, the radius is 0.4. Without blocks it stays huge,
// but then there is nothing to search.
double searchRadius(const VoxelTreeRunTime& scan) {
    double narrowest = std::numeric_limits<double>::max();
    for (const VoxelContainer* block : scan.getVoxelContainerList())
        narrowest = std::min(narrowest, block->getTransformedNodeRadius());
    return narrowest / searchRadiiInBlockWidth;
}

/// The indices, ascending, of the block's loaded points within `radius` of `centre`.
std::vector<std::size_t> loadedPointsNear(const VoxelContainer& block, const VqVector3d& centre, double radius) {
    std::vector<std::size_t> near;
    const std::scoped_lock lock(block.getBufferMutex());
    const int level = block.getLastLoadLevel();
    if (level < 0 || level > block.getLoadedLevel())
        return near;
    const BlockPlacement placement(block);
    block.visitPoints([&](auto points) {
        // Indices count from the block's first point, because the caller uses them to pick ids out
        // of the file. The count is limited both by the points present and by those up to the last
        // load level.
        const std::size_t count = std::min<std::size_t>(points.size(), block.getCumulativeCount(level));
        near.reserve(count);
        for (std::size_t index = 0; index < count; ++index)
            if (placement.position(points[index]).distanceTo(centre) <= radius)
                near.push_back(index);
    });
    return near;
}

int segmentAt(const VqVector3d& point, const VoxelTreeRunTime* scan) {
    // The code can be ignored, since `id` keeps this value unless a segment is found.
    int id = PointCloudSegmentFilter::noSegment;
    SegmentIdCalc::calculateSegmentIdFromWorldCoord(scan, point, id);
    return id;
}

} // namespace

std::uint64_t SegmentInfo::getSerializedSize() {
    return sizeof(StoredSegment);
}

bool SegmentInfo::serialize(const SegmentInfo& info, VqMemoryMapFile& file) {
    const StoredSegment stored{LegacyBox2f::fromVqBox(info.imageBox), info.box, info.flag};
    return file.writeFile(&stored, sizeof stored);
}

SegmentInfo SegmentInfo::deserialize(VqMemoryMapFile& file) {
    StoredSegment stored;
    return file.readFile(&stored, sizeof stored) ? stored.toInfo() : SegmentInfo();
}

VqCode SegmentIdCalc::findSegmentAt(const VoxelTreeRunTime& scan, const VqVector3d& point, std::optional<int>& id) {
    id.reset();
    const double radius = searchRadius(scan);
    const VqBox searched(point, radius);
    // Opened before any block is examined, so an unreadable file is reported even where no points
    // are loaded.
    ScanFileReading reading(scan);
    if (reading.code() != VqCode::Success)
        return reading.code();

    std::map<int, std::uint64_t> votes;
    std::vector<std::uint16_t> ids;
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        if (!hasSegmentIds(*block) || !block->getTransformedSVOBound().intersectWith(searched))
            continue;
        const std::vector<std::size_t> near = loadedPointsNear(*block, point, radius);
        if (near.empty())
            continue;
        // The indices ascend, so the last one tells how many ids to read: for 3, 8 and 20 it is
        // the first 21.
        if (const VqCode code = readSegmentIds(*block, near.back() + 1, reading.file(), ids); code != VqCode::Success)
            return code;
        for (const std::size_t index : near)
            ++votes[ids[index]];
    }
    // The map is ordered by id and `max_element` returns the first of equals. With three votes
    // each for 4 and 7, segment 4 wins.
    if (!votes.empty())
        id = std::ranges::max_element(votes, {}, [](const auto& vote) { return vote.second; })->first;
    return VqCode::Success;
}

VqCode SegmentIdCalc::calculateSegmentIdFromWorldCoord(const VoxelTreeRunTime* scan, const VqVector3d& point, int& id) {
    std::optional<int> winner;
    // A null scan, a failed search and a place without points all end in the same answer here.
    if (!scan || findSegmentAt(*scan, point, winner) != VqCode::Success || !winner)
        return notFound;
    id = *winner;
    return found;
}

PointCloudSegmentFilter::PointCloudSegmentFilter(int segmentId, const VoxelTreeRunTime* scan)
    : m_segmentId(segmentId), m_scan(scan) {
    getSegmentBoundingBoxFromIO();
}

PointCloudSegmentFilter::PointCloudSegmentFilter(const VqVector3d& worldPoint, const VoxelTreeRunTime* scan)
    : PointCloudSegmentFilter(segmentAt(worldPoint, scan), scan) {}

PointCloudSegmentFilter::SegmentFilterResult PointCloudSegmentFilter::checkVoxel(const VoxelContainer* block) const {
    const bool misses = holdsNothing() || (m_boxKnown && !block->getTransformedSVOBound().intersectWith(m_box));
    return misses ? SegmentFilterResult::Outside : SegmentFilterResult::Intersects;
}

void PointCloudSegmentFilter::getSegmentBoundingBoxFromIO() {
    SegmentInfo info;
    // The result is assigned because the call itself merely restores the earlier state of
    // `m_boxKnown`. `m_box` is replaced only on success.
    m_boxKnown = getSegmentInfoFromIO(info);
    if (m_boxKnown)
        m_box = info.box;
}

bool PointCloudSegmentFilter::getSegmentInfoFromIO(SegmentInfo& info) {
    // A box that was never stored must not become known: being empty, it would reject every block.
    const bool hadBox = std::exchange(m_boxKnown, false);
    // Cleared first, so that a file that cannot be read leaves the id possible and the filter
    // rejects no block because of it.
    m_beyondRecords = false;
    const auto chunk = m_scan ? m_scan->findChunk(ChunkId::SegmentInfo) : std::nullopt;
    if (m_segmentId < 0 || !chunk)
        return false;

    ScanFileReading reading(*m_scan);
    ChunkReader reader(reading.file(), *chunk);
    std::uint32_t recordCount = 0;
    if (reading.code() != VqCode::Success || !reader.read(recordCount))
        return false;
    // Ids start at zero: with 12 records 11 is the last, and 12 is beyond them. Negative ids have
    // already returned, so the cast keeps the value.
    m_beyondRecords = static_cast<std::uint32_t>(m_segmentId) >= recordCount;
    StoredSegment stored;
    if (m_beyondRecords || !reader.skip(m_segmentId, sizeof stored) || !reader.read(stored))
        return false;

    info = stored.toInfo();
    info.box = info.box.getTransformed(m_scan->getTransform());
    // `m_box` is not set here, so it is known afterwards only if it was before.
    m_boxKnown = hadBox;
    return true;
}

} // namespace Calvenor::Vistrane::Engine
