/*
 * Loads a whole scan file into memory, cuts it into chunks by the header's slots and decodes the
 * points from the block records and the node data. The constructor of `StoredScan` works in a
 * fixed order: the chunks come first because the later steps look them up, then the points, then
 * the segments and time stamps, which are laid over the points by index. For comparisons,
 * `asMultiset` turns points into sorted integer keys.
 */
#include <support/scan_reader.h>

#include <support/file_bytes.h>
#include <support/require.h>
#include <support/scan_layout.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace support {

namespace {

using namespace scan_layout;

using RecordCount = std::uint64_t;    ///< Leads the block records.
using SideValueCount = std::uint32_t; ///< Leads the segments and the time stamps.

// The size in the slot of the `ScanInfo` chunk is this much less than what the chunk takes up; the
// constructor adds it.
constexpr std::size_t unrecordedScanInfoBytes = 36;

// Adds up one count for each of the 32 levels. The start value is a `std::size_t` so that the sum
// is not kept in a narrower type.
std::size_t sumOfLevels(std::string_view record, std::size_t offset) {
    const auto counts = valueAt<std::array<std::uint32_t, 32>>(record, offset);
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

// A stored x of 1500 in a cell that starts at 4.096 gives 5.596. The spare bits are joined from
// both words: a first bit of 1 and later bits of 3 give 1 | 3 << 1 = 7. Segment and time stamp are
// not in a leaf and stay 0 here.
ScanPoint decodeLeaf(const LeafWords& words, const VqVector3d& cellMinimum) {
    const auto read = [&](const LeafField& field) { return field.readFrom(words); };
    const auto byte = [&](const LeafField& field) { return static_cast<std::uint8_t>(read(field)); };
    return {.position = cellMinimum + VqVector3d(read(leaf::x), read(leaf::y), read(leaf::z)) / millimetresPerMetre,
            .color = {byte(leaf::red), byte(leaf::green), byte(leaf::blue)},
            .intensity = byte(leaf::intensity),
            .normal = static_cast<std::uint16_t>(read(leaf::normal)),
            .lidarClass = byte(leaf::lidarClass),
            .primitiveClass = static_cast<std::uint8_t>(read(leaf::primitiveClass)),
            .spareBits = static_cast<std::uint16_t>(read(leaf::firstSpareBit) | read(leaf::laterSpareBits) << 1),
            .deleted = read(leaf::deleted) != 0};
}

std::vector<ScanPoint> decodeBlocks(std::string_view records, std::string_view nodes) {
    require(records.size() == sizeof(RecordCount) + blockRecordSize * valueAt<RecordCount>(records, 0),
            "wrong size of the records");
    std::vector<ScanPoint> points;
    std::size_t at = 0;
    // The view always starts at the current record, so the offsets count from there. The size
    // check above makes it end exactly empty.
    for (records.remove_prefix(sizeof(RecordCount)); !records.empty(); records.remove_prefix(blockRecordSize)) {
        const std::size_t leaves = sumOfLevels(records, leafNodesOffset);
        // `at` runs on through all blocks. With 3 inner nodes and 10 leaves it skips 4 * 13 = 52
        // bytes of words, then reads 160 bytes of leaves, so the next block starts 212 bytes
        // further on.
        at += nodeWordSize * (sumOfLevels(records, innerNodesOffset) + leaves);
        for (std::size_t leaf = 0; leaf < leaves; ++leaf, at += leafSize)
            points.push_back(decodeLeaf(valueAt<LeafWords>(nodes, at), valueAt<VqVector3d>(records, 0)));
    }
    require(at == nodes.size(), "wrong size of the node data");
    return points;
}

// Needs the decoded points, as their number determines the expected size. `Value` sets the stride:
// the time stamp of point 3 is at 4 + 8 * 3 = 28.
template <class Value>
void decodeSideValues(StoredScan& scan, std::uint32_t id, Value ScanPoint::*field) {
    const auto chunk = scan.chunks.find(id);
    if (chunk == scan.chunks.end())
        return;
    require(chunk->second.size() == sizeof(SideValueCount) + sizeof(Value) * scan.points.size(),
            "not one side value for each point");
    for (std::size_t index = 0; index < scan.points.size(); ++index)
        scan.points[index].*field = valueAt<Value>(chunk->second, sizeof(SideValueCount) + sizeof(Value) * index);
}

} // namespace

StoredScan::StoredScan(const std::filesystem::path& path) {
    const std::string file = readFile(path);
    for (std::uint32_t slot = 0; slot < valueAt<std::uint32_t>(file, chunkCountOffset); ++slot) {
        const auto [id, offset, recorded] =
            valueAt<std::array<std::uint64_t, 3>>(file, firstSlotOffset + slotSize * slot);
        const std::size_t size = recorded + (id == ScanInfo ? unrecordedScanInfoBytes : 0);
        require(offset + size <= file.size(), "a chunk lies outside the file");
        // The order lists a repeated id each time, while the map keeps the first chunk of that id.
        chunkOrder.push_back(static_cast<std::uint32_t>(id));
        chunks.emplace(chunkOrder.back(), file.substr(offset, size));
    }
    points = decodeBlocks(chunks.at(BlockRecords), chunks.at(NodeData));
    require(points.size() == valueAt<std::uint64_t>(file, pointCountOffset), "wrong point count in the header");
    decodeSideValues(*this, SegmentData, &ScanPoint::segment);
    decodeSideValues(*this, TimeStamps, &ScanPoint::timeStamp);
}

// Positions are rounded to whole millimetres, so floating-point noise does not matter, but time
// stamps are compared bit by bit. Sorting keeps duplicates, so a lost copy of a point shows.
std::vector<std::array<std::int64_t, 14>> asMultiset(std::span<const ScanPoint> points) {
    std::vector<std::array<std::int64_t, 14>> keys;
    for (const ScanPoint& p : points) {
        const VqVector3d millimetres = p.position * millimetresPerMetre;
        keys.push_back({std::llround(millimetres.x), std::llround(millimetres.y), std::llround(millimetres.z),
                        p.color[0], p.color[1], p.color[2], p.intensity, p.normal, p.lidarClass, p.primitiveClass,
                        p.segment, p.spareBits, p.deleted, std::bit_cast<std::int64_t>(p.timeStamp)});
    }
    std::ranges::sort(keys);
    return keys;
}

} // namespace support
