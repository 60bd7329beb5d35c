#pragma once

// The structure of a scan file, for everything that loads, inspects or rebuilds one. Whatever the file's bytes,
// these functions give a verdict and allocate no more than the file holds.

#include <vistrane/voxel/file/block_records.h>
#include <vistrane/voxel/file/chunk_reader.h>
#include <vistrane/voxel/file/octree_file_header.h>
#include <vistrane/voxel/file/scan_info.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine::ScanFile {

/// Reads the header of an open file and tests its magic, nothing more.
bool readHeader(const VqMemoryMapFile& file, OctreeFileHeader& header);
/// The same as a verdict. `FileNotAccessible` where the file failed to open or its header to read, which says nothing
/// of what the file is; `NotAScanFile` for one that opened and is too short or has another magic, or that was refused
/// for its kind.
VqCode readAndTestMagic(const VqMemoryMapFile& file, OctreeFileHeader& header);
/// Also requires a byte after the header and judges the version.
VqCode readAndJudgeHeader(const VqMemoryMapFile& file, OctreeFileHeader& header);

/// Whether the table has the chunk, and no other chunk claims any of its bytes. Only then may it be written in place.
bool liesApart(std::span<const OctreeFileChunk> table, ChunkId id);
/// The same for the two chunks that hold the blocks.
bool blocksLieApart(std::span<const OctreeFileChunk> table);

/// Whether the level count, the point count and the two tables fit together, as loading requires.
bool agreesWithItself(const OctreeLeafSaveData& record);

struct StoredBlock {
    OctreeLeafSaveData record;
    BlockOffsets offsets; ///< Without the side values; see `locateSideValues`.
};

/// Appends the file's blocks to `blocks`, each checked against its own tables and against the node data.
/// False at the first one that is unsound, with those before it appended, or when either chunk is missing.
bool readBlocks(const VqMemoryMapFile& file, std::span<const OctreeFileChunk> table, std::vector<StoredBlock>& blocks);

/// The segment data and the time stamps: a u32, then a value for each point of each block, in block order.
struct SideValues {
    std::uint32_t leadingNumber = 0;
    std::uint64_t firstValueOffset = 0;
};
/// Nothing when the chunk is too short for `pointCount` values of `valueSize` bytes.
std::optional<SideValues> locateSideValues(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                           std::uint64_t pointCount, std::uint64_t valueSize);
/// The `count` values of one block, whether or not loading has located them.
template <class Value>
bool readSideValues(const VqMemoryMapFile& file, const OctreeFileChunk& chunk, const BlockOffsets& block,
                    std::uint64_t count, std::vector<Value>& values) {
    ChunkReader reader(file, chunk);
    return reader.skip(sizeof(SideValues::leadingNumber)) && reader.skip(block.pointsBefore, sizeof(Value)) &&
           reader.read(values, count);
}

inline constexpr std::uint64_t segmentRecordSize = 80;
using SegmentRecord = std::array<std::byte, segmentRecordSize>;
/// The count at the start of the segment information; nothing when the chunk is too short for that many records.
std::optional<std::uint32_t> readSegmentCount(const VqMemoryMapFile& file, const OctreeFileChunk& chunk);
bool readSegmentRecords(const VqMemoryMapFile& file, const OctreeFileChunk& chunk, std::vector<SegmentRecord>& records);

struct UmbrellaOctree {
    LevelTable nodesPerLevel{}; ///< Zero from the first empty level on.
    std::vector<UmbrellaOctreeData> nodes;
};
/// A block index that is not below `blockCount` comes back as none. Child indices are left to the caller to check.
std::optional<UmbrellaOctree> readUmbrellaOctree(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                                 std::uint64_t blockCount);

/// Overwrites the values that the chunk has entries for. False when the entries leave the chunk or a size is
/// negative; the values before that are taken.
bool readOtherInfo(const VqMemoryMapFile& file, const OctreeFileChunk& chunk, OtherScanInfoStruct& info);

struct OtherInfoEntry {
    OtherInfoKey key{};
    std::int32_t statedSize = 0;
    std::uint64_t valueOffset = 0; ///< From the start of the file. The whole value lies within the chunk.
};
/// The first entry of `key`. A read that fails before it is found leaves nothing found although the file may hold
/// one: `walked`, where given, is then false, and true when the chunk was read to its end or the entry found.
std::optional<OtherInfoEntry> findOtherInfoEntry(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                                 OtherInfoKey key, bool* walked = nullptr);
/// The entry of the LiDAR class list in the table's other information, when it has a flag byte for every class. Only
/// such a list may be overwritten. `walked` as for `findOtherInfoEntry`; true for a table without the chunk.
std::optional<OtherInfoEntry> findLidarClassList(const VqMemoryMapFile& file, std::span<const OctreeFileChunk> table,
                                                 bool* walked = nullptr);

/// Adds a chunk to a scan file that is open for writing. The count of slots is written last, so the file is sound
/// after every step. False for a file that is no scan file, for a full table and for a failed write.
bool appendChunk(VqMemoryMapFile& file, ChunkId id, std::span<const std::byte> bytes, std::uint64_t recordedSize);

} // namespace Calvenor::Vistrane::Engine::ScanFile
