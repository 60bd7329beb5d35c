/*
 * Lays out a scan file as consecutive chunks and keeps one slot for each in `m_chunks`, from which
 * the table inside the header is filled at the end. A chunk starts at the current end of the file,
 * so the header has to be written first, or the first chunk would start at 0 and be overwritten by
 * it. Appending works on the newest slot, whose size doubles as the write position. Block data
 * comes from memory or from temporary files, which are read into vectors, appended and then
 * removed.
 */
#include <vistrane/voxel/rebuild/scan_writer.h>

#include <vistrane/platform/files/file_system.h>

#include <algorithm>

namespace Calvenor::Vistrane::ImportExport {

namespace {

// The span points into `value` and copies nothing. A temporary passed here lives until the end of
// the full expression, which covers the write call around it, but the span must not be kept
// longer.
template <class Value>
std::span<const std::byte> bytesOf(const Value& value) {
    return std::as_bytes(std::span(&value, 1));
}

/// A temporary file of the octree creator, read from front to back.
class TempFile {
public:
    explicit TempFile(const std::wstring& path) : m_file(path) { m_file.createFileHandleOnlyRead(); }

    template <class Value>
    bool read(std::vector<Value>& values, std::uint64_t count) {
        // Checked before the resize, so that a wrong count in a record cannot ask for a huge
        // buffer. Dividing the file size also keeps `count * sizeof(Value)` from overflowing.
        if (count > m_file.size() / sizeof(Value))
            return false;
        values.resize(count);
        return m_file.readFile(values.data(), count * sizeof(Value));
    }

    /// One that cannot be removed goes with its folder, so that is no failure.
    bool discard() {
        // Closed first, since an open handle can keep the file from being removed.
        m_file.closeFileHandle();
        VqFileSystem::remove(m_file.getFileName());
        return true;
    }

private:
    VqMemoryMapFile m_file;
};

// Packs entries back to back as key, 32-bit size and value, so one can be stepped over by its size
// alone. The value's own bytes are copied, so it must hold its data in itself and not behind a
// pointer.
struct OtherInfoEntries {
    template <class Value>
    void add(OtherInfoKey key, const Value& value) {
        const std::int32_t size = sizeof value;
        for (const std::span<const std::byte> part : {bytesOf(key), bytesOf(size), bytesOf(value)})
            bytes.insert(bytes.end(), part.begin(), part.end());
        ++count;
    }

    std::int32_t count = 0;
    std::vector<std::byte> bytes;
};

} // namespace

template <class ImportPoint>
bool VqSWriter<ImportPoint>::beginChunk(ChunkId id, Pieces pieces) {
    // The slot has to exist before the bytes are written, because `appendToChunk` accepts only the
    // id of the last slot. It stays in the list even if the write then fails.
    m_chunks.push_back({.id = id, .offset = m_file.size()});
    return appendToChunk(id, pieces);
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendToChunk(ChunkId id, Pieces pieces) {
    if (m_chunks.empty() || m_chunks.back().id != id)
        return false;
    OctreeFileChunk& chunk = m_chunks.back();
    for (const std::span<const std::byte> piece : pieces) {
        // The size grows only after a piece is written, so it gives the next position. In a chunk
        // at 1000, pieces of 8 and 48 bytes go to 1000 and 1008 and leave a size of 56.
        if (!m_file.writeAt(chunk.offset + chunk.size, piece.data(), piece.size()))
            return false;
        chunk.size += piece.size();
    }
    return true;
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeHeader(const OctreeFileHeader& header) {
    return m_file.writeAt(0, &header, sizeof header);
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeVoxelBlockRecords(std::span<const OctreeLeafSaveData> records) {
    return beginChunk(ChunkId::BlockRecords, {bytesOf(std::uint64_t{records.size()}), std::as_bytes(records)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeUmbrellaOctree(std::span<const std::uint32_t> nodesPerLevel,
                                                 std::span<const UmbrellaOctreeData> nodes) {
    // Neither the number of levels nor that of nodes is put in front, unlike the counts that
    // precede the block and segment records.
    return beginChunk(ChunkId::UmbrellaOctree, {std::as_bytes(nodesPerLevel), std::as_bytes(nodes)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeSegmentInfo(std::span<const ScanFile::SegmentRecord> records) {
    const auto count = static_cast<std::uint32_t>(records.size());
    return beginChunk(ChunkId::SegmentInfo, {bytesOf(count), std::as_bytes(records)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeImageChunk(std::span<const Bytes> pieces, ChunkId id) {
    // The chunk is begun without bytes, so an empty `pieces` still gets a slot. The first piece
    // that fails ends the loop.
    return beginChunk(id, {}) &&
           std::ranges::all_of(pieces, [&](const Bytes& piece) { return appendToChunk(id, {piece}); });
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeScanInfoChunk(std::span<const Bytes> pieces, std::uint64_t recordedSize) {
    const bool written = writeImageChunk(pieces, ChunkId::ScanInfo);
    // Replaces the size only after the last append, which needed the true one as its write
    // position. The next chunk is not displaced, as it starts at the end of the file. A slot is
    // there even after a failed write.
    m_chunks.back().size = recordedSize;
    return written;
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeOtherInfoChunk(const OtherScanInfoStruct& info) {
    using enum OtherInfoKey;
    OtherInfoEntries entries;
    entries.add(NormalizeIntensity, info.normalizeIntensity);
    entries.add(MaxIntensity, info.maxIntensity);
    entries.add(MinIntensity, info.minIntensity);
    entries.add(RangeImageWidth, info.rangeImageWidth);
    entries.add(RangeImageHeight, info.rangeImageHeight);
    entries.add(HorizontalStartAngle, info.horizontalStartAngle);
    entries.add(HorizontalEndAngle, info.horizontalEndAngle);
    entries.add(VerticalStartAngle, info.verticalStartAngle);
    entries.add(VerticalEndAngle, info.verticalEndAngle);
    entries.add(HasLidarClassification, info.hasLidarClassification);
    // The preceding flag is written in either case and tells whether this entry follows: the count
    // is 10 without the list and 11 with it.
    if (info.hasLidarClassification)
        entries.add(LidarClasses, info.lidarClasses);
    return beginChunk(ChunkId::OtherInfo, {bytesOf(entries.count), entries.bytes});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::writeChunkTable() {
    // Comes after the last append, since sizes change until then, and after `writeHeader`, which
    // would overwrite the table. Only the slots in use are written; the rest keep what the header
    // put there.
    const auto count = static_cast<std::uint32_t>(m_chunks.size());
    return count <= OctreeFileHeader::maxChunks &&
           m_file.writeAt(offsetof(OctreeFileHeader, chunkCount), &count, sizeof count) &&
           m_file.writeAt(offsetof(OctreeFileHeader, chunkSlots), m_chunks.data(), std::span(m_chunks).size_bytes());
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::beginNodeData() {
    return beginChunk(ChunkId::NodeData, {});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::beginSegmentData(std::uint32_t segmentCount) {
    // The count goes in before the first block and is not updated by the appends, so the caller
    // must know the total beforehand.
    return beginChunk(ChunkId::SegmentData, {bytesOf(segmentCount)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::beginTimeStamps(std::uint32_t pointCount) {
    return beginChunk(ChunkId::TimeStamps, {bytesOf(pointCount)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendNodeData(std::span<const VoxelInteriorNode> nodes,
                                            std::span<const VoxelLeafNode> leaves, LidarClassFlags* classesSeen) {
    if (!appendToChunk(ChunkId::NodeData, {std::as_bytes(nodes), std::as_bytes(leaves)}))
        return false;
    // Reached only once the leaves are written, so a failed append marks no class.
    if (classesSeen)
        for (const VoxelLeafNode& leaf : leaves)
            (*classesSeen)[leaf.getLidarClassification()] = true;
    return true;
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendSegmentData(std::span<const std::uint16_t> segments) {
    return appendToChunk(ChunkId::SegmentData, {std::as_bytes(segments)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendTimeStamps(std::span<const double> timeStamps) {
    return appendToChunk(ChunkId::TimeStamps, {std::as_bytes(timeStamps)});
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendNodeDataFromTempFile(const OctreeLeafSaveData& record, const BlockTempFiles& files,
                                                        LidarClassFlags* classesSeen) {
    TempFile file(files.nodeData);
    std::vector<VoxelInteriorNode> nodes;
    std::vector<VoxelLeafNode> leaves;
    // The reads follow the order in the file, inner nodes before leaves. The chain stops at the
    // first failure, so the temporary file is removed only after its content has been appended.
    return file.read(nodes, record.storedNodeWords()) && file.read(leaves, record.pointCount) &&
           appendNodeData(nodes, leaves, classesSeen) && file.discard();
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendSegmentDataFromTempFile(const OctreeLeafSaveData& record,
                                                           const BlockTempFiles& files) {
    TempFile file(files.segments);
    std::vector<std::uint16_t> segments;
    return file.read(segments, record.pointCount) && appendSegmentData(segments) && file.discard();
}

template <class ImportPoint>
bool VqSWriter<ImportPoint>::appendTimeStampsFromTempFile(const OctreeLeafSaveData& record,
                                                          const BlockTempFiles& files) {
    TempFile file(files.timeStamps);
    std::vector<double> timeStamps;
    return file.read(timeStamps, record.pointCount) && appendTimeStamps(timeStamps) && file.discard();
}

// The member templates are defined in this source file, so another import point type needs its own
// instantiation here to link.
template class VqSWriter<BasicOctreeImportPoint>;

} // namespace Calvenor::Vistrane::ImportExport
