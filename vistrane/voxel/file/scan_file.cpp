/*
 * Reads, checks and extends the chunks of a scan file. The header is judged first, its slot table
 * then leads to a chunk, and a `ChunkReader` walks that chunk from its start, so the order of the
 * reads is the file's layout. Counts and sizes found in the file are tested before they are used,
 * and a failure comes back as false, an empty optional or a verdict. `readBlocks` also works out
 * where each block's parts lie, which later reads and in-place writes build on. `appendChunk` is
 * the one function here that changes the file.
 */
#include <vistrane/voxel/file/scan_file.h>

#include <vistrane/voxel/file/node_records.h>

#include <algorithm>
#include <array>
#include <memory>

namespace Calvenor::Vistrane::Engine::ScanFile {

namespace {

template <class Value>
bool readValue(ChunkReader& reader, Value& value) {
    return reader.read(value);
}

// A stored flag may be any byte, which a bool must not hold.
bool readValue(ChunkReader& reader, bool& flag) {
    std::uint8_t byte = 0;
    if (!reader.read(byte))
        return false;
    flag = byte != 0;
    return true;
}

bool readValue(ChunkReader& reader, LidarClassFlags& flags) {
    std::array<std::uint8_t, lidarClassCount> bytes;
    if (!reader.read(bytes))
        return false;
    std::ranges::transform(bytes, flags.begin(), [](std::uint8_t byte) { return byte != 0; });
    return true;
}

/// A known key is read by its type, whatever size the entry states; any other is skipped by that size.
bool readEntryValue(ChunkReader& reader, const OtherInfoEntry& entry, OtherScanInfoStruct& info) {
    using enum OtherInfoKey;
    // The key comes straight from the file and may hold a number that the enum does not list; such
    // a key matches no case and reaches the skip below. A MaxIntensity entry that states 8 bytes
    // still moves the reader by the 4 of a float.
    switch (entry.key) {
    case NormalizeIntensity:
        return readValue(reader, info.normalizeIntensity);
    case MaxIntensity:
        return readValue(reader, info.maxIntensity);
    case MinIntensity:
        return readValue(reader, info.minIntensity);
    case RangeImageWidth:
        return readValue(reader, info.rangeImageWidth);
    case RangeImageHeight:
        return readValue(reader, info.rangeImageHeight);
    case HorizontalStartAngle:
        return readValue(reader, info.horizontalStartAngle);
    case HorizontalEndAngle:
        return readValue(reader, info.horizontalEndAngle);
    case VerticalStartAngle:
        return readValue(reader, info.verticalStartAngle);
    case VerticalEndAngle:
        return readValue(reader, info.verticalEndAngle);
    case HasLidarClassification:
        return readValue(reader, info.hasLidarClassification);
    case LidarClasses:
        return readValue(reader, info.lidarClasses);
    }
    // The sign is tested before the skip, because a negative size would turn into a huge unsigned
    // distance.
    return entry.statedSize >= 0 && reader.skip(entry.statedSize);
}

/// Reads the entries into `info` and shows each to `visit` once its value has been read.
template <class Visit>
bool walkOtherInfo(const VqMemoryMapFile& file, const OctreeFileChunk& chunk, OtherScanInfoStruct& info, Visit visit) {
    ChunkReader reader(file, chunk);
    std::int32_t count = 0;
    if (!reader.read(count))
        return false;
    // A count of zero or less means no entries, and the walk succeeds.
    for (; count > 0; --count) {
        OtherInfoEntry entry;
        if (!reader.read(entry.key) || !reader.read(entry.statedSize))
            return false;
        // Taken between the size and the value, as this is where an overwrite of the value has to
        // start.
        entry.valueOffset = reader.position();
        if (!readEntryValue(reader, entry, info))
            return false;
        visit(entry);
    }
    return true;
}

} // namespace

bool readHeader(const VqMemoryMapFile& file, OctreeFileHeader& header) {
    return file.readAt(0, &header, sizeof header) && header.magic == OctreeFileHeader::scanFileMagic;
}

VqCode readAndTestMagic(const VqMemoryMapFile& file, OctreeFileHeader& header) {
    // An open that failed on access says nothing about the content, so it must not be reported as
    // the wrong kind of file.
    if (!file.isOpen())
        return file.hasFailedRead() ? VqCode::FileNotAccessible : VqCode::NotAScanFile;
    // A short file would fail the read as well, so its size is asked first.
    if (file.size() < sizeof header)
        return VqCode::NotAScanFile;
    if (!file.readAt(0, &header, sizeof header))
        return VqCode::FileNotAccessible;
    return header.magic == OctreeFileHeader::scanFileMagic ? VqCode::Success : VqCode::NotAScanFile;
}

VqCode readAndJudgeHeader(const VqMemoryMapFile& file, OctreeFileHeader& header) {
    if (const VqCode verdict = readAndTestMagic(file, header); verdict != VqCode::Success)
        return verdict;
    return file.size() > sizeof header ? header.judgeVersion() : VqCode::NotAScanFile;
}

bool liesApart(std::span<const OctreeFileChunk> table, ChunkId id) {
    const auto startsWithin = [](const OctreeFileChunk& inner, const OctreeFileChunk& outer) {
        // Subtracting the offsets avoids the sum of offset and size, which could wrap. With an
        // outer chunk at 100 of 50 bytes, a start at 149 lies within and one at 150 does not.
        return inner.offset >= outer.offset && inner.offset - outer.offset < outer.storedSize();
    };
    const auto chunk = findChunk(table, id);
    return chunk && std::ranges::none_of(table, [&](const OctreeFileChunk& other) {
               // An empty chunk claims no bytes, yet its offset may fall inside another one, so it
               // is left out of the comparison. Two ranges that both have bytes overlap exactly
               // when one starts within the other, hence the test in both directions.
               const bool bothHaveBytes = chunk->storedSize() > 0 && other.storedSize() > 0;
               return other.id != id && bothHaveBytes && (startsWithin(other, *chunk) || startsWithin(*chunk, other));
           });
}

bool blocksLieApart(std::span<const OctreeFileChunk> table) {
    return liesApart(table, ChunkId::BlockRecords) && liesApart(table, ChunkId::NodeData);
}

bool agreesWithItself(const OctreeLeafSaveData& record) {
    // The level count is bounded before it limits the loop over the tables, and the point count is
    // known not to be negative before it becomes unsigned.
    if (record.levelCount < 0 || record.levelCount > maxLevelCount || record.pointCount < 0)
        return false;
    const std::uint64_t points = record.pointCount;
    std::uint64_t leavesSoFar = 0;
    for (int level = 0; level < record.levelCount; ++level) {
        leavesSoFar += record.leafNodes[level];
        // Each inner node must lead to at least one leaf of its own further down, so the leaves up
        // to this level and its inner nodes together cannot outnumber the points. With 10 points,
        // 4 leaves so far and 7 inner nodes give 11, and the record is refused.
        if (leavesSoFar + record.innerNodes[level] > points)
            return false;
    }
    // Each point has exactly one leaf.
    return points == record.storedLeaves();
}

bool readBlocks(const VqMemoryMapFile& file, std::span<const OctreeFileChunk> table, std::vector<StoredBlock>& blocks) {
    const auto recordChunk = findChunk(table, ChunkId::BlockRecords);
    const auto nodeChunk = findChunk(table, ChunkId::NodeData);
    if (!recordChunk || !nodeChunk)
        return false;

    ChunkReader recordReader(file, *recordChunk);
    std::uint64_t count = 0;
    std::vector<OctreeLeafSaveData> records;
    // The records are read before anything is reserved for the blocks, so the count is known to be
    // backed by bytes in the file.
    if (!recordReader.read(count) || count > INT32_MAX || !recordReader.read(records, count))
        return false;

    ChunkReader nodeData(file, *nodeChunk);
    // The first record follows the 8-byte count.
    BlockOffsets offsets{.record = recordChunk->offset + sizeof count};
    blocks.reserve(blocks.size() + count);
    for (const OctreeLeafSaveData& record : records) {
        // The blocks lie back to back in the node data, each with its node words first and its
        // leaves after them. A block's place therefore depends on the sizes of all blocks before
        // it, and one bad record ends the loop.
        offsets.nodeWords = nodeData.position();
        if (!agreesWithItself(record) || !nodeData.skip(record.storedNodeWords(), sizeof(VoxelInteriorNode)))
            return false;
        offsets.leaves = nodeData.position();
        if (!nodeData.skip(record.storedLeaves(), sizeof(VoxelLeafNode)))
            return false;
        blocks.push_back({record, offsets});
        offsets.record += sizeof record;
        // The running total is the index of the next block's first point; `readSideValues` uses it
        // to find that block's values.
        offsets.pointsBefore += record.pointCount;
    }
    return true;
}

std::optional<SideValues> locateSideValues(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                           std::uint64_t pointCount, std::uint64_t valueSize) {
    ChunkReader reader(file, chunk);
    std::uint32_t leadingNumber = 0;
    // Only the room for the values is tested; none are read. On success the reader still stands
    // just behind the leading number, which is the offset returned.
    if (!reader.read(leadingNumber) || !reader.holds(pointCount, valueSize))
        return std::nullopt;
    return SideValues{leadingNumber, reader.position()};
}

std::optional<std::uint32_t> readSegmentCount(const VqMemoryMapFile& file, const OctreeFileChunk& chunk) {
    ChunkReader reader(file, chunk);
    std::uint32_t count = 0;
    // For example, a count of 3 needs 240 bytes after it.
    return reader.read(count) && reader.holds(count, segmentRecordSize) ? std::optional(count) : std::nullopt;
}

bool readSegmentRecords(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                        std::vector<SegmentRecord>& records) {
    ChunkReader reader(file, chunk);
    std::uint32_t count = 0;
    return reader.read(count) && reader.read(records, count);
}

std::optional<UmbrellaOctree> readUmbrellaOctree(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                                 std::uint64_t blockCount) {
    ChunkReader reader(file, chunk);
    UmbrellaOctree octree;
    if (!reader.read(octree.nodesPerLevel))
        return std::nullopt;
    // Levels after the first empty one are cleared before the sum, so they add no nodes: {1, 8, 0,
    // 5} becomes {1, 8, 0, 0} and 9 nodes are read. Without an empty level nothing changes.
    std::fill(std::ranges::find(octree.nodesPerLevel, 0u), octree.nodesPerLevel.end(), 0u);

    std::uint64_t nodeCount = 0;
    for (const std::uint32_t count : octree.nodesPerLevel)
        nodeCount += count;
    if (!reader.read(octree.nodes, nodeCount))
        return std::nullopt;
    // An index that names no block of this file is dropped here, so callers need only test for
    // `noBlock`.
    for (UmbrellaOctreeData& node : octree.nodes)
        if (node.blockIndex >= blockCount)
            node.blockIndex = UmbrellaOctreeData::noBlock;
    return octree;
}

bool readOtherInfo(const VqMemoryMapFile& file, const OctreeFileChunk& chunk, OtherScanInfoStruct& info) {
    return walkOtherInfo(file, chunk, info, [](const OtherInfoEntry&) {});
}

std::optional<OtherInfoEntry> findOtherInfoEntry(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                                 OtherInfoKey key, bool* walked) {
    OtherScanInfoStruct unused;
    std::optional<OtherInfoEntry> found;
    const bool whole = walkOtherInfo(file, chunk, unused, [&](const OtherInfoEntry& entry) {
        // The walk goes on after a match, and this test keeps the first entry when the key occurs
        // again.
        if (!found && entry.key == key)
            found = entry;
    });
    if (walked)
        *walked = whole || found;
    return found;
}

std::optional<OtherInfoEntry> findLidarClassList(const VqMemoryMapFile& file, std::span<const OctreeFileChunk> table,
                                                 bool* walked) {
    // Set first, because without the chunk the search below does not run and there was nothing to
    // miss.
    if (walked)
        *walked = true;
    const auto chunk = findChunk(table, ChunkId::OtherInfo);
    const auto entry = chunk ? findOtherInfoEntry(file, *chunk, OtherInfoKey::LidarClasses, walked) : std::nullopt;
    // Reading takes 256 flags whatever size is stated, so an entry with another size can load and
    // still not be offered here for overwriting.
    return entry && entry->statedSize == lidarClassCount ? entry : std::nullopt;
}

bool appendChunk(VqMemoryMapFile& file, ChunkId id, std::span<const std::byte> bytes, std::uint64_t recordedSize) {
    const auto header = std::make_unique<OctreeFileHeader>();
    // The recorded size may differ from the number of bytes written, since `storedSize` adds the
    // text lengths to a ScanInfo slot.
    const OctreeFileChunk slot{.id = id, .offset = file.size(), .size = recordedSize};
    if (slot.offset <= sizeof *header || !isLoadable(readAndJudgeHeader(file, *header)) ||
        header->chunkCount >= OctreeFileHeader::maxChunks)
        return false;

    const std::uint64_t slotOffset = offsetof(OctreeFileHeader, chunkSlots) + header->chunkCount * sizeof slot;
    const std::uint32_t newCount = header->chunkCount + 1;
    // Readers look at no slot beyond the count, so the new chunk stays invisible until the last
    // write. The flush comes before that write, so that the count does not announce a slot or
    // bytes that are not yet out.
    if (file.writeAt(slot.offset, bytes.data(), bytes.size()) && file.writeAt(slotOffset, &slot, sizeof slot) &&
        file.flush() && file.writeAt(offsetof(OctreeFileHeader, chunkCount), &newCount, sizeof newCount))
        return true;
    // Cuts off what was appended, back to the old end of the file.
    file.resize(slot.offset);
    return false;
}

} // namespace Calvenor::Vistrane::Engine::ScanFile
