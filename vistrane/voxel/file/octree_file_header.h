#pragma once

// A scan file is this header followed by chunks, which are found only through the header's chunk table.
// All numbers are little-endian.

#include <vistrane/platform/code.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/vector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace Calvenor::Vistrane::Engine {

enum class VOXEL_FILE_CHUNK_IDS : std::uint32_t {
    NodeData = 1,       ///< For each block its `VoxelInteriorNode` words, then its `VoxelLeafNode` records.
    BlockRecords = 2,   ///< A u64 count, then an `OctreeLeafSaveData` for each block.
    UmbrellaOctree = 3, ///< 32 u32 level counts, then the `UmbrellaOctreeData` records level by level.
    FirstImage = 4,     ///< The three images are opaque bytes.
    PreviewImage = 5,
    SegmentInfo = 6, ///< A u32 count, then 80 bytes for each segment.
    SegmentData = 7, ///< The u32 number of segments, then a u16 segment for each point.
    SecondImage = 8,
    ThirdImage = 9,
    ScanInfo = 10,   ///< See `ScanInfo`.
    OtherInfo = 11,  ///< See `OtherScanInfoStruct`.
    TimeStamps = 13, ///< A u32 that readers skip, then a double for each point.
};
using ChunkId = VOXEL_FILE_CHUNK_IDS;

/// A file may carry other values than these two; all but `Lidar` load as terrestrial points.
enum class VqScanProvider : std::uint32_t { Terrestrial = 0, Lidar = 1 };

/// One slot of the chunk table.
struct OctreeFileChunk {
    ChunkId id{};
    std::uint32_t reserved = 0;
    std::uint64_t offset = 0; ///< From the start of the file.
    std::uint64_t size = 0;   ///< As its writer recorded it; see `storedSize`.

    /// The bytes the chunk really takes. The scan information's recorded size leaves out its nine text lengths.
    std::uint64_t storedSize() const;

    bool operator==(const OctreeFileChunk&) const = default;
};
static_assert(sizeof(OctreeFileChunk) == 24 && std::is_trivially_copyable_v<OctreeFileChunk>);

/// The first slot that carries `id`: later ones do not exist for a reader.
std::optional<OctreeFileChunk> findChunk(std::span<const OctreeFileChunk> table, ChunkId id);

#pragma pack(push, 1)

/// A vector that may lie at any address.
struct StoredVector {
    StoredVector(const VqVector3T<double>& vector = {}) : x(vector.x), y(vector.y), z(vector.z) {}
    operator VqVector3T<double>() const { return {double{x}, double{y}, double{z}}; }

    double x, y, z;
};

/// A box that may lie at any address.
struct StoredBox {
    StoredBox(const VqBox& box = {});
    operator VqBox() const;

    StoredVector minimum, maximum;
};

/// The first 98,605 bytes of a scan file, read and written as one block.
struct OctreeFileHeader {
    static constexpr std::uint32_t maxChunks = 4096;
    static constexpr std::uint32_t timeStampFlag = 0x100;
    static constexpr std::array<char, 5> scanFileMagic{'C', 'V', 'O', 'C', 'T'};

    std::array<char, 5> magic = scanFileMagic;
    std::array<char, 3> reserved{};
    std::uint32_t majorVersion = 3;
    std::uint32_t minorVersion = 2;
    StoredVector translation;
    StoredVector rotation; ///< Euler angles in degrees.
    StoredVector scale{{1.0, 1.0, 1.0}};
    StoredVector spareVector;
    StoredBox svoBounds; ///< Of the blocks' cells, in scan coordinates.
    StoredBox bounds;    ///< Of the points, in scan coordinates.
    std::uint32_t octreeFlags = 0;
    VqScanProvider provider = VqScanProvider::Terrestrial;
    std::uint64_t pointCount = 0;
    std::uint8_t hasRGB = 0;
    std::uint8_t hasNormals = 0;
    std::uint8_t hasIntensity = 0;
    std::array<char, 38> scanId{};           ///< Padded with zeros; not terminated when full.
    std::array<char, 32> coordinateSystem{}; ///< Likewise.
    std::uint32_t chunkCount = 0;
    std::array<std::byte, maxChunks * sizeof(OctreeFileChunk)> chunkSlots{};

    /// The slots in use, never more than `maxChunks`.
    std::vector<OctreeFileChunk> chunkTable() const;
    /// `Success` for 3.2, `OlderMinorVersion` for 3.1, else why the file cannot be loaded.
    VqCode judgeVersion() const;
};

#pragma pack(pop)

static_assert(sizeof(OctreeFileHeader) == 98'605 && std::is_trivially_copyable_v<OctreeFileHeader>);
static_assert(offsetof(OctreeFileHeader, svoBounds) == 112 && offsetof(OctreeFileHeader, pointCount) == 216 &&
              offsetof(OctreeFileHeader, chunkCount) == 297 && offsetof(OctreeFileHeader, chunkSlots) == 301);

/// Whether a header's verdict, or that of a whole load, leaves a usable scan.
constexpr bool isLoadable(VqCode verdict) {
    return verdict == VqCode::Success || verdict == VqCode::OlderMinorVersion;
}

} // namespace Calvenor::Vistrane::Engine
