/*
 * Keeps the loaded points of one block together with the counts that tell how many belong to each
 * level of detail. `setLevels` derives those counts from the block's record, and unloading and
 * completeness checks rely on them. Whatever changes the point vectors here ends with
 * `publishLoadedSize`, so that the published totals match. Region questions go from scan to block
 * to point, and the layer cache takes part only while its flag is on.
 */
#include <vistrane/voxel/voxel_container.h>

#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <array>
#include <cmath>
#include <mutex>
#include <utility>

namespace Calvenor::Vistrane::Engine {

namespace {

// Swaps in an empty vector, because `clear` would keep the memory. The result counts capacity, not
// size, so it is right for a vector that has already been cleared.
template <class T, class Allocator>
std::uint64_t freeStorage(std::vector<T, Allocator>& values) {
    return std::exchange(values, std::vector<T, Allocator>()).capacity() * sizeof(T);
}

// The minimum keeps a shorter or empty vector from being padded with default values.
template <class T, class Allocator>
void keepFirst(std::vector<T, Allocator>& values, std::size_t count) {
    values.resize(std::min(values.size(), count));
    values.shrink_to_fit();
}

} // namespace

std::span<const std::uint16_t> VoxelContainer::noSegments() {
    // Filled once, by whichever thread asks first; static storage, so that asking never allocates.
    static const auto* const ids = [] {
        // One more than the highest index, so that this index has an entry too.
        static std::array<std::uint16_t, VoxelInteriorNode::maximumIndex + std::size_t{1}> each;
        each.fill(noSegment);
        return &each;
    }();
    return *ids;
}

VoxelContainer::VoxelContainer(VoxelTreeRunTime* tree) : m_tree(tree) {}

VoxelContainer::VoxelContainer(VoxelTreeRunTime* tree, int index, const OctreeLeafSaveData& record,
                               const BlockOffsets& offsets)
    : m_tree(tree), m_index(index), m_pointCount(record.pointCount), m_offsets(offsets), m_cell(record.svoBounds),
      m_pointBounds(record.bounds) {
    setLevels(record);
}

VoxelContainer::~VoxelContainer() = default;

// With inner nodes 1, 3, 0 and leaves 0, 2, 9 on three levels, the cumulative counts are 1, 5 and
// 11. Levels past the last repeat the final count and have no nodes, so asking for too fine a
// level yields the whole block.
void VoxelContainer::setLevels(const OctreeLeafSaveData& record) {
    m_levelCount = record.levelCount;
    std::uint64_t leavesSoFar = 0;
    std::uint64_t points = 0;
    for (int level = 0; level < maxLevelCount; ++level) {
        m_nodeCounts[level] = 0;
        if (level < m_levelCount) {
            // Each inner node is stood for by one point, and each leaf of this or a coarser level is one.
            leavesSoFar += record.leafNodes[level];
            points = std::min<std::uint64_t>(leavesSoFar + record.innerNodes[level], m_pointCount);
            m_nodeCounts[level] = record.innerNodes[level] + record.leafNodes[level];
        }
        m_cumulativeCounts[level] = static_cast<std::uint32_t>(points);
    }
}

bool VoxelContainer::isLidarData() const {
    return m_tree && m_tree->isLidarData();
}

VqBox VoxelContainer::getVantrelTransformedSVOBound() const {
    return isLidarData() ? m_tree->toTargetSystem(m_transformedCell) : m_transformedCell;
}

VqVector3d VoxelContainer::getTransformedCenter() const {
    return m_tree ? m_tree->toTargetSystem(m_transformedCenter) : m_transformedCenter;
}

double VoxelContainer::getFinestBoundLength() const {
    // The first level has the full cell and each further one halves it: an edge of 8 with 4 levels
    // gives 1. Only x is used, which takes the cell for a cube.
    return std::ldexp(m_cell.getSize().x, 1 - m_levelCount);
}

std::vector<int> VoxelContainer::getVisibleNodeIndices() const {
    // Built once before the loop, which then needs just a table lookup for a point.
    const RegionVisibility regions(m_tree ? m_tree->getWorld() : nullptr);
    const auto inherited = inheritedRegion();
    std::vector<int> indices;
    visitPoints([&](auto loaded) {
        indices.reserve(loaded.size());
        for (std::size_t index = 0; index < loaded.size(); ++index) {
            const auto& point = loaded[index];
            // A valid region of the scan or block overrides the point's own layer value.
            if (!point.isFiltered() && !point.isClipped() &&
                regions.isShownWithUnassigned(inherited.value_or(point.getLayerInfo())))
                indices.push_back(static_cast<int>(index));
        }
    });
    return indices;
}

std::uint64_t VoxelContainer::releasePoints() {
    // Empties the vectors and publishes zero first, but leaves their capacity, which the calls
    // below then free and add up.
    clearPoints();
    return freeStorage(m_terrestrialPoints) + freeStorage(m_lidarPoints) + freeStorage(m_segmentIds) +
           freeStorage(m_timeStamps);
}

void VoxelContainer::clearPoints() {
    m_terrestrialPoints.clear();
    m_lidarPoints.clear();
    m_segmentIds.clear();
    m_unsegmentedCount = 0;
    m_timeStamps.clear();
    // -1 stands for no level at all; `countAtLoadedLevel` turns it into 0 points.
    m_loadedLevel = -1;
    m_lastLoadLevel = -1;
    m_clipIndex = 0;
    publishLoadedSize();
}

void VoxelContainer::unloadDownTo(int level) {
    // Must be set before `countAtLoadedLevel`, which reads it. Cutting off the tail works because
    // points are stored from coarse to fine, and the segment ids and time stamps are cut to the
    // same count to stay parallel.
    m_loadedLevel = level;
    m_lastLoadLevel = level;
    const std::size_t count = countAtLoadedLevel();
    keepFirst(m_terrestrialPoints, count);
    keepFirst(m_lidarPoints, count);
    keepFirst(m_segmentIds, count);
    m_unsegmentedCount = std::min(m_unsegmentedCount, count);
    keepFirst(m_timeStamps, count);
    publishLoadedSize();
}

void VoxelContainer::publishLoadedSize() {
    m_loadedPointCount = static_cast<std::uint32_t>(m_terrestrialPoints.size() + m_lidarPoints.size());
    // Covers the points alone, without segment ids and time stamps.
    m_loadedBytes = std::span(m_terrestrialPoints).size_bytes() + std::span(m_lidarPoints).size_bytes();
}

std::uint32_t VoxelContainer::countAtLoadedLevel() const {
    // Read once, so that the test and the lookup use the same level.
    const int level = m_loadedLevel;
    return level < 0 ? 0 : getCumulativeCount(level);
}

bool VoxelContainer::isComplete(int level) const {
    // Compares counts instead of levels: with counts 1, 5, 5, level 2 is complete as soon as level
    // 1 is loaded.
    return getCumulativeCount(level) <= countAtLoadedLevel();
}

std::optional<std::uint8_t> VoxelContainer::inheritedRegion() const {
    const auto ofScan = m_tree ? m_tree->validRegion() : std::nullopt;
    // The scan's region wins over the block's. An empty result means that each point decides for
    // itself.
    return ofScan ? ofScan : validRegion();
}

FilterResult VoxelContainer::getInternalClipEngineFilterResult() const {
    switch (getInternalClipFlag()) {
    case ClipFlag::NotClipped:
        return FilterResult::Inside;
    case ClipFlag::PartlyClipped:
        return FilterResult::Intersects;
    // Takes in the wholly clipped block and any other flag value.
    default:
        return FilterResult::Outside;
    }
}

void VoxelContainer::clearAllViewId() {
    m_viewMask = 0;
    m_listPosition = -1;
}

void VoxelContainer::setVoxelLayerCache(VoxelLayerCache&& cache) {
    // Held over both assignments, so that the cache and its flag change together for others that
    // take this lock.
    const std::scoped_lock lock(m_bufferMutex);
    m_layerCache = std::move(cache);
    m_layerCacheActive = true;
}

void VoxelContainer::clearLayerCache() {
    const std::scoped_lock lock(m_bufferMutex);
    m_layerCache = VoxelLayerCache();
    m_layerCacheActive = false;
}

void VoxelContainer::setPointLayerInfo(std::uint64_t index, unsigned char layer) {
    // Without an active cache the new layer is dropped here, and the invalidations below do
    // nothing either.
    if (m_layerCacheActive)
        m_layerCache.setLayer(index, layer);
}

void VoxelContainer::invalidatePointLayerCache(std::uint64_t first, std::uint64_t last) {
    if (m_layerCacheActive)
        m_layerCache.invalidate(first, last);
}

void VoxelContainer::invalidatePointLayerCache(const std::vector<int>& layers) {
    if (m_layerCacheActive)
        m_layerCache.invalidateLayers(layers);
}

bool VoxelContainer::isLoadedPointRegionFlagValid(std::uint64_t index) const {
    // False also when there is no active cache, not just for an invalidated entry.
    return m_layerCacheActive && m_layerCache.isValid(index);
}

void VoxelContainer::flushLayerCache(std::ostream& stream, VqChecksum& checksum) {
    // Without an active cache nothing is written and the checksum stays as it was.
    if (m_layerCacheActive)
        m_layerCache.write(stream, checksum);
}

} // namespace Calvenor::Vistrane::Engine
