// Rewriting a scan file without its deleted points.

#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/files/staged_file.h>
#include <vistrane/platform/files/temporary_folder.h>
#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/flag_journal.h>
#include <vistrane/voxel/rebuild/scan_writer.h>

#include <algorithm>
#include <memory>
#include <new>

namespace Calvenor::Vistrane::Engine {

namespace {

using ImportExport::BlockTempFiles;
using Status = VoxelContainerStatus;
using Writer = ImportExport::VqSWriter<ImportExport::BasicOctreeImportPoint>;

constexpr const wchar_t* temporaryFolderName = L"Calvenor\\PEXIS";
constexpr const wchar_t* backupSuffix = L".orig";
/// The half extent of the header's boxes when no point is left.
constexpr double emptyScanExtent = 0.001;

/// All that the file holds of a chunk. Nothing when that is less than its slot says.
std::optional<std::vector<Writer::Bytes>> readOpaqueChunk(const VqMemoryMapFile& file, const OctreeFileChunk& chunk) {
    constexpr std::uint64_t pieceSize = 10'000;
    ChunkReader reader(file, chunk);
    if (!reader.holds(chunk.size))
        return std::nullopt;
    std::vector<Writer::Bytes> pieces;
    while (reader.remaining() > 0)
        if (!reader.read(pieces.emplace_back(), std::min(reader.remaining(), pieceSize)))
            return std::nullopt;
    return pieces;
}

/// What rebuilds of `scan` that were killed left in the temporary folder and beside the scan, its backup included.
/// What a rebuild that still runs holds stays.
void removeWhatKilledRebuildsLeft(const std::wstring& scan) {
    TemporaryFolder::removeAbandoned(temporaryFolderName, scan);
    StagedFile::removeAbandoned(scan);
    StagedFile::removeAbandoned(scan + backupSuffix);
}

} // namespace

/// One rebuild: first every block is judged, and built anew into temporary files if it must be; then the new scan file
/// is written chunk by chunk. The old file is only read, and one block at a time is in memory.
class VoxelTreeRunTime::Rebuild {
public:
    Rebuild(VoxelTreeRunTime& scan, VqMemoryMapFile& source, const std::wstring& folder)
        : m_scan(scan), m_source(source), m_folder(folder), m_name(VqFileSystem::basename(scan.getFileName())) {}

    /// False also when the file is not the one that the scan's blocks were loaded from.
    bool readSource() {
        if (!ScanFile::readHeader(m_source, *m_header) || !m_scan.hasLayoutOf(m_source) ||
            !m_scan.loadOctreeLeafSaveData(m_source, m_records))
            return false;
        m_chunks = m_header->chunkTable(); // The scan's own table lacks the chunks that were appended since loading.
        return std::ranges::equal(m_records, m_scan.m_blockList, {}, &OctreeLeafSaveData::pointCount,
                                  &VoxelContainer::getPointCount);
    }

    bool judgeBlocks() {
        for (VoxelContainer* block : m_scan.m_blockList) {
            Status& status = m_statuses.emplace_back(Status::Dropped);
            VoxelContainer::RebuiltBlock summary;
            if (block->deletedByRegion() != FilterResult::Inside &&
                !block->generateVoxelTempFiles(&m_source, stemOf(*block), m_folder, status, summary))
                return false;
            if (status == Status::Rebuilt)
                summary.describeIn(recordOf(*block));
            if (status != Status::Dropped) {
                m_survivors.push_back(block);
                m_pointCount += recordOf(*block).pointCount;
            }
        }
        return true;
    }

    bool keepsEverything() const { return std::ranges::count(m_statuses, Status::Kept) == std::ssize(m_statuses); }
    bool keepsNothing() const { return m_pointCount == 0; }

    /// The preview image would be out of date, and is left behind.
    bool writeInto(VqMemoryMapFile& target) {
        Writer writer(target);
        return writeHeader(writer) && writeBlockRecords(writer) && writeUmbrellaOctree(writer) &&
               writeUmbrellaNodePoints(writer) && writeSegmentData(writer) && writeTimestampData(writer) &&
               writeImage(ChunkId::FirstImage, writer) && writeImage(ChunkId::SecondImage, writer) &&
               writeImage(ChunkId::ThirdImage, writer) && writeOtherInfo(writer) && writeScanInfo(writer) &&
               writer.writeChunkTable();
    }

private:
    std::optional<OctreeFileChunk> oldChunk(ChunkId id) const { return Engine::findChunk(m_chunks, id); }
    OctreeLeafSaveData& recordOf(const VoxelContainer& block) { return m_records[block.getIndex()]; }
    bool isRebuilt(const VoxelContainer& block) const { return m_statuses[block.getIndex()] == Status::Rebuilt; }
    std::wstring stemOf(const VoxelContainer& block) const { return m_name + L'_' + std::to_wstring(block.getIndex()); }
    BlockTempFiles tempFilesOf(const VoxelContainer& block) const { return {m_folder, stemOf(block)}; }

    bool writeHeader(Writer& writer) {
        VqBox cells;
        VqBox bounds;
        for (const VoxelContainer* block : m_survivors) {
            cells.updateBounds(recordOf(*block).svoBounds);
            bounds.updateBounds(recordOf(*block).bounds);
        }
        if (keepsNothing())
            cells = bounds = VqBox({}, emptyScanExtent);
        m_header->pointCount = m_pointCount;
        m_header->svoBounds = cells;
        m_header->bounds = bounds;
        return writer.writeHeader(*m_header);
    }

    bool writeBlockRecords(Writer& writer) {
        std::vector<OctreeLeafSaveData> records;
        records.reserve(m_survivors.size());
        for (const VoxelContainer* block : m_survivors)
            records.push_back(recordOf(*block));
        return writer.writeVoxelBlockRecords(records);
    }

    /// The node of a dropped block stays, and stands for none.
    bool writeUmbrellaOctree(Writer& writer) const {
        const auto chunk = oldChunk(ChunkId::UmbrellaOctree);
        if (!chunk)
            return true;
        auto octree = ScanFile::readUmbrellaOctree(m_source, *chunk, m_records.size());
        if (!octree)
            return false;

        std::vector<std::uint32_t> newIndices(m_records.size(), UmbrellaOctreeData::noBlock);
        for (std::uint32_t index = 0; index < m_survivors.size(); ++index)
            newIndices[m_survivors[index]->getIndex()] = index;
        for (UmbrellaOctreeData& node : octree->nodes)
            if (node.blockIndex != UmbrellaOctreeData::noBlock)
                node.blockIndex = newIndices[node.blockIndex];
        return writer.writeUmbrellaOctree(octree->nodesPerLevel, octree->nodes);
    }

    bool writeUmbrellaNodePoints(Writer& writer) {
        std::vector<VoxelInteriorNode> nodes;
        std::vector<VoxelLeafNode> leaves;
        const auto append = [&](const VoxelContainer* block) {
            const OctreeLeafSaveData& record = recordOf(*block);
            if (isRebuilt(*block))
                return writer.appendNodeDataFromTempFile(record, tempFilesOf(*block));
            nodes.resize(record.storedNodeWords());
            leaves.resize(record.storedLeaves());
            return m_source.readAt(block->getFileOffsets().nodeWords, nodes.data(), std::span(nodes).size_bytes()) &&
                   block->readRecords(&m_source, leaves) && writer.appendNodeData(nodes, leaves);
        };
        return writer.beginNodeData() && std::ranges::all_of(m_survivors, append);
    }

    /// Nothing when the chunk has not a value for every point.
    template <class Value>
    std::optional<ScanFile::SideValues> locate(const OctreeFileChunk& chunk) const {
        return ScanFile::locateSideValues(m_source, chunk, m_scan.getTotalAmountOfPoints(), sizeof(Value));
    }

    template <class Value>
    bool appendSideValues(const OctreeFileChunk& chunk, Writer& writer, bool (Writer::*append)(std::span<const Value>),
                          bool (Writer::*appendFromTempFile)(const OctreeLeafSaveData&, const BlockTempFiles&)) {
        std::vector<Value> values;
        return std::ranges::all_of(m_survivors, [&](const VoxelContainer* block) {
            if (isRebuilt(*block))
                return (writer.*appendFromTempFile)(recordOf(*block), tempFilesOf(*block));
            return ScanFile::readSideValues(m_source, chunk, block->getFileOffsets(), block->getPointCount(), values) &&
                   (writer.*append)(values);
        });
    }

    bool writeSegmentData(Writer& writer) {
        const auto info = oldChunk(ChunkId::SegmentInfo);
        std::vector<ScanFile::SegmentRecord> segments;
        if (info && !(ScanFile::readSegmentRecords(m_source, *info, segments) && writer.writeSegmentInfo(segments)))
            return false;

        const auto data = oldChunk(ChunkId::SegmentData);
        if (!data)
            return true;
        const auto values = locate<std::uint16_t>(*data);
        return values &&
               writer.beginSegmentData(info ? static_cast<std::uint32_t>(segments.size()) : values->leadingNumber) &&
               appendSideValues(*data, writer, &Writer::appendSegmentData, &Writer::appendSegmentDataFromTempFile);
    }

    bool writeTimestampData(Writer& writer) {
        const auto chunk = oldChunk(ChunkId::TimeStamps);
        if (!chunk)
            return true;
        std::uint32_t formerPointCount = 0; // Readers skip it, so it may wrap.
        for (const VoxelContainer* block : m_survivors)
            formerPointCount += block->getPointCount();
        return locate<double>(*chunk) && writer.beginTimeStamps(formerPointCount) &&
               appendSideValues(*chunk, writer, &Writer::appendTimeStamps, &Writer::appendTimeStampsFromTempFile);
    }

    bool writeImage(ChunkId id, Writer& writer) const {
        const auto chunk = oldChunk(id);
        if (!chunk)
            return true;
        const auto pieces = readOpaqueChunk(m_source, *chunk);
        return pieces && writer.writeImageChunk(*pieces, id);
    }

    bool writeScanInfo(Writer& writer) const {
        const auto chunk = oldChunk(ChunkId::ScanInfo);
        if (!chunk)
            return true;
        const auto pieces = readOpaqueChunk(m_source, *chunk);
        return pieces && writer.writeScanInfoChunk(*pieces, chunk->size);
    }

    bool writeOtherInfo(Writer& writer) const {
        const auto chunk = oldChunk(ChunkId::OtherInfo);
        if (!chunk)
            return true;
        OtherScanInfoStruct info = OtherScanInfoStruct::whenAbsent();
        if (!readOtherInfoChunk(m_source, *chunk, info))
            return false;
        info.lidarClasses = m_scan.m_otherInfo.lidarClasses;
        return writer.writeOtherInfoChunk(info);
    }

    VoxelTreeRunTime& m_scan;
    VqMemoryMapFile& m_source;
    std::wstring m_folder;
    std::wstring m_name;
    std::unique_ptr<OctreeFileHeader> m_header = std::make_unique<OctreeFileHeader>();
    std::vector<OctreeFileChunk> m_chunks;

    // By the blocks' old indices. A rebuilt block's record is its new one.
    std::vector<OctreeLeafSaveData> m_records;
    std::vector<Status> m_statuses;

    std::vector<const VoxelContainer*> m_survivors; ///< The blocks of the new file, in order.
    std::uint64_t m_pointCount = 0;
};

bool VoxelTreeRunTime::loadOctreeLeafSaveData(VqMemoryMapFile& file, std::vector<OctreeLeafSaveData>& records) const {
    std::vector<ScanFile::StoredBlock> blocks;
    if (!ScanFile::readBlocks(file, m_chunkTable, blocks))
        return false;
    if (!blocks.empty())
        records.resize(blocks.size());
    std::ranges::transform(blocks, records.begin(), &ScanFile::StoredBlock::record);
    return true;
}

InheritEnum<VqInternalCode, VqCode> VoxelTreeRunTime::removeDeletedPoints(bool& allPointsRemoved, bool keepBackup) try {
    removeWhatKilledRebuildsLeft(m_fileName);
    // Flags of a pass that did not end would be taken for deletions.
    if (const VqCode journal = FlagJournal::playBackOrRefuse(m_fileName); journal != VqCode::Success)
        return journal;
    const auto isKnownIntact = [](const VoxelContainer* block) {
        return block->isKnownUnflagged() && block->hasNothingToFlag();
    };
    if (getTotalAmountOfPoints() == 0 || std::ranges::all_of(m_blockList, isKnownIntact))
        return VqInternalCode::NothingToRemove;

    const TemporaryFolder folder(temporaryFolderName, m_fileName);
    if (!folder.exists())
        return VqCode::FileNotAccessible;
    VqMemoryMapFile source(m_fileName);
    if (!source.createFileHandleOnlyRead()) {
        resetTraversal();
        return VqCode::FileNotAccessible;
    }
    // Until the new file has taken its place, no flag pass may write into the old one, where it would be lost, nor
    // another rebuild replace it. Without the hold the scan is only judged: it may well have nothing to remove.
    const bool held = FlagJournal::holdScan(source);

    Rebuild rebuild(*this, source, folder.path());
    if (!rebuild.readSource())
        return VqCode::FileContentUnusable;
    if (!rebuild.judgeBlocks())
        return VqCode::TemporaryFilesNotWritten;
    if (rebuild.keepsEverything())
        return VqInternalCode::NothingToRemove;
    if (!held)
        return VqCode::FileNotAccessible;

    // The old file stays open, and so held, until the new one has taken its place: a pass that took it meanwhile would
    // flag points in a file about to be replaced.
    StagedFile staged(m_fileName);
    if (!staged.isOpen() || !rebuild.writeInto(staged.file()) ||
        !staged.commit(keepBackup ? m_fileName + backupSuffix : std::wstring()))
        return VqCode::Failure;
    source.closeFileHandle();
    if (rebuild.keepsNothing())
        allPointsRemoved = true;
    m_awaitsReload = true;
    replaceDeletedClasses({});
    return VqCode::Success;
} catch (const std::bad_alloc&) {
    return VqCode::Failure;
}

} // namespace Calvenor::Vistrane::Engine
