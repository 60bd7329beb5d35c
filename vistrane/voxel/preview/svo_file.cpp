/*
 * Reads the fixed parts of an octree file and changes its stored flags in place. Each reader sets
 * up a bounded `ChunkReader` over its own region and takes the fields in stored order, so the
 * readers need no order among themselves. Only the slice table depends on another part: its caller
 * must say whether the slices are compressed, which the header's flags tell. A failed read ends
 * the whole step, and its result is then not to be used.
 */
#include <vistrane/voxel/preview/svo_file.h>

#include <vistrane/platform/text/string.h>
#include <vistrane/voxel/file/chunk_reader.h>
#include <vistrane/voxel/preview/run_time_slice.h>

#include <algorithm>
#include <array>

namespace Calvenor::Vistrane::Engine::SvoFile {
namespace {

constexpr std::array<char, 5> magic{'A', 'L', 'S', 'V', 'O'};
constexpr std::uint32_t supportedVersion = 4;
constexpr std::uint64_t headerSize = 193;
// The flags are the last field of the header, so they start at 193 - 4 = 189. `setFlag` relies on
// this when it overwrites them alone.
constexpr std::uint64_t flagsOffset = headerSize - sizeof(Header::flags);
constexpr std::uint64_t informationSize = 0x80000;
constexpr std::uint64_t informationEnd = headerSize + informationSize;
constexpr std::uint64_t sliceTableLimit = std::uint64_t{1} << 31;

enum class RecordId : std::int32_t { Scan = 1000, Tree = 1001, PreviewImage = 1002 };

struct DirectoryEntry {
    RecordId id{};
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

/// The last usable entry of each kind.
struct Directory {
    std::optional<DirectoryEntry> scan;
    std::optional<DirectoryEntry> tree;
    std::optional<DirectoryEntry> previewImage;
};

template <class Field>
bool readField(ChunkReader& reader, Field& field) {
    return reader.read(field);
}

// Goes through a byte, because a `bool` that holds anything but 0 or 1 is undefined behaviour. Any
// nonzero byte counts as true.
bool readField(ChunkReader& reader, bool& flag) {
    std::uint8_t byte = 0;
    const bool read = reader.read(byte);
    flag = byte != 0;
    return read;
}

// A negative length is taken as 0; converted to an unsigned size it would become huge.
bool readField(ChunkReader& reader, std::wstring& text) {
    std::int32_t length = 0;
    std::string bytes;
    if (!reader.read(length) || !reader.read(bytes, std::max(length, 0)))
        return false;
    text = VqString(bytes).wide();
    return true;
}

// The fold reads from left to right and stops at the first failure, so the order of the arguments
// is the file's layout. Swapping two of them shifts every field behind.
bool readFields(ChunkReader& reader, auto&... fields) {
    return (readField(reader, fields) && ...);
}

// Walks the entries until `count` is reached or the block ends. An entry takes 20 bytes, so at
// most 26,214 fit behind the count, and a larger count fails in `readFields`. A count of 0 or
// below gives an empty directory, which is not an error. Unknown ids are passed over.
std::optional<Directory> readDirectory(const VqMemoryMapFile& file) {
    ChunkReader reader(file, headerSize, informationSize);
    std::int32_t count = 0;
    if (!reader.holds(informationSize) || !reader.read(count))
        return std::nullopt;

    Directory directory;
    for (int index = 0; index < count; ++index) {
        DirectoryEntry entry;
        if (!readFields(reader, entry.id, entry.offset, entry.size))
            return std::nullopt;
        // Compared as signed numbers, so negative offsets are dropped too. `readerOf` depends on
        // that when it casts the offset to unsigned.
        if (entry.offset < static_cast<std::int64_t>(headerSize))
            continue;
        if (entry.id == RecordId::Scan)
            directory.scan = entry;
        else if (entry.id == RecordId::Tree)
            directory.tree = entry;
        else if (entry.id == RecordId::PreviewImage && entry.size != 0)
            directory.previewImage = entry;
    }
    return directory;
}

/// Only the image needs the size in its entry, so a record is bounded by the file and by what an `int` can count.
ChunkReader readerOf(const VqMemoryMapFile& file, const DirectoryEntry& entry) {
    return {file, static_cast<std::uint64_t>(entry.offset), INT32_MAX};
}

bool readRecord(ChunkReader reader, ScanInformation& scan) {
    return readFields(reader, scan.name, scan.description, scan.guid, scan.sensorSerialNumber, scan.sensorVendor,
                      scan.sensorModel, scan.sensorSoftwareVersion, scan.sensorFirmwareVersion,
                      scan.sensorHardwareVersion, scan.startTime, scan.endTime, scan.temperature, scan.relativeHumidity,
                      scan.atmosphericPressure);
}

bool readRecord(ChunkReader reader, TreeInformation& tree) {
    return readFields(reader, tree.hasRGB, tree.hasNormals, tree.hasIntensity);
}

} // namespace

// The version is checked before the other fields are read, since their layout holds for this
// version only. After a failure `header` may be partly filled.
bool readHeader(const VqMemoryMapFile& file, Header& header) {
    ChunkReader reader(file, 0, headerSize);
    std::array<char, magic.size()> signature{};
    if (!reader.holds(headerSize) || !reader.read(signature) || signature != magic)
        return false;
    return reader.read(header.version) && header.version == supportedVersion &&
           readFields(reader, header.structured, header.position, header.rotation, header.scale, header.bounds,
                      header.scanOriginKnown, header.scanOrigin, header.leafCount, header.provider,
                      header.minReflection, header.maxReflection, header.flags);
}

// An absent record is no failure, but one that is listed and cannot be read discards the others as
// well.
std::optional<Information> readInformation(const VqMemoryMapFile& file) {
    const std::optional<Directory> directory = readDirectory(file);
    if (!directory)
        return std::nullopt;
    const auto& [scan, tree, image] = *directory;
    Information information;
    if ((scan && !readRecord(readerOf(file, *scan), information.scan)) ||
        (tree && !readRecord(readerOf(file, *tree), information.tree)) ||
        (image && !readerOf(file, *image).read(information.previewImage, image->size)))
        return std::nullopt;
    return information;
}

std::optional<std::vector<SliceEntry>> readSliceTable(const VqMemoryMapFile& file, bool compressed) {
    ChunkReader reader(file, informationEnd, sliceTableLimit - informationEnd);
    std::uint64_t extensionSize = 0;
    std::int32_t count = 0;
    std::vector<SliceEntry> table;
    if (!reader.read(extensionSize) || !reader.skip(extensionSize) || !reader.read(count) || count < 0 ||
        !reader.read(table, count))
        return std::nullopt;

    // The order of the tests matters. A positive size makes the cast harmless, and the offset is
    // compared first so that the subtraction cannot wrap below 0. An uncompressed slice takes
    // 65,535 * 13 = 851,955 bytes, so in a file of 1,000,000 bytes it may start at 148,045 at the
    // latest.
    const auto liesInFile = [compressed, fileSize = file.size()](const SliceEntry& slice) {
        const std::int32_t size = compressed ? slice.storedSize : alRunTimeSlice::byteCount;
        return size > 0 && slice.offset <= fileSize && static_cast<std::uint64_t>(size) <= fileSize - slice.offset;
    };
    if (!std::ranges::all_of(table, liesInFile))
        return std::nullopt;
    return table;
}

// Reads the header again, so the bits already in the file survive: 0x08 with 0x02 added becomes
// 0x0A. The flush must come before the write, or the flag could reach the device ahead of the data
// it vouches for. A failed close also answers false, although the flag may have been written by
// then.
bool setFlag(const std::wstring& path, Flag flag) {
    VqMemoryMapFile file(path);
    Header header;
    if (!file.createFileHandle() || !readHeader(file, header) || !file.flush())
        return false;
    const std::uint32_t flags = header.flags | flag;
    return file.writeAt(flagsOffset, &flags, sizeof flags) && file.closeFileHandle();
}

} // namespace Calvenor::Vistrane::Engine::SvoFile
