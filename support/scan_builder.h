#pragma once

// Makes scan files from points. It shares no code with the engine's reader or writer, so it can judge them.
//
//     const support::ScratchFolder folder;
//     const auto points = support::randomPoints(1000, VqBox({0, 0, 0}, {10, 10, 2}));
//     const auto built = support::buildScan(folder / "a.scan", points, {.lidar = true});
//     scan.loadFromMedium(built.path);

#include <vistrane/platform/math/box.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace support {

using Calvenor::Vistrane::Foundation::VqBox;
using Calvenor::Vistrane::Foundation::VqVector3d;

struct ScanPoint {
    VqVector3d position{};                            ///< In scan coordinates; stored to the millimetre.
    std::array<std::uint8_t, 3> color{255, 255, 255}; ///< Red, green, blue.
    std::uint8_t intensity = 0;
    std::uint16_t normal = 0; ///< An index of `NormalUtils`.
    std::uint8_t lidarClass = 0;
    std::uint8_t primitiveClass = 0; ///< 0 to 15.
    std::uint16_t segment = 0;
    std::uint16_t spareBits = 0; ///< 15 bits that the format leaves unused.
    bool deleted = false;        ///< The file's delete flag.
    double timeStamp = 0;
};

struct OpaqueChunk {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> bytes{};
};

struct ScanOptions {
    /// LiDAR scans get provider 1 and a list of their classes.
    bool lidar = false;
    bool hasRGB = true;
    bool hasNormals = true;
    bool hasIntensity = true;
    bool umbrellaOctree = true;
    bool segments = false;
    bool timeStamps = false;
    bool otherInfo = true;

    /// The width of the largest cells, which lie on a grid through the origin. In millimetres it must be a power of
    /// two, at most 4.096 m for a terrestrial scan and 268,435.456 m for LiDAR. A record reaches 262.143 m from its
    /// cell's minimum, so the points of a wider cell must lie that near it. A block has at most 32 levels, and a cell
    /// 2^n mm wide takes n of them to tell its positions apart, so fewer are left for copies of one position.
    double blockSize = 4.096;
    /// A cell with more points is split, so dense parts get smaller blocks. At most 524,287.
    std::size_t maxBlockPoints = 100'000;

    VqVector3d translation{};
    VqVector3d rotation{}; ///< Euler angles in degrees.
    VqVector3d scale{1, 1, 1};
    std::string id{}; ///< A fresh one when empty.
    std::string coordinateSystem{};
    std::uint32_t minorVersion = 2;

    float minIntensity = 0;
    float maxIntensity = 255;
    std::int32_t rangeImageWidth = 0;
    std::int32_t rangeImageHeight = 0;
    std::array<double, 4> rangeImageAngles{}; ///< Horizontal start and end, vertical start and end.
    std::vector<std::int32_t> omittedOtherInfoKeys{};

    /// Stored after all others, as they are.
    std::vector<OpaqueChunk> opaqueChunks{};
};

struct BuiltBlock {
    VqBox cell;
    int levelCount = 0;
    std::array<std::uint32_t, 32> pointsUpToLevel{};
    /// For each stored record, in file order, the index of the point it was made from.
    std::vector<std::uint32_t> pointIndices;
    std::uint64_t recordOffset = 0; ///< Of the block's 368-byte record.
    std::uint64_t leafOffset = 0;   ///< Of its first point.
};

struct BuiltChunk {
    std::uint64_t slotOffset = 0; ///< Of its 24-byte slot in the header.
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

/// What went where, for tests that compare with the file or damage it.
struct BuiltScan {
    std::wstring path;
    /// Depth first with x as the lowest octant bit, so a row of cells along an axis is in ascending order.
    std::vector<BuiltBlock> blocks;
    std::map<std::uint32_t, BuiltChunk> chunks; ///< By id.
};

/// Stores every point, coincident ones too, so that level L of a block has one point from each node of its octree at
/// that level. The same points give the same layout. Throws for unusable options and for a failed write.
BuiltScan buildScan(const std::filesystem::path& path, std::span<const ScanPoint> points,
                    const ScanOptions& options = {});

/// Gives the point of an index. It is asked more than once, from several threads.
using PointSource = std::function<ScanPoint(std::size_t)>;

/// The same for more points than one would want to hold.
BuiltScan buildScan(const std::filesystem::path& path, std::size_t pointCount, const PointSource& source,
                    const ScanOptions& options = {});

/// Points on whole millimetres within `bounds`, with random colours, intensities, normals and primitive classes, LiDAR
/// classes 1 to 6, segments 0 to 9, and their index as time stamp.
std::vector<ScanPoint> randomPoints(std::size_t count, const VqBox& bounds, std::uint64_t seed = 1);

/// `counts` points along the three axes from `origin` on, x running fastest, with attributes as `randomPoints` has.
std::vector<ScanPoint> gridPoints(const VqVector3d& origin, const std::array<int, 3>& counts, double spacing);

/// Any number of points on rolling hills over the square from (0, 0) to (`width`, `width`), coloured and classed by
/// height and with true normals: something to look at, and to measure with.
PointSource landscape(double width);

} // namespace support
