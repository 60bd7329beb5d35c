/*
 * Pins the bit layout of point, node and region words by filling records through their setters and
 * comparing the raw words. filledPoint sets the fields to known values, and wordsOf shows where
 * they landed. Other tests check that values too large for a field are clamped or cut, which
 * region wins among scan, block and point, and how raw millimetres map to scan coordinates.
 */
#include <vistrane/voxel/point_records.h>

#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <support/matchers.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

template <std::size_t Count, class Word = std::uint32_t, class Record>
std::array<Word, Count> wordsOf(const Record& record) {
    // std::bit_cast compiles only for equal sizes, so the count also fixes the size of the record:
    // three words mean 12 bytes.
    return std::bit_cast<std::array<Word, Count>>(record);
}

template <class Point>
Point filledPoint() {
    Point point;
    point.setRawCoord({0x123, 0x456, 0x789});
    point.setRGBA({0xA1, 0xB2, 0xC3, 0xD4});
    point.setNormalIndex(0x2ABC);
    point.setLidarClassification(0x81);
    point.setLayerInfo(0x3D);
    point.setInTempSelection(true);
    point.setFiltered(true);
    return point;
}

TEST(PointRecords, LieInMemoryAsTheShadersReadThem) {
    auto terrestrial = filledPoint<VoxelTerrestialPoint>();
    // In the first word x and y take 12 bits each, and 0xBD is the layer 0x3D with the selection
    // bit 0x80 above it. In the second, z is followed by the 14-bit normal and the filtered bit.
    EXPECT_THAT(wordsOf<3>(terrestrial), testing::ElementsAre(0xBD456123, 0x06ABC789, 0xA1B2C3D4));
    terrestrial.setClipped(true);
    EXPECT_EQ(wordsOf<3>(terrestrial)[1], 0x0EABC789u);

    auto lidar = filledPoint<VoxelLidarPoint>();
    EXPECT_EQ(std::bit_cast<float>(wordsOf<5>(lidar)[2]), 0x789);
    EXPECT_EQ(wordsOf<5>(lidar)[3], 0xD4C3B2A1);
    EXPECT_EQ(wordsOf<5>(lidar)[4], 0x2ABCu | 0x81 << 14 | 0x3D << 22 | 1 << 29 | 1 << 30);
    lidar.setClipped(true);
    EXPECT_EQ(wordsOf<5>(lidar)[4] >> 29, 7u);
    EXPECT_EQ(lidar.getIntensity(), 0xD4);
    EXPECT_EQ(terrestrial.getIntensity(), 0xD4);
}

TEST(PointRecords, ValuesOutOfRangeNeverReachANeighbouringField) {
    VoxelTerrestialPoint point;
    point.setRawCoord({-3, 0x3D000, NAN});
    EXPECT_EQ(point.getRawCoord(), VqVector3f(0, 4095, 0));
    EXPECT_EQ(point.getLayerInfo(), 0);
    // Uncut, bit 7 of 0x85 would be read as the selection bit, and the top two bits of 0xFFFF,
    // which do not fit the 14-bit normal, as the filtered and clipped bits.
    point.setLayerInfo(0x85);
    point.setNormalIndex(0xFFFF);
    EXPECT_FALSE(point.getInTempSelection() || point.isFiltered() || point.isClipped());
    EXPECT_EQ(point.getNormal(), VqVector3f(0, 0, 1));
}

TEST(PointRecords, OnlyTheDrawingFormOfTheLayerIncludesTheSelectionBit) {
    auto loaded = filledPoint<VoxelTerrestialPoint>();
    auto drawn = filledPoint<alDrawVoxelV2>();
    EXPECT_EQ(drawn.getLayerInfo(), 0xBD);
    loaded.setLayerInfo(5);
    drawn.setLayerInfo(5);
    EXPECT_TRUE(loaded.getInTempSelection());
    EXPECT_FALSE(drawn.getInTempSelection());
}

TEST(PointRecords, TheScansRegionOverridesTheBlocksWhichOverridesThePoints) {
    VoxelTreeRunTime scan(nullptr);
    VoxelContainer block(&scan);
    const auto point = filledPoint<VoxelLidarPoint>();
    // 5 is region index 0 with two flags set below it, so a new scan overrides its blocks until
    // its region flag is cleared.
    EXPECT_EQ(scan.getRegionWord(), 5);
    block.setRegionIndex(7);
    EXPECT_EQ(point.getInheritRegionIndex(&block), 0);
    scan.setRegionFlagInvalid();
    EXPECT_EQ(point.getInheritRegionIndex(&block), 7);
    block.setRegionFlagInvalid();
    EXPECT_TRUE(point.isDeleted(&block));
    EXPECT_TRUE(filledPoint<VoxelTerrestialPoint>().isDeleted(&block));
    EXPECT_EQ(block.getInheritRegionIndex(), 7);

    block.setInTempSelectionFlagInvalid();
    block.setIsInTempSelection(true);
    EXPECT_EQ(block.getRegionWord(), 7 << 3 | 0b011);
}

TEST(NodeRecords, SettersRoundAndKeepEveryOtherBit) {
    auto leaf = std::bit_cast<VoxelLeafNode>(std::array{~0ull, ~0ull});
    leaf.setRawOffsetFromBoundingBox({0.49f, 0.5f, 262143.2f});
    leaf.setLidarClassification(0);
    leaf.setDeleteFlag(false);
    leaf.setRGBA({1, 2, 3, 4});
    leaf.setNormal(0x4000);
    leaf.setPrimitiveClassification(0x15);
    // Of the ones it started with, the first word keeps bit 62 alone: offsets of 18 bits, rounded
    // to 0, 1 and 262143, fill bits 0 to 53, the class 54 to 61 and the delete flag 63. In the
    // second, 0x4000 is cut to 0 in 14 bits and 0x15 to 5 in four.
    EXPECT_THAT((wordsOf<2, std::uint64_t>(leaf)),
                testing::ElementsAre(1ull << 62 | 0x3FFFFull << 36 | 1 << 18, ~0ull << 50 | 5ull << 46 | 0x01020304));

    VoxelInteriorNode node;
    // The ninth bit of 0x1A5 would land on the leaf bit 27 if the mask were not cut to eight.
    node.setChildInfo(0x1A5);
    node.setIndexToChild(0x7FFFF);
    node.setLeafInfo(3);
    EXPECT_EQ(wordsOf<1>(node)[0], 1u << 27 | 0xA5 << 19 | 0x7FFFF);
}

TEST(RawPoints, AreMillimetresFromTheCellsMinimum) {
    VoxelLeafNode leaf;
    leaf.setRawOffsetFromBoundingBox({1000, 0, 262143});
    EXPECT_THAT(RawPointConverter::rawPointToScanCoord({10, 20, 30}, leaf),
                support::IsNear(VqVector3d(11, 20, 292.143), 1e-12));
    EXPECT_THAT(RawPointConverter::scanCoordToRawPoint({10, 20, 30}, {10.0004, 20, 31}),
                support::IsNear(VqVector3d(0.4, 0, 1000), 1e-9));
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
