/*
 * Checks the containers that collect a query's points: how they take attributes, decode stored
 * points, reset and merge. Two sample points with the same contents but different types go through
 * the same placement, so one set of expected positions, normals and colours serves both decoders.
 * The last test merges batches that were asked for different attributes.
 */
#include <tests/access/query_fixture.h>
#include <vistrane/access/traversal_data.h>

namespace access_test {
namespace {

using testing::ElementsAre;

template <class Point>
Point samplePoint() {
    Point point;
    point.setRawCoord({1000, 0, 500});
    point.setRGBA({10, 20, 30, 40});
    point.setNormal({1, 0, 0});
    point.setLidarClassification(6);
    return point;
}

const auto terrestrial = samplePoint<VoxelTerrestialPoint>();
const auto lidar = samplePoint<VoxelLidarPoint>();

TEST(GenericPointCloudData, TakesABufferOfAttributesOnlyWhenEveryPointGetsOne) {
    GenericPointCloudData data;
    data.appendPoints({{1, 0, 0}, {2, 0, 0}});
    data.appendPoint({3, 0, 0});
    data.appendNormals({{0, 0, 1}, {0, 0, 1}});
    data.appendIntensities({1, 2, 3});
    data.appendColor({1, 2, 3, 4});
    // With three points, the list of two normals is dropped whole, while the single colour stays
    // in its buffer. Both attributes still answer None, because the answer depends on there being
    // a value for each point.
    EXPECT_TRUE(data.HasNormal() == Has::None && data.GetNormals().empty());
    EXPECT_EQ(data.HasIntensity(), Has::All);
    EXPECT_THAT(data.GetIntensity(), ElementsAre(1, 2, 3));
    EXPECT_TRUE(data.HasColor() == Has::None && data.GetColors().size() == 1);
}

TEST(TraversalBatch, DecodesBothKindsOfPoint) {
    PointCloudTraversalData batch(nullptr, requiring(allBits));
    const VqTransform place(VqRotationMatrix({0, 0, 90}, {2, 2, 2}), {100, 0, 0});
    batch.appendTerrestialPoint(&terrestrial, {1, 0, 0}, place, 5);
    batch.appendLidarPoint(&lidar, {1, 0, 0}, place);
    batch.appendLidarPoint(nullptr, {}, place);
    // Raw (1000, 0, 500) counts as (1, 0, 0.5). Adding the offset gives (2, 0, 0.5), scaling by 2
    // gives (4, 0, 1), the quarter turn gives (0, 4, 1) and the translation (100, 4, 1).
    EXPECT_THAT(batch.GetPoints(), testing::Each(IsNear(VqVector3d(100, 4, 1), 1e-9)));
    EXPECT_THAT(batch.GetNormals(), testing::Each(IsNear(VqVector3d(0, 1, 0), 0.03)));
    EXPECT_THAT(batch.GetColors(), testing::Each(VqVector4ub(10, 20, 30, 40)));
    EXPECT_THAT(batch.GetIntensity(), ElementsAre(40, 40));
    EXPECT_THAT(batch.GetLidarClassifications(), ElementsAre(0, 6));
    // The LiDAR point has no segment and gets 65535. The null point added nothing, so two entries
    // remain.
    EXPECT_THAT(batch.GetSegmentInfo(), ElementsAre(5, 65535));
    EXPECT_EQ(batch.HasTimeStamp(), Has::None);

    batch.reset();
    EXPECT_TRUE(holds(batch, {}, 0));
    EXPECT_EQ(batch.HasNormal(), Has::All);
}

TEST_F(Queries, CombinedBatchesKeepEveryAttributeWithItsPoint) {
    add(randomPoints(5, VqBox({0, 0, 0}, {1, 1, 1})), {.hasRGB = false, .hasNormals = false});
    PointCloudTraversalData bare(scans[0], requiring(allBits));
    bare.appendTerrestialPoint(&terrestrial, {}, {}, 5);
    EXPECT_EQ(bare.HasNormal(), Has::None);
    EXPECT_THAT(bare.GetNormals(), ElementsAre(VqVector3d(0, 0, 1)));

    PointCloudTraversalData classified(nullptr, requiring(2 | 8 | 16));
    classified.appendLidarPoint(&lidar, {}, {});
    bare.combineTraversalData(&classified);
    // Merging a batch with itself doubles it from two points to four, so its buffers are source
    // and destination at once.
    bare.combineTraversalData(&bare);
    bare.combineTraversalData(nullptr);
    EXPECT_THAT(bare.GetLidarClassifications(), ElementsAre(0, 6, 0, 6));
    EXPECT_THAT(bare.GetSegmentInfo(), ElementsAre(5, 65535, 5, 65535));
    EXPECT_THAT(bare.GetNormals(), testing::AllOf(testing::SizeIs(4), testing::Each(VqVector3d(0, 0, 1))));
    // The first scan has no RGB, so its point holds a default colour and the merged answer becomes
    // Some.
    EXPECT_TRUE(bare.GetColors()[0] == VqVector4ub() && bare.GetColors()[1] == lidar.getRGBA());
    EXPECT_THAT((std::vector{bare.HasNormal(), bare.HasColor(), bare.HasIntensity(), bare.HasLidarClassification()}),
                ElementsAre(Has::None, Has::Some, Has::All, Has::Some));
}

} // namespace
} // namespace access_test
