/*
 * Checks what queries answer when their options cannot be used, and what the description options
 * select from the state of a host. Most tests put two scans in the fixture, hand an option to the
 * factory and compare the answer with an error code or with the points that a predicate picks from
 * the fixture's own list. Selection and segment queries also depend on state set beforehand,
 * namely the temporary selection and the loaded points. The last test gathers these kinds of query
 * and repeats them while allocations fail.
 */
#include <support/failing_allocation.h>
#include <support/file_bytes.h>
#include <tests/access/query_fixture.h>
#include <vistrane/edit/tools/octree_select.h>
#include <vistrane/edit/tools/plane_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/platform/threads/parallel.h>

#include <cmath>
#include <functional>
#include <new>
#include <optional>

namespace access_test {
namespace {

using Options = Queries;
using Description = DataFactoryDescriptionOption;

TEST_F(Options, AnOptionIsSetOnceAndOutlivesWhatItWasGiven) {
    addTwoScans();
    DataFactoryOption option;
    std::uint64_t count = 7;
    // A refused call does not use up the option's one setting: the option answers as unset
    // afterwards, and the next call succeeds. The 7 shows that a failed count leaves its result
    // alone.
    EXPECT_EQ(
        option.setOption(scans.data(), 2, DENSITY_POINT_PRECISION, {}, false, nullptr, nullptr, {}, 1, MEMORY_FIRST),
        VqCode::UnsupportedOption);
    EXPECT_EQ(refusal(option), VqCode::Failure);
    EXPECT_EQ(refusal(DataFactorySegmentOption()), VqCode::Failure);
    EXPECT_FALSE(Factory::getPointDataCount(option, count));
    EXPECT_FALSE(Factory::getApproximatePointDataCount(option, count));
    EXPECT_EQ(count, 7);

    const VqBox box({2, 2, 1}, 1.5);
    // The scan list, the calculator and both filters are temporaries that die at the end of this
    // statement, so the queries below work only if the option keeps what it needs of them. Spacing
    // 0 asks for the finest level, so nothing is thinned.
    ASSERT_EQ(option.setOption(std::vector(scans).data(), 2, DENSITY_VOXEL_LOD_CALC,
                               {.calculator = std::make_unique<DistLODCalculater>(0).get()}, false,
                               std::make_unique<VqBoxSpatialFilter>(box).get(),
                               std::make_unique<NormalFilter>([](double, double, double z) { return z > 0; }).get(),
                               requiring(9), noLimit, FROM_DISK),
              VqCode::Success);
    // A second setting is refused, and the query below shows that the first one stays in force.
    EXPECT_EQ(option.setOption(scans.data(), 1, DENSITY_POINT_PRECISION, {}, false, nullptr, nullptr, {}, 1, FROM_DISK),
              VqCode::Failure);
    const auto expected = pointsWhere([&](const Expected& p) { return box.contains(p.position) && p.normal.z > 0; });
    EXPECT_TRUE(holds(*fetch(option), expected, 9));
    EXPECT_EQ(countOf(option), expected.size());
}

TEST_F(Options, UnusableDetailOptionsAreRefused) {
    std::uint64_t count = 7;
    // One option names an unsupported source, the other a null scan. Both have to fail as a query
    // and as a count.
    for (const auto& [option, code] :
         {std::pair(DataFactoryDetailOption{.source = MEMORY_FIRST}, VqCode::UnsupportedOption),
          {{.scans = {nullptr}}, VqCode::Failure}}) {
        EXPECT_EQ(refusal(option), code);
        EXPECT_FALSE(Factory::getPointDataCount(option, count));
    }
    EXPECT_EQ(count, 7);

    // A density type outside the known ones gets the code -1 from the query, while its count is 0.
    const DataFactoryDetailOption unknown{.densityType = static_cast<PointDensityControlType>(4)};
    EXPECT_EQ(static_cast<int>(refusal(unknown)), -1);
    EXPECT_EQ(countOf(unknown), 0);
}

TEST_F(Options, TheLogHasItsFixedText) {
    const auto path = host.folder() / "option.log";
    const VqBoxSpatialFilter box(VqBox({0, 0, 0}, 1.0));
    // Both scan pointers are null, so the log has to get by with their number.
    const VoxelTreeRunTime* twoScans[2] = {};
    const auto logOf = [&](PointDensityControlType type, PointDensityController controller) {
        DataFactoryOption().setOption(twoScans, 2, type, controller, false, &box, nullptr, requiring(1 | 4 | 16),
                                      5000000, FROM_MEMORY_ONLY, true, path.wstring().c_str());
        return readFile(path);
    };
    // The spacing is written with six significant digits, so 0.012345678 becomes 0.0123457, while
    // the amount stays a plain whole number. The bits 1, 4 and 16 appear as normals, intensity and
    // primitive classification.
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
    // A calculator has no line for its value, so the maximum follows the type at once. For an
    // unknown type, the name and its line break are both left out.
    EXPECT_THAT(logOf(DENSITY_VOXEL_LOD_CALC, {.calculator = nullptr}), HasSubstr("LOD_CALC \nMaxim"));
    EXPECT_THAT(logOf(static_cast<PointDensityControlType>(9), {}), HasSubstr("ControlType: Maxim"));
}

TEST_F(Options, SelectionPointsComeFromTheLastToolOrNotAtAll) {
    addTwoScans();
    const Description selection{.type = Description::Type::SelectionPoints, .engineState = &host};
    PointTempSelectionManger& temporary = *host.editing().getPointTempSelectionManager();
    EXPECT_EQ(refusal(selection), VqCode::Failure);

    temporary.addSelectionNode(alSphereSelect(&host, 0, {{{2, 2, 1}, 1.0}}), OperationTree::OperationFlag::Union);
    // A sphere as the last tool is refused just as an empty selection is. Once a plane is added
    // after it, the query answers from the plane.
    EXPECT_EQ(refusal(selection), VqCode::Failure);

    // The three points span the plane z = 1, and 0.5 reaches to either side of it, so the slab
    // runs from 0.5 to 1.5.
    const VqVector3d level[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    temporary.addSelectionNode(alPlaneSelect(&host, 0, level, 0.5), OperationTree::OperationFlag::Union);
    const auto data = fetch(selection);
    const auto inSlab = [](const VqVector3d& position) { return std::abs(position.z - 1) < 0.5; };
    const double held = pointsWhere([&](const Expected& p) { return inSlab(p.position); }).size();
    // The selection is thinned slightly, to 99 % give or take 0.9 %. Of 1000 points held, 981 to
    // 999 may come, so delivering all of them fails the test.
    EXPECT_NEAR(data->GetPoints().size(), 0.99 * held, 0.009 * held);
    EXPECT_THAT(data->GetPoints(), testing::Each(testing::Truly(inSlab)));
    EXPECT_THAT((std::vector{data->HasNormal(), data->HasColor(), data->HasIntensity()}), testing::Each(Has::All));
}

TEST_F(Options, SelectionPointsOfAMovedOctreeToolAreThoseTheToolSelects) {
    addTwoScans();
    const VqVector3d shift(10, 0, 0);
    // The cells are built 10 m back along x, and the tool's move brings them to the corners named
    // here. A query that ignored the move would look 10 m beside the points.
    VqOctreeStructureVec::Builder cells(VqVector3d(1.5, 1.5, 0) - shift, 3, 3);
    for (const VqVector3d& corner : {VqVector3d(2, 2, 0.5), VqVector3d(3.5, 3, 1), VqVector3d(2.5, 4, 2)})
        cells.addCell(corner - shift, 1);
    OctreeSelect octree(&host, 0);
    octree.setFilter(cells.build());
    // The translation stands to the left of the transform the tool already has, so it is applied
    // after it.
    ASSERT_TRUE(
        octree.updateSelectionVolumesByOffset(VqTransform::translation(shift) * octree.getWorldToGlobalTransform()));
    host.editing().getPointTempSelectionManager()->addSelectionNode(octree, OperationTree::OperationFlag::Union);

    const auto selects = [&](const VqVector3d& p) {
        return octree.checkPoint(p, nullptr, true) == FilterResult::Inside;
    };
    const double held = pointsWhere([&](const Expected& p) { return selects(p.position); }).size();
    // Without enough points in the cells, the comparisons below would prove little.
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

    // With two scans the indices 0 and 1 exist, so -1 and 2 lie just outside on either side. A
    // description without an engine state is refused as well.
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
    // The point is given in the coordinates of the scan and carried into the world by its
    // transform, so it marks the same spot of the scan wherever that is placed.
    const Description segment{.type = Description::Type::SegmentPoints,
                              .engineState = &host,
                              .worldPoint = scans[0]->getTransform() * VqVector3d(1.75, 1.5, 0.5)};
    // With nothing loaded, no segment is found under the point. That is a successful query with an
    // empty result, not an error.
    EXPECT_TRUE(fetch(segment)->GetPoints().empty()) << "nothing is loaded";

    host.loadEverything();
    const auto data = fetch(segment);
    // The point lies on segment 3, so that number has to stand beside each delivered point.
    EXPECT_THAT(data->GetSegmentInfo(), testing::AllOf(testing::SizeIs(testing::Gt(300)), testing::Each(3)));
    EXPECT_EQ(data->GetNormals().size(), data->GetPoints().size());

    // All points are loaded by now, yet the query still needs the file and fails once it is gone.
    removeFile(*scans[0]);
    EXPECT_EQ(refusal(segment), VqCode::FileNotAccessible);
}

// Memory that runs out at any one allocation of a query or a count, or for good from one on: each kind of query answers
// `OutOfMemory`, leaving its result alone, or delivers what it delivers with memory to spare; a count answers false,
// leaving its count alone, or counts as it would.
TEST_F(Options, EveryQueryAndCountAnswersWhenMemoryRunsOut) {
    using Extent = FailingAllocation::Extent;
    const ParallelismLimit oneThread(1); // so that the allocations come in the same order each time
    addTwoScans();
    // The segment query needs loaded points and the selection query a tool. Both are set up here,
    // while memory is still plentiful.
    host.loadEverything();
    const VqVector3d level[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    host.editing().getPointTempSelectionManager()->addSelectionNode(alPlaneSelect(&host, 0, level, 0.5),
                                                                    OperationTree::OperationFlag::Union);
    DataFactoryOption option;
    ASSERT_EQ(option.setOption(scans.data(), 2, DENSITY_POINT_PERCENTAGE, {.percentage = 50}, true, nullptr, nullptr,
                               requiring(9), noLimit, FROM_DISK),
              VqCode::Success);
    DataFactorySegmentOption segmentOption;
    ASSERT_EQ(segmentOption.setOption(scans[0], DENSITY_POINT_PRECISION, {}, everyPoint[0].segment, true, nullptr,
                                      nullptr, {}, noLimit, FROM_DISK),
              VqCode::Success);
    auto detail = query(allBits);
    detail.sequential = true;
    auto fromMemory = query(8);
    fromMemory.source = FROM_MEMORY_ONLY;
    fromMemory.sequential = true;
    const Description selection{.type = Description::Type::SelectionPoints, .engineState = &host};
    const Description sample{.type = Description::Type::ScanSample, .engineState = &host, .scanIndex = 1};
    const Description segment{.type = Description::Type::SegmentPoints,
                              .engineState = &host,
                              .worldPoint = scans[0]->getTransform() * VqVector3d(1.75, 1.5, 0.5)};

    const auto fetching = [](const auto& query) {
        // The function refers to the option and does not copy it, so the options have to live as
        // long as the tables of functions.
        return std::function(
            [&query](VqIPointCloudData*& data) { return Factory::generatePointCloudData(data, query); });
    };
    const std::pair<const char*, std::function<VqCode(VqIPointCloudData*&)>> queries[] = {
        {"detail", fetching(detail)},       {"from memory", fetching(fromMemory)},
        {"option", fetching(option)},       {"segment option", fetching(segmentOption)},
        {"selection", fetching(selection)}, {"sample", fetching(sample)},
        {"segment", fetching(segment)}};
    const auto counting = [](const auto& query, bool approximate) {
        return std::function([&query, approximate](std::uint64_t& count) {
            // The approximate call is compiled for `DataFactoryOption` alone; for other options
            // the flag has no effect.
            if constexpr (std::is_same_v<std::decay_t<decltype(query)>, DataFactoryOption>)
                return approximate ? Factory::getApproximatePointDataCount(query, count)
                                   : Factory::getPointDataCount(query, count);
            else
                return Factory::getPointDataCount(query, count);
        });
    };
    const std::pair<const char*, std::function<bool(std::uint64_t&)>> counts[] = {
        {"count of detail", counting(detail, false)},
        {"count of option", counting(option, false)},
        {"approximate count", counting(option, true)}};

    for (const Extent extent : {Extent::Once, Extent::FromThenOn}) {
        for (const auto& [name, run] : queries) {
            VqIPointCloudData* made = nullptr;
            // A run without faults comes first. It shows that the query works and gives the size
            // that later successes have to match.
            ASSERT_EQ(run(made), VqCode::Success) << name;
            const Points reference(made);
            ASSERT_FALSE(reference->GetPoints().empty()) << name;
            long failing = 0;
            // `failing` is the index of the allocation that fails first. The loop ends after a run
            // in which none failed, when the index lies past the last allocation: a query with 5
            // allocations fails one in runs 0 to 4 and none in run 5.
            for (bool failed = true; failed; ++failing) {
                SCOPED_TRACE(testing::Message()
                             << name << (extent == Extent::Once ? ", allocation " : ", from ") << failing);
                int sentinel = 0;
                // The address of a local is neither null nor a real result, so a failing query
                // that clears or replaces the pointer is noticed. The pointer is compared and not
                // followed.
                auto* const before = reinterpret_cast<VqIPointCloudData*>(&sentinel);
                VqIPointCloudData* data = before;
                std::optional<VqCode> code;
                {
                    // The fault lives in this block alone, so the checks below can allocate.
                    // `hasFailed` has to be read before the block ends.
                    const FailingAllocation fault(failing, extent);
                    try {
                        code = run(data);
                    } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): reported below
                    }
                    failed = fault.hasFailed();
                }
                EXPECT_TRUE(code.has_value()) << "bad_alloc escaped";
                // Success is allowed even when an allocation failed, provided that as many points
                // arrive as in the reference run.
                if (code == VqCode::Success) {
                    const Points delivered(data);
                    EXPECT_EQ(delivered->GetPoints().size(), reference->GetPoints().size());
                } else if (code) {
                    EXPECT_EQ(*code, VqCode::OutOfMemory);
                    EXPECT_EQ(data, before);
                }
            }
            // `failing` also counts the last run, the one without a fault, so more than 3 means
            // that memory ran out in at least three runs.
            EXPECT_GT(failing, 3);
        }
        for (const auto& [name, run] : counts) {
            std::uint64_t reference = 0;
            ASSERT_TRUE(run(reference)) << name;
            long failing = 0;
            for (bool failed = true; failed; ++failing) {
                SCOPED_TRACE(testing::Message()
                             << name << (extent == Extent::Once ? ", allocation " : ", from ") << failing);
                std::uint64_t count = 7;
                std::optional<bool> counted;
                {
                    const FailingAllocation fault(failing, extent);
                    try {
                        counted = run(count);
                    } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): reported below
                    }
                    failed = fault.hasFailed();
                }
                EXPECT_TRUE(counted.has_value()) << "bad_alloc escaped";
                // A count that answers true has to match the reference. One that answers false, or
                // lets an exception out, has to leave the 7 in place.
                EXPECT_EQ(count, counted.value_or(false) ? reference : 7);
            }
            EXPECT_GT(failing, 2);
        }
    }
}

} // namespace
} // namespace access_test
