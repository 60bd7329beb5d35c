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

constexpr std::size_t unrecordedScanInfoBytes = 36;

std::size_t sumOfLevels(std::string_view record, std::size_t offset) {
    const auto counts = valueAt<std::array<std::uint32_t, 32>>(record, offset);
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

ScanPoint decodeLeaf(const std::array<std::uint64_t, 2>& words, const VqVector3d& cellMinimum) {
    const auto bits = [&](int word, int first, int width) { return words[word] >> first & ((1u << width) - 1); };
    const auto byte = [&](int word, int first) { return static_cast<std::uint8_t>(bits(word, first, 8)); };
    return {.position =
                cellMinimum + VqVector3d(bits(0, 0, 18), bits(0, 18, 18), bits(0, 36, 18)) / millimetresPerMetre,
            .color = {byte(1, 24), byte(1, 16), byte(1, 8)},
            .intensity = byte(1, 0),
            .normal = static_cast<std::uint16_t>(bits(1, 32, 14)),
            .lidarClass = byte(0, 54),
            .primitiveClass = static_cast<std::uint8_t>(bits(1, 46, 4)),
            .spareBits = static_cast<std::uint16_t>(bits(0, 62, 1) | bits(1, 50, 14) << 1),
            .deleted = bits(0, 63, 1) != 0};
}

std::vector<ScanPoint> decodeBlocks(std::string_view records, std::string_view nodes) {
    require(records.size() == sizeof(RecordCount) + blockRecordSize * valueAt<RecordCount>(records, 0),
            "wrong size of the records");
    std::vector<ScanPoint> points;
    std::size_t at = 0;
    for (records.remove_prefix(sizeof(RecordCount)); !records.empty(); records.remove_prefix(blockRecordSize)) {
        const std::size_t leaves = sumOfLevels(records, leafNodesOffset);
        at += nodeWordSize * (sumOfLevels(records, innerNodesOffset) + leaves);
        for (std::size_t leaf = 0; leaf < leaves; ++leaf, at += leafSize)
            points.push_back(
                decodeLeaf(valueAt<std::array<std::uint64_t, 2>>(nodes, at), valueAt<VqVector3d>(records, 0)));
    }
    require(at == nodes.size(), "wrong size of the node data");
    return points;
}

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
        chunkOrder.push_back(static_cast<std::uint32_t>(id));
        chunks.emplace(chunkOrder.back(), file.substr(offset, size));
    }
    points = decodeBlocks(chunks.at(BlockRecords), chunks.at(NodeData));
    require(points.size() == valueAt<std::uint64_t>(file, pointCountOffset), "wrong point count in the header");
    decodeSideValues(*this, SegmentData, &ScanPoint::segment);
    decodeSideValues(*this, TimeStamps, &ScanPoint::timeStamp);
}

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
