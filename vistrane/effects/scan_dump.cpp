// The file that `PreviewImage::dumpScanData` writes, little-endian and without padding:
//
//     DumpHeader
//     BlockList                       only when a block was chosen
//     BlockHeader, point records      for each block; 12 bytes a terrestrial point, 20 a LiDAR point

#include <vistrane/effects/preview_image.h>

#include <vistrane/effects/preview_points.h>
#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/staged_file.h>
#include <vistrane/scene/veyra_camera.h>

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>

namespace Calvenor::Vistrane::Engine {
namespace {

enum class PointKind : std::uint32_t { Terrestrial = 0, Lidar = 1 };

#pragma pack(push, 4)
// Packing to 4 keeps the size at 48 + 4 * 4 + 4 = 68 bytes; where a double is aligned to 8, it
// would otherwise be padded to 72.
struct DumpHeader {
    std::array<double, 6> bounds; // Transformed; the minimum, then the maximum.
    std::int32_t width;
    std::int32_t height;
    float nearPlane;
    float farPlane;
    PointKind kind;
};
#pragma pack(pop)

struct BlockList {
    std::array<float, 16> transform; // Of the scan, column after column.
    std::uint32_t blockCount;
};

struct BlockHeader {
    VqVector3f origin;
    std::uint32_t pointCount;
};

// `write` copies these structs just as they lie in memory, so their layout is the file format: a
// field added, moved or resized changes what readers find.
static_assert(sizeof(DumpHeader) == 68 && sizeof(BlockList) == 68 && sizeof(BlockHeader) == 16);
static_assert(std::endian::native == std::endian::little);

template <class Record>
bool write(VqMemoryMapFile& file, const Record& record) {
    return file.writeFile(&record, sizeof record);
}

// The count in a block's header tells a reader where the next block starts. A terrestrial scan
// with blocks of 100 and 0 points makes a file of 68 + 68 + 16 + 1200 + 16 = 1368 bytes. `all_of`
// stops at the first write that fails.
template <LoadedPoint Point>
bool writeBlocks(VqMemoryMapFile& file, const VoxelTreeRunTime& scan, std::span<const VoxelRunTimeLod> levels) {
    if (levels.empty())
        return true;
    BlockList list{{}, static_cast<std::uint32_t>(levels.size())};
    VqProjection(scan.getTransform()).convertToFloatPtr(list.transform.data());
    return write(file, list) && std::ranges::all_of(levels, [&](const VoxelRunTimeLod& choice) {
               const auto points = chosenPoints<Point>(choice);
               return write(file, BlockHeader{originOf(choice), static_cast<std::uint32_t>(points.size())}) &&
                      file.writeFile(points.data(), points.size_bytes());
           });
}

// Compares the files themselves, not the spelling of their paths. A path that does not exist gives
// false instead of an exception, so a dump to a new file goes ahead.
bool areSameFile(const std::wstring& a, const std::wstring& b) {
    std::error_code missing;
    return std::filesystem::equivalent(VqFileSystem::toNative(a), VqFileSystem::toNative(b), missing);
}

} // namespace

bool PreviewImage::dumpScanData(int width, int height, const std::wstring& scanPath, const std::wstring& dumpPath) {
    const auto scan = openScan(scanPath);
    if (!scan || areSameFile(scanPath, dumpPath))
        return false;
    const VqBox bounds = scan->getTransformedBounds();
    alVeyraCamera camera;
    frame(camera, bounds, width, height);
    if (!camera.getFrustum().BoxInfrustumLazy(bounds))
        return true;

    Levels levels;
    // The order is fixed: the chosen levels tell `loadPointData` what to load, and the writers
    // take only points that are already in memory.
    getVisibleUmbrellaLeafNodeAndCalculateLOD(&camera, *scan, detail, levels);
    loadPointData(*scan, levels);

    const bool lidar = scan->isLidarData();
    // The cast compiles only while `VqBox` is trivially copyable and exactly as large as six
    // doubles.
    const DumpHeader header{std::bit_cast<std::array<double, 6>>(bounds),     width, height, nearPlane, farPlane,
                            lidar ? PointKind::Lidar : PointKind::Terrestrial};
    const auto writePoints = lidar ? writeLIDARPoints : writeTerrestialPoints;
    StagedFile staged(dumpPath);
    // The commit comes last in the chain, so it is reached only when the header and every block
    // have been written.
    return write(staged.file(), header) && writePoints(staged.file(), *scan, levels) && staged.commit();
}

bool PreviewImage::writeLIDARPoints(VqMemoryMapFile& file, const VoxelTreeRunTime& scan, const Levels& levels) {
    return writeBlocks<VoxelLidarPoint>(file, scan, levels);
}

bool PreviewImage::writeTerrestialPoints(VqMemoryMapFile& file, const VoxelTreeRunTime& scan, const Levels& levels) {
    return writeBlocks<VoxelTerrestialPoint>(file, scan, levels);
}

} // namespace Calvenor::Vistrane::Engine
