/*
 * Writes the info, preview and class list chunks of a scan file, reads the first two back, and
 * computes checksums over the header and the chunks. Appending goes through appendChunkTo, while
 * the class list is overwritten in place. Readers first go through the file header, which yields
 * the chunk table, and then open the file again to read the chunk itself.
 */
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/text/numbers.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/flag_journal.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {

// Reading and writing single chunks of a scan file.

namespace {

/// What `checkPointCloudFile` gives as the id of the header.
constexpr int headerId = -1;

void appendBytes(std::vector<std::byte>& bytes, const void* data, std::size_t size) {
    const auto* first = static_cast<const std::byte*>(data);
    bytes.insert(bytes.end(), first, first + size);
}

/// As the chunk's slot counts it, which is without the length field.
std::size_t getStringPropertySize(const std::wstring& text) {
    return toUtf8(text).size();
}

// The length is a 32-bit count of UTF-8 bytes, not of characters, and no terminator follows the
// text.
void writeStringProperty(std::vector<std::byte>& bytes, const std::wstring& text) {
    const std::string narrow = toUtf8(text);
    const auto length = static_cast<std::int32_t>(narrow.size());
    appendBytes(bytes, &length, sizeof length);
    appendBytes(bytes, narrow.data(), narrow.size());
}

bool readStringProperty(ChunkReader& reader, std::wstring& text) {
    std::int32_t length = 0;
    std::string narrow;
    // A negative length is taken as zero, so a stored -5 asks for no bytes instead of turning into
    // a huge unsigned size.
    if (!reader.read(length) || !reader.read(narrow, std::max(length, 0)))
        return false;
    text = toWide(narrow);
    return true;
}

// The steps are chained, so nothing is appended to a file that did not open for writing, and a
// failed close makes the whole call fail.
bool appendChunkTo(const std::wstring& path, ChunkId id, std::span<const std::byte> bytes, std::uint64_t recordedSize) {
    VqMemoryMapFile file(path);
    return FlagJournal::openScanForWriting(file) && ScanFile::appendChunk(file, id, bytes, recordedSize) &&
           file.closeFileHandle();
}

std::optional<std::uint32_t> checksumOf(const VqMemoryMapFile& file, const OctreeFileChunk& chunk) {
    constexpr std::uint64_t pieceSize = 1 << 20;
    ChunkReader reader(file, chunk);
    // Tests the whole range first, so a chunk that runs past the end of the file gives no checksum
    // before any piece is read.
    if (!reader.holds(chunk.size))
        return std::nullopt;
    VqChecksum checksum;
    std::vector<std::byte> piece;
    // Reads at most 1 MiB at a time to bound the memory used: a chunk of 2.5 MiB goes through as
    // 1, 1 and 0.5 MiB. An empty chunk skips the loop and gives the checksum of no bytes, not
    // nullopt.
    for (std::uint64_t left = chunk.size; left > 0; left -= piece.size()) {
        if (!reader.read(piece, std::min(left, pieceSize)))
            return std::nullopt;
        checksum.writeBytes(piece.data(), piece.size());
    }
    return checksum.value();
}

} // namespace

bool VoxelTreeRunTime::writeScanInfo(const std::wstring& path, const ScanInfo& info) {
    std::vector<std::byte> bytes;
    // Counts the values and the text bytes but not the length fields, so it is smaller than
    // `bytes`. A text of 5 bytes takes 9 in the file and adds 5 here.
    std::uint64_t recordedSize = sizeof info.values;
    for (const std::wstring& text : info.texts) {
        writeStringProperty(bytes, text);
        recordedSize += getStringPropertySize(text);
    }
    appendBytes(bytes, info.values.data(), sizeof info.values);
    return appendChunkTo(path, ChunkId::ScanInfo, bytes, recordedSize);
}

VqCode VoxelTreeRunTime::getScanInfo(const std::wstring& path, ScanInfo& info) {
    if (const VqCode verdict = readFileHeader(path); !isLoadable(verdict))
        return verdict;
    auto chunk = findChunk(ChunkId::ScanInfo);
    if (!chunk || chunk->size == 0)
        return VqCode::Failure;
    VqMemoryMapFile file(path);
    // Tells a read that the system refused from content that is too short or malformed, so it must
    // be called after the failing step.
    const auto unread = [&] { return file.hasFailedRead() ? VqCode::FileNotAccessible : VqCode::Failure; };
    if (!file.createFileHandleOnlyRead())
        return unread();

    // The texts' own lengths count, not the recorded size: only the end of the file bounds them.
    chunk->size = file.size();
    ChunkReader reader(file, *chunk);
    // Filled apart from `info`, so the caller's object stays unchanged unless everything was read.
    ScanInfo stored;
    for (std::wstring& text : stored.texts)
        if (!readStringProperty(reader, text))
            return unread();
    if (!reader.read(stored.values))
        return unread();
    info = std::move(stored);
    return VqCode::Success;
}

bool VoxelTreeRunTime::writePreviewImage(const std::wstring& path, std::uint32_t size, const unsigned char* image) {
    // An empty or null image is refused before the file is opened. Here the recorded size equals
    // the number of bytes written.
    return size > 0 && image && appendChunkTo(path, ChunkId::PreviewImage, std::as_bytes(std::span(image, size)), size);
}

// The returned pointer leads into m_previewImage, which this object owns. It holds only until a
// later call changes that buffer or the object is destroyed.
const unsigned char* VoxelTreeRunTime::getPreviewImage(const std::wstring& path, std::uint32_t& size) {
    if (!isLoadable(readFileHeader(path))) {
        size = 0;
        return nullptr;
    }
    if (const auto chunk = findChunk(ChunkId::PreviewImage); chunk && chunk->size != 0 && chunk->offset != 0) {
        VqMemoryMapFile file(path);
        // Sizes beyond 32 bits are refused because `size` could not report them. A failed open or
        // read empties the buffer, which turns the result into null.
        if (chunk->size > UINT32_MAX || !file.createFileHandleOnlyRead() ||
            !ChunkReader(file, *chunk).read(m_previewImage, chunk->size))
            m_previewImage.clear();
        size = static_cast<std::uint32_t>(m_previewImage.size());
    }
    return m_previewImage.empty() ? nullptr : m_previewImage.data();
}

// Judges by the chunk table alone and needs both segment chunks. The overload below asks the
// stored info for a range image instead, so the two rest on different evidence.
bool VoxelTreeRunTime::isStructuredScan(const OctreeFileHeader& header) {
    const std::vector<OctreeFileChunk> table = header.chunkTable();
    return Engine::findChunk(table, ChunkId::SegmentInfo) && Engine::findChunk(table, ChunkId::SegmentData);
}

VqCode VoxelTreeRunTime::isStructuredScan(const std::wstring& path, bool& structured) {
    VqMemoryMapFile file(path);
    const auto header = std::make_unique<OctreeFileHeader>();
    if (const VqCode verdict = checkVqSFileHeader(file, *header); verdict != VqCode::Success)
        return verdict;
    const auto chunk = Engine::findChunk(header->chunkTable(), ChunkId::OtherInfo);
    if (!chunk)
        return VqCode::NotAScanFile;
    OtherScanInfoStruct info;
    // Only a failed read ends the call here. If the chunk was readable but not understood, the
    // answer comes from what `info` holds at that point.
    if (!ScanFile::readOtherInfo(file, *chunk, info) && file.hasFailedRead())
        return VqCode::FileNotAccessible;
    structured = info.hasRangeImage();
    return VqCode::Success;
}

bool VoxelTreeRunTime::readOtherInfoChunk(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                          OtherScanInfoStruct& info) {
    return ScanFile::readOtherInfo(file, chunk, info);
}

bool VoxelTreeRunTime::getOtherInfoChunkOffset(VqMemoryMapFile& file, const OctreeFileChunk& chunk, int key,
                                               std::int64_t& position) {
    // `position` is written only when the entry exists, so a caller must look at the result before
    // using it.
    const auto entry = ScanFile::findOtherInfoEntry(file, chunk, static_cast<OtherInfoKey>(key));
    if (entry)
        position = static_cast<std::int64_t>(entry->valueOffset);
    return entry.has_value();
}

bool VoxelTreeRunTime::writeLidarClassificationList() {
    // Declared before `file` and therefore destroyed after it, so the pause lasts until the file
    // object is gone.
    const EngineLinks::FileStreamPause pause(*this);
    VqMemoryMapFile file(m_fileName);
    return FlagJournal::openScanForWriting(file) && writeLidarClassificationListHelper(file) && file.closeFileHandle();
}

// Gives nullopt when the list is not found or when liesApart rejects the OtherInfo chunk. The
// helper below then writes nothing.
std::optional<std::uint64_t> VoxelTreeRunTime::writableClassListOffset(const VqMemoryMapFile& file) const {
    static_assert(sizeof(LidarClassFlags) == lidarClassCount, "a flag is stored as one byte");
    const auto entry = ScanFile::findLidarClassList(file, m_chunkTable);
    if (!entry || !ScanFile::liesApart(m_chunkTable, ChunkId::OtherInfo))
        return std::nullopt;
    return entry->valueOffset;
}

bool VoxelTreeRunTime::writeLidarClassificationListHelper(VqMemoryMapFile& file) {
    const auto offset = writableClassListOffset(file);
    // Replaces exactly lidarClassCount bytes in place, one per class. The chunk table needs no
    // change.
    return offset && file.writeAt(*offset, m_otherInfo.lidarClasses.data(), lidarClassCount);
}

bool VoxelTreeRunTime::checkPointCloudFile(const std::wstring& path,
                                           std::vector<std::pair<int, std::uint32_t>>& checksums) {
    // The list starts with the header's checksum under headerId, followed by the chunks in table
    // order. When the result is false it may be empty or hold only the entries gathered so far.
    checksums.clear();
    VoxelTreeRunTime scan(nullptr);
    std::uint32_t headerChecksum = 0;
    if (!isLoadable(scan.readFileHeader(path, &headerChecksum)))
        return false;
    checksums.emplace_back(headerId, headerChecksum);

    VqMemoryMapFile file(path);
    if (!file.createFileHandleOnlyRead())
        return false;
    for (const OctreeFileChunk& chunk : scan.m_chunkTable) {
        const auto checksum = checksumOf(file, chunk);
        if (!checksum)
            return false;
        checksums.emplace_back(static_cast<int>(chunk.id), *checksum);
    }
    return true;
}

std::wstring VoxelTreeRunTime::formatAmountPoints(std::uint64_t count) {
    struct Unit {
        std::uint64_t size;
        int decimals;
        char letter;
    };
    // Largest unit first, because the loop returns at the first match. The comparison is strict:
    // 1000 is printed in full, 1500 becomes 1.5K and 2500000 becomes 2.50M.
    constexpr Unit units[] = {{1'000'000'000, 2, 'B'}, {1'000'000, 2, 'M'}, {1'000, 1, 'K'}};
    for (const auto [size, decimals, letter] : units)
        if (count > size)
            return toWide(formatFixed(static_cast<double>(count) / static_cast<double>(size), decimals) + letter);
    return std::to_wstring(count);
}

} // namespace Calvenor::Vistrane::Engine
