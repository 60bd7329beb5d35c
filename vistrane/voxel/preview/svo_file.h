#pragma once

// The file of a sparse voxel octree. Numbers are little-endian, and nothing is padded.
//
//     0        `Header`
//     193      the information block of 512 KiB: an i32 count, and for each record an i32 id, an i64 file
//              offset and an i64 size
//     524,481  a u64 length, and that many bytes which are skipped
//              an i32 count, and that many `SliceEntry`; these end within the first 2 GiB
//     anywhere the slices, each 65,535 `alSVOStorageNode`, as they are or as one zlib stream
//
// The root is slot 0 of slice 0. The file is outside input: the readers believe no count or size in it.

#include <vistrane/platform/math/box.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
}

namespace Calvenor::Vistrane::Engine::SvoFile {

/// The bits of `Header::flags` that the engine knows.
enum Flag : std::uint32_t {
    VoxelNormals = 0x02,    ///< `alSvoTree::calculateNormalsVoxelBased` has run.
    CompactChildren = 0x08, ///< A node's children take one slot each, not eight between them.
    CompressedSlices = 0x40,
};

struct Header {
    std::uint32_t version = 0;
    std::int32_t structured = 0;
    VqVector3d position;
    VqVector3d rotation; ///< Euler angles in degrees.
    VqVector3d scale;
    VqBox bounds; ///< The root's cell.
    std::int32_t scanOriginKnown = 0;
    VqVector3d scanOrigin;
    std::int64_t leafCount = 0;
    std::int32_t provider = 0;
    double minReflection = 0;
    double maxReflection = 0;
    std::uint32_t flags = 0;
};
static_assert(sizeof(VqVector3d) == 24 && sizeof(VqBox) == 48, "both are read as they lie in memory");

/// Each text is stored as an i32 length and that many bytes.
struct ScanInformation {
    std::wstring name;
    std::wstring description;
    std::wstring guid;
    std::wstring sensorSerialNumber;
    std::wstring sensorVendor;
    std::wstring sensorModel;
    std::wstring sensorSoftwareVersion;
    std::wstring sensorFirmwareVersion;
    std::wstring sensorHardwareVersion;
    double startTime = 0;
    double endTime = 0;
    double temperature = 0;
    double relativeHumidity = 0;
    double atmosphericPressure = 0;
};

/// Stored as a byte each.
struct TreeInformation {
    bool hasRGB = false;
    bool hasNormals = false;
    bool hasIntensity = false;
};

/// The records of the information block. One that the file lacks has its defaults.
struct Information {
    ScanInformation scan;
    TreeInformation tree;
    std::vector<char> previewImage;
};

struct SliceEntry {
    std::uint64_t offset = 0;
    std::int32_t storedSize = 0; ///< Of a compressed slice only.
    std::uint32_t reserved = 0;
};
static_assert(sizeof(SliceEntry) == 16);

/// False for a file that is of another kind or cut short, and for one of another version, which `header` then names.
bool readHeader(const VqMemoryMapFile& file, Header& header);
/// These two answer nothing when their part of the file is damaged or cut short.
std::optional<Information> readInformation(const VqMemoryMapFile& file);
/// Every slice of the answer lies within the file.
std::optional<std::vector<SliceEntry>> readSliceTable(const VqMemoryMapFile& file, bool compressed);

/// Sets one bit of the stored flags, once everything written before is on the storage device.
bool setFlag(const std::wstring& path, Flag flag);

} // namespace Calvenor::Vistrane::Engine::SvoFile
