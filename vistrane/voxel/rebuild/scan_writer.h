#pragma once

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/block_temp_files.h>
#include <vistrane/voxel/rebuild/import_point.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::ImportExport {

/// Writes a new scan file from front to back: the header, the chunks one after the other, and last the chunk table.
///
/// Every operation answers whether all its bytes were written; after a false the file is of no use. The three chunks
/// that grow block by block are begun and then appended to, and end where the next chunk starts: a later append to them
/// is refused.
template <class ImportPoint>
class VqSWriter {
public:
    using Bytes = std::vector<std::byte>;

    /// `file` is empty, open for writing, and outlives the writer. Flushing it is the caller's business.
    explicit VqSWriter(VqMemoryMapFile& file) : m_file(file) {}

    /// The slots so far, in the order in which their chunks were begun.
    const std::vector<OctreeFileChunk>& getChunks() const { return m_chunks; }

    bool writeHeader(const OctreeFileHeader& header);
    bool writeVoxelBlockRecords(std::span<const OctreeLeafSaveData> records);
    bool writeUmbrellaOctree(std::span<const std::uint32_t> nodesPerLevel, std::span<const UmbrellaOctreeData> nodes);
    bool writeSegmentInfo(std::span<const ScanFile::SegmentRecord> records);
    /// A chunk of opaque bytes: `pieces`, joined.
    bool writeImageChunk(std::span<const Bytes> pieces, ChunkId id);
    /// The scan information's slot does not state the number of its bytes; see `OctreeFileChunk::storedSize`.
    bool writeScanInfoChunk(std::span<const Bytes> pieces, std::uint64_t recordedSize);
    /// The class list is left out unless `info` says that the scan has one.
    bool writeOtherInfoChunk(const OtherScanInfoStruct& info);
    /// False, with nothing written, for more chunks than the header has slots.
    bool writeChunkTable();

    bool beginNodeData();
    bool beginSegmentData(std::uint32_t segmentCount);
    bool beginTimeStamps(std::uint32_t pointCount);

    /// Marks the class of each leaf in `classesSeen`, if that is given.
    bool appendNodeData(std::span<const VoxelInteriorNode> nodes, std::span<const VoxelLeafNode> leaves,
                        LidarClassFlags* classesSeen = nullptr);
    bool appendSegmentData(std::span<const std::uint16_t> segments);
    bool appendTimeStamps(std::span<const double> timeStamps);

    /// The same for the block that `record` describes, from the octree creator's file, which is removed on success.
    bool appendNodeDataFromTempFile(const OctreeLeafSaveData& record, const BlockTempFiles& files,
                                    LidarClassFlags* classesSeen = nullptr);
    bool appendSegmentDataFromTempFile(const OctreeLeafSaveData& record, const BlockTempFiles& files);
    bool appendTimeStampsFromTempFile(const OctreeLeafSaveData& record, const BlockTempFiles& files);

private:
    using Pieces = std::initializer_list<std::span<const std::byte>>;

    bool beginChunk(ChunkId id, Pieces pieces);
    bool appendToChunk(ChunkId id, Pieces pieces);

    VqMemoryMapFile& m_file;
    std::vector<OctreeFileChunk> m_chunks;
};

extern template class VqSWriter<BasicOctreeImportPoint>;

} // namespace Calvenor::Vistrane::ImportExport
