// Deletion in the stored records of one block.
//
// Loaded points are made for display: they lack bits of their records, and may be reprojected or coloured by segment.
// So everything here starts from the file's records, and asks a loaded point only for its layer.

#include <vistrane/voxel/voxel_container.h>

#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/flag_journal.h>
#include <vistrane/voxel/rebuild/octree_creator.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace Calvenor::Vistrane::Engine {

namespace {

using ImportExport::BasicOctreeImportPoint;

std::size_t countFlagged(std::span<const VoxelLeafNode> records) {
    return std::ranges::count_if(records, &VoxelLeafNode::getDeleteFlag);
}

std::vector<bool> deleteFlagsOf(std::span<const VoxelLeafNode> records) {
    std::vector<bool> flags;
    flags.reserve(records.size());
    for (const VoxelLeafNode& record : records)
        flags.push_back(record.getDeleteFlag());
    return flags;
}

/// Whether a load gives the point of this record its filtered bit.
bool loadsFiltered(const VoxelLeafNode& record, const LidarClassFlags& deletedClasses) {
    return record.getDeleteFlag() || deletedClasses[record.getLidarClassification()];
}

/// The number of leading levels that have nodes, which is the level count of a block that is not cut.
std::int32_t fullLevelCount(const OctreeLeafSaveData& record) {
    std::int32_t count = 0;
    while (count < maxLevelCount && (record.innerNodes[count] != 0 || record.leafNodes[count] != 0))
        ++count;
    return count;
}

/// Zeros when the scan has no such chunk.
template <class Value>
bool readSideValuesOrZeros(const VqMemoryMapFile& file, const VoxelContainer& block, ChunkId id,
                           std::vector<Value>& values) {
    values.resize(block.getPointCount());
    const auto chunk = block.getTree()->findChunk(id);
    return !chunk || ScanFile::readSideValues(file, *chunk, block.getFileOffsets(), values.size(), values);
}

/// Appends a point for each of the block's `records` that is not flagged.
bool collectSurvivors(const VqMemoryMapFile& file, const VoxelContainer& block, std::span<const VoxelLeafNode> records,
                      std::vector<BasicOctreeImportPoint>& survivors) {
    std::vector<std::uint16_t> segments;
    std::vector<double> timeStamps;
    if (!readSideValuesOrZeros(file, block, ChunkId::SegmentData, segments) ||
        !readSideValuesOrZeros(file, block, ChunkId::TimeStamps, timeStamps))
        return false;

    const VqVector3d& minimum = block.getSVOBound().getMin();
    survivors.reserve(records.size() - countFlagged(records));
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (records[index].getDeleteFlag())
            continue;
        auto& point = survivors.emplace_back(BasicOctreeImportPoint::fromRecord(records[index], minimum));
        point.segment = segments[index];
        point.timeStamp = timeStamps[index];
        // Around a cell that is absurdly far out, or not finite, a double cannot tell millimetres apart.
        if (point.toRecord(minimum) != records[index])
            return false;
    }
    return true;
}

/// Takes into a record what its loaded point says, except for what the loader put there for display.
class WriteBack {
public:
    explicit WriteBack(const VoxelContainer& block)
        : m_block(block), m_reprojected(block.getTree()->getVantrelTransformation()),
          m_hasIntensity(block.getTree()->hasIntensity()), m_hasSegments(block.getFileOffsets().segmentIds != 0) {}

    template <LoadedPoint Point>
    void update(VoxelLeafNode& record, const Point& point, std::size_t index) const {
        if (!m_reprojected)
            updatePosition(record, point);
        if (VqVector4T<unsigned char> color = point.getRGBA(); !isSegmentColor(color.xyz(), index)) {
            color.w = m_hasIntensity ? color.w : record.getRGBA().w;
            record.setRGBA(color);
        }
        record.setNormal(static_cast<std::uint16_t>(point.getNormalIndex()));
        if constexpr (std::same_as<Point, VoxelLidarPoint>)
            record.setLidarClassification(point.getLidarClassification());
    }

private:
    /// A terrestrial point has fewer bits for a coordinate than its record, so only one that was moved is stored.
    template <LoadedPoint Point>
    static void updatePosition(VoxelLeafNode& record, const Point& point) {
        Point asLoaded;
        asLoaded.unpack(record, 0);
        const VqVector3f before = asLoaded.getRawCoord();
        const VqVector3f now = point.getRawCoord();
        const VqVector3f stored = record.getRawOffsetFromBoundingBox();
        record.setRawOffsetFromBoundingBox({now.x == before.x ? stored.x : now.x, now.y == before.y ? stored.y : now.y,
                                            now.z == before.z ? stored.z : now.z});
    }

    // The viewport does not tell: it may have changed since the point was loaded.
    bool isSegmentColor(const VqVector3T<unsigned char>& color, std::size_t index) const {
        return m_hasSegments && color == EngineLinks::segmentColor(m_block.getSegmentId(index));
    }

    const VoxelContainer& m_block;
    bool m_reprojected;
    bool m_hasIntensity;
    bool m_hasSegments;
};

} // namespace

FilterResult VoxelContainer::deletedByRegion() const {
    const auto region = inheritedRegion();
    const FilterResult marked = region ? insideIf(region == deletedRegion) : FilterResult::Intersects;
    return EngineLinks::reviewDeletion(m_tree->getWorld(), *this, marked);
}

std::vector<bool> VoxelContainer::pointsDeletedByRegion() const {
    std::vector<bool> deleted;
    visitPoints([&, inherited = inheritedRegion()](auto loaded) {
        deleted.reserve(loaded.size());
        for (const auto& point : loaded)
            deleted.push_back(inherited.value_or(point.getLayerInfo()) == deletedRegion);
    });
    EngineLinks::reviewDeletion(m_tree->getWorld(), *this, deleted);
    return deleted;
}

bool VoxelContainer::hasNothingToFlag() const {
    return !m_tree || (!m_tree->getHasDeletedClassification() && deletedByRegion() == FilterResult::Outside);
}

bool VoxelContainer::isKnownUnflagged() const {
    return m_foundUnflagged && !getHasPeristentDeletedPts();
}

void VoxelContainer::noteDeleteFlags(bool anyFlagged) {
    m_foundUnflagged = !anyFlagged;
    setHasPeristentDeletedPts(anyFlagged);
    if (anyFlagged)
        m_tree->setHasPeristentDeletedPts(true);
}

bool VoxelContainer::readAllRecords(VqMemoryMapFile* file, std::vector<VoxelLeafNode>& records) {
    records.resize(m_pointCount);
    const std::scoped_lock lock(m_diskMutex);
    if (!readRecords(file, records))
        return false;
    noteDeleteFlags(std::ranges::any_of(records, &VoxelLeafNode::getDeleteFlag));
    return true;
}

bool VoxelContainer::writeRecords(VqMemoryMapFile& file, std::span<const VoxelLeafNode> records) {
    m_foundUnflagged = false; // A write that fails may have stored a part.
    const std::scoped_lock lock(m_diskMutex);
    return file.writeAt(m_offsets.leaves, records.data(), records.size_bytes());
}

bool VoxelContainer::writeRecords(FlagJournal& journal, std::span<const VoxelLeafNode> records,
                                  const std::vector<bool>& flaggedBefore) {
    m_foundUnflagged = false;
    const std::scoped_lock lock(m_diskMutex);
    return journal.writeFlags(m_offsets.leaves, records, flaggedBefore);
}

void VoxelContainer::flagDeleted(std::span<VoxelLeafNode> records) const {
    const LidarClassFlags deletedClasses = m_tree->getDeletedClassFlags();
    const FilterResult whole = deletedByRegion();
    std::vector<bool> deleted = whole == FilterResult::Intersects ? pointsDeletedByRegion() : std::vector<bool>();
    deleted.resize(records.size(), whole == FilterResult::Inside);
    for (std::size_t index = 0; index < records.size(); ++index)
        if (deleted[index] || deletedClasses[records[index].getLidarClassification()])
            records[index].setDeleteFlag(true);
}

bool VoxelContainer::flagAllDeleted(VqMemoryMapFile* file, std::span<VoxelLeafNode> records) {
    if (hasNothingToFlag())
        return true;
    const std::scoped_lock lock(m_bufferMutex);
    const int levelBefore = m_loadedLevel;
    // Only loading gives a point its layer. What it adds goes again, so a pass over a scan holds one block at a time.
    const bool needsLayers = deletedByRegion() == FilterResult::Intersects;
    if (needsLayers && !loadLevel(finestLevel, file, false))
        return false;
    flagDeleted(records);
    if (needsLayers)
        unloadDownTo(levelBefore);
    return true;
}

void VoxelContainer::filterLoadedPoints(std::span<const VoxelLeafNode> records) {
    const LidarClassFlags deletedClasses = m_tree->getDeletedClassFlags();
    const std::scoped_lock lock(m_bufferMutex);
    visitPoints([&](auto loaded) {
        for (std::size_t index = 0; index < std::min(loaded.size(), records.size()); ++index)
            loaded[index].setFiltered(loadsFiltered(records[index], deletedClasses));
    });
}

bool VoxelContainer::storeCut(FlagJournal& journal, bool cut) {
    OctreeLeafSaveData record;
    {
        const std::scoped_lock lock(m_bufferMutex, m_diskMutex);
        if (!journal.file().readAt(m_offsets.record, &record, sizeof record))
            return false;
        record.levelCount = cut ? 1 : fullLevelCount(record);
        if (record.levelCount == m_levelCount || record.levelCount == 0)
            return true;
        if (!ScanFile::agreesWithItself(record) ||
            !journal.writeBytes(m_offsets.record + offsetof(OctreeLeafSaveData, levelCount), &record.levelCount,
                                sizeof record.levelCount))
            return false;
    }
    journal.whenWritten([this, record] {
        const std::scoped_lock lock(m_bufferMutex);
        releasePoints();
        setLevels(record);
    });
    return true;
}

// The flags are stored before a block is cut, and the cut is undone before they are cleared: wherever the process
// stops, no point without a flag lies beyond the levels that load.

bool VoxelContainer::updatePersistentDeleteFlags(VqMemoryMapFile* file) try {
    if (!file)
        return hasNothingToFlag();
    FlagJournal journal(*file); // puts back unless committed
    return journal.isReady() && updatePersistentDeleteFlags(journal) && journal.commit();
} catch (const std::exception&) {
    return false;
}

bool VoxelContainer::updatePersistentDeleteFlags(FlagJournal& journal) {
    if (hasNothingToFlag())
        return true;
    std::vector<VoxelLeafNode> records;
    if (!readAllRecords(&journal.file(), records))
        return false;
    const std::vector<bool> flaggedBefore = deleteFlagsOf(records);
    const std::size_t flaggedBeforeCount = countFlagged(records);
    if (!flagAllDeleted(&journal.file(), records))
        return false;

    if (countFlagged(records) > flaggedBeforeCount) {
        if (!writeRecords(journal, records, flaggedBefore))
            return false;
        // The loaded points learn only of flags that are in the file for good.
        std::vector<VoxelLeafNode> ofLoaded(
            records.begin(), records.begin() + std::min<std::size_t>(records.size(), getLoadedPointCount()));
        journal.whenWritten([this, ofLoaded = std::move(ofLoaded)] {
            noteDeleteFlags(true);
            filterLoadedPoints(ofLoaded);
        });
    }
    const bool isAllFlagged = countFlagged(records) == records.size();
    const bool needsCut = isAllFlagged && inheritedRegion() == deletedRegion && m_levelCount > 1;
    return !needsCut || storeCut(journal, true);
}

bool VoxelContainer::clearPersistentDeleteFlags(VqMemoryMapFile* file) try {
    if (!m_tree)
        return true;
    if (!file)
        return false;
    FlagJournal journal(*file); // puts back unless committed
    LidarClassFlags returning{};
    if (!journal.isReady() || !clearPersistentDeleteFlags(journal, returning))
        return false;
    journal.whenWritten([this, returning] {
        for (unsigned short lidarClass = 0; lidarClass < lidarClassCount; ++lidarClass)
            if (returning[lidarClass])
                m_tree->addLidarClassification(lidarClass);
        m_tree->setHasPeristentDeletedPts(
            std::ranges::any_of(m_tree->getVoxelContainerList(), &VoxelContainer::getHasPeristentDeletedPts));
    });
    return journal.commit();
} catch (const std::exception&) {
    return false;
}

bool VoxelContainer::clearPersistentDeleteFlags(FlagJournal& journal, LidarClassFlags& returning) {
    if (!m_tree)
        return true;
    if (m_levelCount == 1 && !storeCut(journal, false))
        return false;
    std::vector<VoxelLeafNode> records;
    if (!isKnownUnflagged() && !readAllRecords(&journal.file(), records))
        return false;
    if (!getHasPeristentDeletedPts())
        return true;

    const std::vector<bool> flaggedBefore = deleteFlagsOf(records);
    for (VoxelLeafNode& record : records) {
        if (record.getDeleteFlag())
            returning[record.getLidarClassification()] = true;
        record.setDeleteFlag(false);
    }
    if (!writeRecords(journal, records, flaggedBefore))
        return false;
    // A cut that is undone in the same change releases the loaded points first.
    records.resize(std::min<std::size_t>(records.size(), getLoadedPointCount()));
    journal.whenWritten([this, ofLoaded = std::move(records)] {
        noteDeleteFlags(false);
        filterLoadedPoints(ofLoaded);
    });
    return true;
}

bool VoxelContainer::writeToDisk() {
    const std::scoped_lock lock(m_bufferMutex);
    std::vector<VoxelLeafNode> records(m_loadedPointCount);
    if (!m_tree || records.empty() || !ScanFile::blocksLieApart(m_tree->getChunkTable()))
        return false;

    const EngineLinks::FileStreamPause pause(*m_tree);
    VqMemoryMapFile file(m_tree->getFileName());
    if (!FlagJournal::openScanForWriting(file) || !m_tree->hasLayoutOf(file) || !readRecords(&file, records))
        return false;
    visitPoints([&, writeBack = WriteBack(*this)](auto loaded) {
        for (std::size_t index = 0; index < loaded.size(); ++index)
            writeBack.update(records[index], loaded[index], index);
    });
    flagDeleted(records);
    if (!writeRecords(file, records))
        return false;
    if (countFlagged(records) > 0)
        noteDeleteFlags(true);
    return file.flush() && file.closeFileHandle();
}

bool VoxelContainer::generateVoxelTempFiles(VqMemoryMapFile* file, const std::wstring& stem, const std::wstring& folder,
                                            VoxelContainerStatus& status, RebuiltBlock& summary) {
    status = VoxelContainerStatus::Kept;
    if (!m_tree || (isKnownUnflagged() && hasNothingToFlag()))
        return true;
    std::vector<VoxelLeafNode> records;
    if (!file || !readAllRecords(file, records) || !flagAllDeleted(file, records))
        return false;

    const std::size_t deleted = countFlagged(records);
    if (deleted == 0)
        return true;
    status = deleted == records.size() ? VoxelContainerStatus::Dropped : VoxelContainerStatus::Rebuilt;
    if (status == VoxelContainerStatus::Dropped)
        return true;

    std::vector<BasicOctreeImportPoint> survivors;
    if (!collectSurvivors(*file, *this, records, survivors))
        return false;
    summary.svoBounds = m_cell;
    for (const BasicOctreeImportPoint& point : survivors)
        summary.addPoint(point);
    // Every survivor is kept, those that share a stored position too: they may differ in any other value.
    ImportExport::VoxelOctreeCreator<BasicOctreeImportPoint> creator(
        survivors, stem, folder, m_cell, ImportExport::millimetreLeafSize, ImportExport::millimetreLeafSize, {});
    return creator.build() && creator.writeTempFiles(summary);
}

} // namespace Calvenor::Vistrane::Engine
