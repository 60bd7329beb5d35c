#pragma once

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <support/file_bytes.h>
#include <support/matchers.h>
#include <support/scan_builder.h>
#include <support/scratch_folder.h>

#include <gmock/gmock.h>

namespace Calvenor::Vistrane::Engine {

/// Byte offsets of the scan file, written down apart from the library's own structures.
namespace At {
inline constexpr std::uint64_t majorVersion = 8, minorVersion = 12, coordinateSystem = 265, chunkCount = 297;
inline constexpr std::uint64_t translation = 16, rotation = 40, scale = 64, svoBounds = 112, bounds = 160;
inline constexpr std::uint64_t headerEnd = 98'605;
inline constexpr std::uint64_t slotOffset = 8, slotSize = 16;
inline constexpr std::uint64_t cell = 0, pointBounds = 48, boxMaximum = 24;
inline constexpr std::uint64_t levelCount = 96, pointCount = 100, innerNodes = 108, leafNodes = 236;
inline constexpr std::uint64_t umbrellaNodes = 128, umbrellaNodeSize = 72, childMask = 6, block = 60, firstChild = 64;
} // namespace At

/// A small scan file, by default of three blocks in a row, with the points it was made from.
class ScanTest : public testing::Test {
protected:
    void build(const support::ScanOptions& options = {}) { built = support::buildScan(path, points, options); }

    /// A tree without an engine on the file as it is now.
    VoxelTreeRunTime& open(VqCode expected = VqCode::Success) {
        scan = std::make_unique<VoxelTreeRunTime>(nullptr);
        EXPECT_EQ(scan->loadFromMedium(built.path), expected);
        return *scan;
    }

    VoxelContainer& block(int index) { return *scan->getVoxelContainerAt(index); }

    template <class T>
    void patch(std::uint64_t offset, const T& value) {
        support::patchFile(path, offset, value);
    }

    /// The point from which a block's record was made.
    const support::ScanPoint& source(int blockIndex, std::size_t record) const {
        return points[built.blocks[blockIndex].pointIndices[record]];
    }

    /// The block holds exactly the builder's points of that level, in order.
    void expectPointsOfLevel(const VoxelContainer& loaded, int level) const {
        const int index = loaded.getIndex();
        loaded.visitPoints([&](auto found) {
            ASSERT_EQ(found.size(), built.blocks[index].pointsUpToLevel[level]);
            for (std::size_t i = 0; i < found.size(); ++i) {
                const support::ScanPoint& point = source(index, i);
                const VqVector3d position = VoxelTreeRawPointConverter::rawPointToScanCoord(&loaded, found[i]);
                ASSERT_LT(position.distanceTo(point.position), 1e-9);
                ASSERT_EQ(found[i].getRGBA(),
                          VqVector4ub(point.color[0], point.color[1], point.color[2], point.intensity));
                ASSERT_EQ(found[i].getNormalIndex(), point.normal);
                ASSERT_EQ(found[i].getLidarClassification(), loaded.isLidarData() ? point.lidarClass : 0);
                ASSERT_EQ(found[i].isFiltered(), point.deleted);
                ASSERT_EQ(found[i].getLayerInfo(), 0);
            }
        });
    }

    const support::ScratchFolder folder;
    const std::filesystem::path path = folder / "site.scan";
    std::vector<support::ScanPoint> points = support::randomPoints(600, VqBox({0, 0, 0}, {12, 4, 4}));
    support::BuiltScan built;
    std::unique_ptr<VoxelTreeRunTime> scan;
};

} // namespace Calvenor::Vistrane::Engine
