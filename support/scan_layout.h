#pragma once

// The numbers of the scan file that the builder and the reader share. They are stated here and not taken from the
// engine, so that a mistake in the engine's own shows.

#include <cstddef>
#include <cstdint>

namespace support::scan_layout {

constexpr double millimetresPerMetre = 1000;

// The header. A slot lists one chunk.
constexpr std::size_t headerSize = 98'605;
constexpr std::size_t pointCountOffset = 216;
constexpr std::size_t chunkCountOffset = 297;
constexpr std::size_t firstSlotOffset = 301;
constexpr std::size_t slotSize = 24;

// A block's record.
constexpr std::size_t blockRecordSize = 368;
constexpr std::size_t innerNodesOffset = 108;
constexpr std::size_t leafNodesOffset = 236;

// A block's node data: a word for each node, then a leaf for each point.
constexpr std::size_t nodeWordSize = 4;
constexpr std::size_t leafSize = 16;

enum ChunkId : std::uint32_t {
    NodeData = 1,
    BlockRecords = 2,
    Umbrella = 3,
    SegmentInfo = 6,
    SegmentData = 7,
    ScanInfo = 10,
    OtherInfo = 11,
    TimeStamps = 13
};

enum OtherInfoKey : std::int32_t {
    NormalizeIntensity = 100,
    MaxIntensity = 101,
    MinIntensity = 102,
    RangeImageWidth = 201,
    RangeImageHeight = 202,
    FirstRangeImageAngle = 203,
    HasLidarClassification = 301,
    LidarClasses = 302
};

} // namespace support::scan_layout
