#pragma once

// The numbers of the scan file that the builder and the reader share. They are stated here and not taken from the
// engine, so that a mistake in the engine's own shows.

#include <array>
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

/// A leaf's two words.
using LeafWords = std::array<std::uint64_t, 2>;
static_assert(sizeof(LeafWords) == leafSize);

/// One field of a leaf: `width` bits from bit `first` of a word.
struct LeafField {
    int word;
    int first;
    int width;

    constexpr std::uint64_t mask() const { return (std::uint64_t{1} << width) - 1; }
    /// Sets the field in words that hold zero there. Bits of `value` beyond the width are dropped.
    constexpr void writeTo(LeafWords& words, std::uint64_t value) const { words[word] |= (value & mask()) << first; }
    constexpr std::uint64_t readFrom(const LeafWords& words) const { return words[word] >> first & mask(); }
};

// word 0: [deleted:1][spare bit 0:1][class:8][z:18][y:18][x:18], millimetres from the block's cell minimum
// word 1: [spare bits 1-14:14][primitive class:4][normal:14][red:8][green:8][blue:8][intensity:8]
namespace leaf {
constexpr LeafField x{0, 0, 18};
constexpr LeafField y{0, 18, 18};
constexpr LeafField z{0, 36, 18};
constexpr LeafField lidarClass{0, 54, 8};
constexpr LeafField firstSpareBit{0, 62, 1};
constexpr LeafField deleted{0, 63, 1};
constexpr LeafField intensity{1, 0, 8};
constexpr LeafField blue{1, 8, 8};
constexpr LeafField green{1, 16, 8};
constexpr LeafField red{1, 24, 8};
constexpr LeafField normal{1, 32, 14};
constexpr LeafField primitiveClass{1, 46, 4};
constexpr LeafField laterSpareBits{1, 50, 14};
} // namespace leaf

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
