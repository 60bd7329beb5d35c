#include <support/file_bytes.h>
#include <tests/access/query_fixture.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/platform/filters/box_filter.h>

#include <cmath>

namespace access_test {
namespace {

using Options = Queries;
using Description = DataFactoryDescriptionOption;

TEST_F(Options, AnOptionIsSetOnceAndOutlivesWhatItWasGiven) {
    addTwoScans();
    DataFactoryOption option;
    std::uint64_t count = 7;
    EXPECT_EQ(
        option.setOption(scans.data(), 2, DENSITY_POINT_PRECISION, {}, false, nullptr, nullptr, {}, 1, MEMORY_FIRST),
        VqCode::UnsupportedOption);
    EXPECT_EQ(refusal(option), VqCode::Failure);
    EXPECT_EQ(refusal(DataFactorySegmentOption()), VqCode::Failure);
    EXPECT_FALSE(Factory::getPointDataCount(option, count));
    EXPECT_FALSE(Factory::getApproximatePointDataCount(option, count));
    EXPECT_EQ(count, 7);

    const VqBox box({2, 2, 1}, 1.5);
    ASSERT_EQ(option.setOption(std::vector(scans).data(), 2, DENSITY_VOXEL_LOD_CALC,
                               {.calculator = std::make_unique<DistLODCalculater>(0).get()}, false,
                               std::make_unique<VqBoxSpatialFilter>(box).get(),
                               std::make_unique<NormalFilter>([](double, double, double z) { return z > 0; }).get(),
                               requiring(9), noLimit, FROM_DISK),
              VqCode::Success);
    EXPECT_EQ(option.setOption(scans.data(), 1, DENSITY_POINT_PRECISION, {}, false, nullptr, nullptr, {}, 1, FROM_DISK),
              VqCode::Failure);
    const auto expected = pointsWhere([&](const Expected& p) { return box.contains(p.position) && p.normal.z > 0; });
    EXPECT_TRUE(holds(*fetch(option), expected, 9));
    EXPECT_EQ(countOf(option), expected.size());
}

TEST_F(Options, UnusableDetailOptionsAreRefused) {
    std::uint64_t count = 7;
    for (const auto& [option, code] :
         {std::pair(DataFactoryDetailOption{.source = MEMORY_FIRST}, VqCode::UnsupportedOption),
          {{.scans = {nullptr}}, VqCode::Failure}}) {
        EXPECT_EQ(refusal(option), code);
        EXPECT_FALSE(Factory::getPointDataCount(option, count));
    }
    EXPECT_EQ(count, 7);

    const DataFactoryDetailOption unknown{.densityType = static_cast<PointDensityControlType>(4)};
    EXPECT_EQ(static_cast<int>(refusal(unknown)), -1);
    EXPECT_EQ(countOf(unknown), 0);
}

TEST_F(Options, TheLogHasItsFixedText) {
    const auto path = host.folder() / "option.log";
    const VqBoxSpatialFilter box(VqBox({0, 0, 0}, 1.0));
    const VoxelTreeRunTime* twoScans[2] = {};
    const auto logOf = [&](PointDensityControlType type, PointDensityController controller) {
        DataFactoryOption().setOption(twoScans, 2, type, controller, false, &box, nullptr, requiring(1 | 4 | 16),
                                      5000000, FROM_MEMORY_ONLY, true, path.wstring().c_str());
        return readFile(path);
    };
    EXPECT_EQ(logOf(DENSITY_POINT_PRECISION, {.spacing = 0.012345678}),
              "PointCloudDataFactory: Log Factory Option Info! start!\n"
              "Number of scan files in current query: 2\n"
              "PointDensityControlType: DENSITY_POINT_PRECISION \n"
              "PRECISION: 0.0123457\n"
              "MaximPointAmountLimitation: 5000000\n"
              "Use Spatial Filter? Yes \n"
              "Use Attribute Filter? No \n"
              "Require Normal? Yes \n"
              "Require Color? No \n"
              "Require Intensity? Yes \n"
              "Require Lidar Classification? No \n"
              "Require Primitive Classification? Yes \n"
              "Require KNN info? No \n"
              "Point source type:FROM_MEMORY_ONLY\n"
              "PointCloudDataFactory: Log Factory Option Info! end!\n");
    using testing::HasSubstr;
    EXPECT_THAT(logOf(DENSITY_POINT_PERCENTAGE, {.percentage = 50}), HasSubstr("PERCENTAGE \nPERCENTAGE: 50\nMaxim"));
    EXPECT_THAT(logOf(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = 9}), HasSubstr("LIMITATION \nPOINTAMOUNT: 9\nMaxim"));
    EXPECT_THAT(logOf(DENSITY_VOXEL_LOD_CALC, {.calculator = nullptr}), HasSubstr("LOD_CALC \nMaxim"));
    EXPECT_THAT(logOf(static_cast<PointDensityControlType>(9), {}), HasSubstr("ControlType: Maxim"));
}

TEST_F(Options, SelectionPointsComeFromTheLastToolOrNotAtAll) {
    addTwoScans();
    const Description selection{.type = Description::Type::SelectionPoints, .engineState = &host};
    PointTempSelectionManger& temporary = *host.editing().getPointTempSelectionManager();
    EXPECT_EQ(refusal(selection), VqCode::Failure);

    temporary.addSelectionNode(alSphereSelect(&host, 0, {{{2, 2, 1}, 1.0}}), OperationTree::OperationFlag::Union);
    EXPECT_EQ(refusal(selection), VqCode::Failure);

    const VqVector3d level[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    temporary.addSelectionNode(alPlaneSelect(&host, 0, level, 0.5), OperationTree::OperationFlag::Union);
    const auto data = fetch(selection);
    const auto inSlab = [](const VqVector3d& position) { return std::abs(position.z - 1) < 0.5; };
    const double held = pointsWhere([&](const Expected& p) { return inSlab(p.position); }).size();
    EXPECT_NEAR(data->GetPoints().size(), 0.99 * held, 0.009 * held);
    EXPECT_THAT(data->GetPoints(), testing::Each(testing::Truly(inSlab)));
    EXPECT_THAT((std::vector{data->HasNormal(), data->HasColor(), data->HasIntensity()}), testing::Each(Has::All));
}

TEST_F(Options, SelectionPointsOfAMovedOctreeToolAreThoseTheToolSelects) {
    addTwoScans();
    const VqVector3d shift(10, 0, 0);
    VqOctreeStructureVec::Builder cells(VqVector3d(1.5, 1.5, 0) - shift, 3, 3);
    for (const VqVector3d& corner : {VqVector3d(2, 2, 0.5), VqVector3d(3.5, 3, 1), VqVector3d(2.5, 4, 2)})
        cells.addCell(corner - shift, 1);
    OctreeSelect octree(&host, 0);
    octree.setFilter(cells.build());
    ASSERT_TRUE(
        octree.updateSelectionVolumesByOffset(VqTransform::translation(shift) * octree.getWorldToGlobalTransform()));
    host.editing().getPointTempSelectionManager()->addSelectionNode(octree, OperationTree::OperationFlag::Union);

    const auto selects = [&](const VqVector3d& p) {
        return octree.checkPoint(p, nullptr, true) == FilterResult::Inside;
    };
    const double held = pointsWhere([&](const Expected& p) { return selects(p.position); }).size();
    ASSERT_GT(held, 100);
    const auto data = fetch(Description{.type = Description::Type::SelectionPoints, .engineState = &host});
    EXPECT_NEAR(data->GetPoints().size(), 0.99 * held, 0.009 * held);
    EXPECT_THAT(data->GetPoints(), testing::Each(testing::Truly(selects)));
}

TEST_F(Options, DescriptionsOfOneScanNeedThatScan) {
    addTwoScans();
    Description sample{.type = Description::Type::ScanSample, .engineState = &host, .scanIndex = 1};
    EXPECT_TRUE(
        holds(*fetch(sample), pointsWhere([&](const Expected& p) { return p.block->getTree() == scans[1]; }), 0));

    for (const auto type : {Description::Type::ScanSample, Description::Type::SegmentPoints}) {
        EXPECT_EQ(refusal(Description{.type = type}), VqCode::Failure);
        for (const int index : {-1, 2})
            EXPECT_EQ(refusal(Description{.type = type, .engineState = &host, .scanIndex = index}), VqCode::Failure);
    }
    sample.type = static_cast<Description::Type>(3);
    EXPECT_EQ(refusal(sample), VqCode::Failure);
}

TEST_F(Options, SegmentPointsAreThoseOfTheSegmentUnderThePoint) {
    addTwoScans();
    const Description segment{.type = Description::Type::SegmentPoints,
                              .engineState = &host,
                              .worldPoint = scans[0]->getTransform() * VqVector3d(1.75, 1.5, 0.5)};
    EXPECT_TRUE(fetch(segment)->GetPoints().empty()) << "nothing is loaded";

    host.loadEverything();
    const auto data = fetch(segment);
    EXPECT_THAT(data->GetSegmentInfo(), testing::AllOf(testing::SizeIs(testing::Gt(300)), testing::Each(3)));
    EXPECT_EQ(data->GetNormals().size(), data->GetPoints().size());

    removeFile(*scans[0]);
    EXPECT_EQ(refusal(segment), VqCode::FileNotAccessible);
}

} // namespace
} // namespace access_test
