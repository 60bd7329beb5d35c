/*
 * Checks how many points a query delivers once a density setting thins them, and which ones. The
 * fixture tests add synthetic scans, build an option and compare the fetched size and the separate
 * count with figures worked out from the layout of the points. `prefixLengths` ties amount and
 * choice together: it shows that a block gave its leading points and tells how many. Some tests
 * drive the amount handles directly, and the last ones put level calculators and estimators to
 * blocks made in memory.
 */
#include <support/file_bytes.h>
#include <tests/access/query_fixture.h>
#include <vistrane/access/amount_estimators.h>
#include <vistrane/access/query/density_handles.h>
#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/filter/sphere_spatial_filter.h>
#include <vistrane/platform/filters/box_filter.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>

namespace access_test {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Answers the same level whatever it is asked about, so a test can name levels that a block lacks.
// The object made by `clone` is the caller's to delete.
struct FixedLevel : ILODCalculator {
    explicit FixedLevel(int level) : level(level) {}
    int calcLOD(const VqVector3d&, const VqVector3d&, const VqTransform&) const override { return level; }
    ILODCalculator* clone() const override { return new FixedLevel(*this); }
    int level;
};

/// A block of that width whose levels have these cumulative counts.
std::unique_ptr<VoxelContainer> blockOf(double width, const std::vector<std::uint32_t>& counts) {
    // The last cumulative count is also the number of points: {750, 1250} makes a block of 1250
    // points, 500 of them first seen at level 1. An empty list makes a block without levels or
    // points.
    OctreeLeafSaveData record;
    record.svoBounds = VqBox({0, 0, 0}, {width, width, width});
    record.levelCount = static_cast<int>(counts.size());
    std::ranges::copy(counts, record.innerNodes.begin());
    record.pointCount = counts.empty() ? 0 : counts.back();
    return std::make_unique<VoxelContainer>(nullptr, 0, record, BlockOffsets());
}

class Thinning : public Queries {
protected:
    /// A level square of 64 x 64 points, 32 mm apart, that fills four blocks of 1.024 m: level L has 4^L points of
    /// each.
    void addSheet(const ScanOptions& options = {.blockSize = 1.024}) {
        add(gridPoints({0.016, 0.016, 0.001}, {64, 64, 1}, 0.032), options);
    }

    DataFactoryDetailOption thinned(PointDensityControlType type, PointDensityController controller,
                                    std::uint64_t maxAmount = noLimit) const {
        auto option = query(8);
        option.densityType = type;
        option.controller = controller;
        option.maxPointAmount = maxAmount;
        return option;
    }

    /// How many points each block gave, after checking that they are the first of its `candidates`, with their colours.
    static std::map<const VoxelContainer*, int> prefixLengths(const VqIPointCloudData& data,
                                                              const std::vector<Expected>& candidates) {
        std::map<const VoxelContainer*, int> lengths;
        std::vector<Expected> taken;
        // Remembering one block is enough because the candidates come in the order of delivery,
        // block by block.
        const VoxelContainer* ended = nullptr;
        for (const Expected& point : candidates) {
            if (point.block == ended || taken.size() == data.GetPoints().size())
                continue;
            // With candidates a1 a2 a3 b1 and delivered points a1 b1, a2 does not match b1 and
            // ends block a, a3 is skipped and b1 matches, so both lengths are 1.
            if (point.position.distanceTo(data.GetPoints()[taken.size()]) < 1e-6) {
                taken.push_back(point);
                ++lengths[point.block];
            } else {
                ended = point.block;
            }
        }
        // A delivered point that breaks the prefix rule is not matched above, so `taken` stays too
        // short and this check fails. A block that gave nothing has no entry in the map.
        EXPECT_TRUE(holds(data, taken, data.GetColors().empty() ? 0 : 8));
        return lengths;
    }

    static std::size_t sizeOf(const DataFactoryDetailOption& option) { return fetch(option)->GetPoints().size(); }
};

TEST_F(Thinning, GivesPrefixesNearTheTargetThatGrowWithIt) {
    addTwoScans();
    const SphereSpatialFilter ball({2.5, 2.5, 1}, 2.6);
    const PointCloudSpatialFilter filter(ball);
    for (const bool filtered : {false, true}) {
        const auto candidates = pointsWhere(
            [&](const Expected& p) { return !filtered || ball.checkPoint(p.position) == FilterResult::Inside; });
        std::size_t previous = 0;
        for (const double percentage : {25.0, 50.0, 75.0, 99.0}) {
            const auto target = static_cast<std::uint64_t>(candidates.size() * percentage / 100);
            std::size_t delivered = 0;
            // The first and last option name the target themselves. The three between ask for
            // everything, by 150 %, spacing 0 and no limit, and leave the cut to the maximum
            // amount.
            for (auto option : {thinned(DENSITY_POINT_PERCENTAGE, {.percentage = percentage}),
                                thinned(DENSITY_POINT_PERCENTAGE, {.percentage = 150}, target),
                                thinned(DENSITY_POINT_PRECISION, {.spacing = 0}, target),
                                thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = noLimit}, target),
                                thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = target})}) {
                option.spatialFilter = filtered ? &filter : nullptr;
                const auto data = fetch(option);
                prefixLengths(*data, candidates);
                delivered = data->GetPoints().size();
                EXPECT_NEAR(delivered, target, 0.03 * candidates.size()) << percentage << "% by " << option.densityType;
                EXPECT_NEAR(countOf(option), target, 2);
            }
            EXPECT_GT(delivered, previous);
            previous = delivered;
        }
    }
}

TEST_F(Thinning, AShareOfNothingGivesNothing) {
    addSheet();
    add(randomPoints(3, VqBox({0, 0, 0}, {1, 1, 1})), {});
    for (const double percentage : {0.0, -5.0, notANumber})
        EXPECT_EQ(sizeOf(thinned(DENSITY_POINT_PERCENTAGE, {.percentage = percentage})), 0);
    EXPECT_EQ(sizeOf(thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = 0})), 0);
    // The two scans have 4096 + 3 points. A share of 100 / 4099 is about 25 of a block of 1024,
    // and 4 x 25 = 100, but 0.07 of the three points, which rounds to none.
    EXPECT_EQ(sizeOf(thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = 100})), 100) << "none of the small scan";
    EXPECT_EQ(sizeOf(thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = 1})), 4) << "level 0 of each block";
}

TEST_F(Thinning, BlocksOfDifferentSizesEndUpEquallyDense) {
    // The first grid fills one block of 1.024 m with 1024 points. The second puts 4096 points in
    // the next 1.024 m, over the limit, so that cell is split into four blocks of 0.512 m with
    // 1024 points each.
    auto points = gridPoints({0.016, 0.016, 0.001}, {32, 32, 1}, 0.032);
    std::ranges::copy(gridPoints({1.032, 0.008, 0.001}, {64, 64, 1}, 0.016), std::back_inserter(points));
    add(points, {.blockSize = 1.024, .maxBlockPoints = 1024});
    const auto lengths = prefixLengths(*fetch(thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = 256})), everyPoint);
    ASSERT_EQ(lengths.size(), 5);
    // Equal density means shares by area, although the blocks hold equally many points. A small
    // block has a quarter of the big one's area: 128 + 4 x 32 = 256.
    for (const auto& [block, length] : lengths)
        EXPECT_EQ(length, block->getSVOBound().getSize().x > 1 ? 128 : 32);
}

TEST_F(Thinning, SpacingInterpolatesBetweenLevelsInWorldUnits) {
    // The scale makes a block 2.048 m wide in the world, so a spacing taken in the scan's own
    // units would give a quarter of the expected points.
    addSheet({.blockSize = 1.024, .scale = {2, 2, 2}});
    for (const double spacing : {0.13, 0.2, 0.3, 1.0}) {
        const auto option = thinned(DENSITY_POINT_PRECISION, {.spacing = spacing});
        // For spacing 0.2, 2.048 / 0.2 = 10.24 and its square is 104.86, rounded to 105 a block
        // and 420 in all. That lies between level 3 with 64 points and level 4 with 256.
        EXPECT_EQ(sizeOf(option), 4 * std::lround(std::pow(2.048 / spacing, 2))) << spacing;
        EXPECT_EQ(countOf(option), sizeOf(option));
    }
    EXPECT_EQ(sizeOf(thinned(DENSITY_POINT_PRECISION, {.spacing = 100})), 4);
    // Spacings without a usable quotient ask for everything. 1e-320 is positive, but 2.048 divided
    // by it exceeds the range of a double.
    for (const double spacing : {0.0, -1.0, notANumber, 1e-320})
        EXPECT_EQ(sizeOf(thinned(DENSITY_POINT_PRECISION, {.spacing = spacing})), 4096) << spacing;
}

TEST_F(Thinning, ACalculatorChoosesLevelsAndTheMaximumScalesOnlyTheDelivery) {
    addSheet();
    // Levels are clamped to those a block has: -3 gives 1 point a block, 3 gives 64 and 1000 gives
    // all 1024.
    for (const auto& [level, amount] : {std::pair(-3, 4), {3, 256}, {1000, 4096}}) {
        const FixedLevel calculator(level);
        EXPECT_EQ(sizeOf(thinned(DENSITY_VOXEL_LOD_CALC, {.calculator = &calculator})), amount);
    }
    const FixedLevel fourth(4);
    // Level 4 chooses 4 x 256 = 1024 points. The maximum scales the delivery to 25 a block, while
    // the count goes on reporting 1024.
    const auto limited = thinned(DENSITY_VOXEL_LOD_CALC, {.calculator = &fourth}, 100);
    for (const auto& [block, length] : prefixLengths(*fetch(limited), everyPoint))
        EXPECT_EQ(length, 25);
    EXPECT_EQ(countOf(limited), 1024);
    // Even a maximum of 0 leaves the level 0 point of each block, unlike an amount of 0, which
    // gives nothing.
    EXPECT_EQ(sizeOf(thinned(DENSITY_VOXEL_LOD_CALC, {.calculator = &fourth}, 0)), 4);
}

TEST_F(Thinning, TheDefaultOptionAimsAtAThousandthOfTheDiagonal) {
    auto points = gridPoints({0.016, 0.016, 0.001}, {32, 32, 1}, 0.032);
    // The far point stretches the diagonal to about 200 m, so the spacing aimed at is about 0.2 m.
    // Halving 1.024 m twice leaves 0.256, still too wide, and three times 0.128, so the dense
    // block is taken to level 3 with 64 points. The lone point adds 1.
    points.push_back({.position = {200, 0.5, 0.001}});
    add(points, {.blockSize = 1.024});
    EXPECT_EQ(sizeOf(DefaultFactoryOption::defaultDetailFatoryOption(scans[0])), 64 + 1);
}

TEST_F(Thinning, AnIntersectingBlockCutBelowItsTestedLevelsKeepsItsTestedPoints) {
    // The big block is tested to level 0 only, but the cut at real level 0 lies at its level 1.
    auto points = gridPoints({0.016, 0.016, 0.001}, {32, 32, 1}, 0.032);
    std::ranges::copy(gridPoints({1.032, 0.008, 0.001}, {64, 64, 1}, 0.016), std::back_inserter(points));
    add(points, {.blockSize = 1.024, .maxBlockPoints = 1024});
    const NormalFilter anyNormal([](double, double, double) { return true; });
    auto option = thinned(DENSITY_POINT_PRECISION, {.spacing = 10}, 3);
    option.attributeFilter = &anyNormal;
    // Each block keeps its level 0 point, so five are delivered although the maximum is 3.
    EXPECT_EQ(prefixLengths(*fetch(option), everyPoint).size(), 5);
    EXPECT_EQ(sizeOf(option), 5);
}

TEST_F(Thinning, BlocksWithoutLevelsOrWidthAreHarmless) {
    const auto built = buildScan(host.folder() / "odd.scan", gridPoints({0.016, 0.016, 0.001}, {64, 64, 1}, 0.032),
                                 {.blockSize = 1.024});
    // Both patches have to be in the file before the scan is added. The first block loses its
    // levels, and the second gets a box of size 0.
    patchFile(built.path, built.blocks[0].recordOffset + offsetof(OctreeLeafSaveData, levelCount), std::int32_t{0});
    patchFile(built.path, built.blocks[1].recordOffset, VqBox(built.blocks[1].cell.getMin(), 0.0));
    scans.push_back(&host.addScan(std::filesystem::path(built.path)));
    const NormalFilter anyNormal([](double, double, double) { return true; });
    for (const IAttributeFilter* filter : {static_cast<const NormalFilter*>(nullptr), &anyNormal}) {
        auto option = thinned(DENSITY_POINT_AMOUNT_LIMITATION, {.amount = noLimit});
        option.attributeFilter = filter;
        // The points of one block drop out and three blocks are delivered whole. An amount of 300
        // is still met exactly.
        EXPECT_EQ(sizeOf(option), 3 * 1024);
        option.controller.amount = 300;
        EXPECT_EQ(sizeOf(option), 300);
    }
}

TEST_F(Thinning, TheRoughHandleStopsOneLevelPastItsBudgetAndThenThins) {
    addSheet();
    const PointCloudLoadOperator loader;
    // The box ends at x = 1.536, in the middle of the blocks with odd indices, so 512 of their
    // 1024 points pass.
    const PointCloudSpatialFilter half{VqBoxSpatialFilter(VqBox({-1, -1, -1}, {1.536, 5, 5}))};
    GenericRoughAmountLimitationDataHandle handle(scans, nullptr, 90, &half, nullptr, {}, FROM_DISK, nullptr, loader);
    EnginePointCloudData data;
    ASSERT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, true), VqCode::Success);
    // Shares follow what passes the filter: 90 points spread over 2 x 1024 + 2 x 512 make 30 and
    // 15 a block.
    for (const auto& [block, length] :
         prefixLengths(data, pointsWhere([](const Expected& p) { return p.position.x < 1.536; })))
        EXPECT_EQ(length, block->getIndex() % 2 == 0 ? 30 : 15);
    EXPECT_EQ(data.GetPoints().size(), 90);
    EXPECT_EQ(handle.calcLOD(everyPoint[0].block), 4) << "levels 0 to 3 have at most 90 points a block";
}

TEST_F(Thinning, AnApproximateCountExtrapolatesFromLevelEight) {
    add(gridPoints({0.002, 0.5, 0.5}, {1024, 1, 1}, 0.004), {});
    const VoxelContainer& block = *scans[0]->getVoxelContainerAt(0);
    ASSERT_EQ(block.getCumulativeCount(8), 256);
    // The box ends halfway between the points at 0.166 and 0.170, so rounding cannot move one
    // across its side, and 42 points lie inside.
    const VqBoxSpatialFilter start(VqBox({0, 0, 0}, {0.168, 1, 1}));
    const auto coarse = pointsWhere([](const Expected& p) { return p.record < 256 && p.position.x < 0.168; });

    DataFactoryOption option;
    option.setOption(scans.data(), 1, DENSITY_POINT_PERCENTAGE, {.percentage = 100}, false, &start, nullptr, {},
                     noLimit, FROM_DISK);
    std::uint64_t count = 0;
    ASSERT_TRUE(Factory::getApproximatePointDataCount(option, count));
    // Level 8 holds 256 of the 1024 points, so a tested point inside stands for 4. The exact count
    // is 42, which no multiple of 4 can equal.
    EXPECT_EQ(count, 4 * coarse.size());
    EXPECT_EQ(countOf(option), 42);

    const PointCloudSpatialFilter filter(start);
    auto detail = query();
    detail.spatialFilter = &filter;
    detail.approximate = true;
    EXPECT_EQ(sizeOf(detail), 42);

    // Too few positions are kept for the estimate, so they are decoded again.
    const PointCloudLoadOperator loader;
    GenericAmountLimitationDataHandle handle(scans, nullptr, noLimit, &filter, nullptr, requiring(8), FROM_DISK,
                                             nullptr, loader);
    handle.setApproximateMode(true);
    EnginePointCloudData data;
    ASSERT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, false), VqCode::Success);
    EXPECT_TRUE(holds(data, coarse, 8)) << "only tested points are delivered";
}

TEST_F(Thinning, MorePointsThanABufferCanCountAreRefused) {
    struct FourHugeBlocks : GenericAmountLimitationDataHandle {
        using GenericAmountLimitationDataHandle::GenericAmountLimitationDataHandle;
        // Replaces the search through the scans with four invented blocks of 2^30 points, whose
        // total of 2^32 is one more than 32 bits can hold. `blocks` owns the containers, so the
        // raw pointers handed on stay valid while the handle lives.
        VqCode detectSurvivingVoxelContainersAndComputeLODLevel() override {
            resetBlockLists(1);
            for (int i = 0; i < 4; ++i)
                addSurvivingBlock(0, blocks.emplace_back(blockOf(1, {1 << 30})).get(), false, 0);
            return VqCode::Success;
        }
        std::vector<std::unique_ptr<VoxelContainer>> blocks;
    };
    addSheet();
    const PointCloudLoadOperator loader;
    FourHugeBlocks handle(scans, nullptr, noLimit, nullptr, nullptr, {}, FROM_DISK, nullptr, loader);
    EXPECT_EQ(handle.implementGetPointCount(false), std::uint64_t{1} << 32);
    EnginePointCloudData data;
    EXPECT_EQ(PointCloudDataFetchHelper::fetchPoints(handle, data, false), VqCode::OutOfMemory);
}

TEST(LevelCalculators, SpacingCountsTheHalvingsOfTheScaledEdge) {
    const auto level = [](double spacing, double scale) {
        const VqTransform scaling(VqRotationMatrix::scaling({scale, scale, scale}));
        // The box is 1 wide in x and 9 in y and z, and the expected levels follow from the x edge.
        // 1 / 0.01 = 100 needs 7 halvings, as 2^6 = 64 falls short and 2^7 = 128 suffices. Scaled
        // by 2 it is 200 and needs 8.
        return DistLODCalculater(spacing).calcLOD({5, 0, 0}, {6, 9, 9}, scaling);
    };
    EXPECT_EQ(level(0.01, 1), 7);
    EXPECT_EQ(level(0.01, 2), 8);
    EXPECT_EQ(level(1, 1), 0);
    EXPECT_EQ(level(0.25, 1), 2);
    EXPECT_EQ(level(0, 1), finestLevel);
}

TEST(LevelCalculators, RoughAmountCountsTheLevelsWithinTheBudget) {
    const auto levels = [](std::uint64_t amount, const VoxelContainer* block, int count) {
        const std::vector blocks(count, block);
        // The original calculator is gone after this statement, so the answer comes from the clone
        // alone. `blocks` outlives both.
        const OwnedFilter<ILODCalculator> copy(RoughAmoutLODCalculater(amount, blocks.data(), count).clone());
        return copy->calcLOD({}, {}, {});
    };
    const auto block = blockOf(1, {750, 1250, 1 << 30});
    // The budget is meant per block: four times 750 is 3000 and fits in 4 x 1000, four times 1250
    // is 5000 and does not, so one level counts.
    EXPECT_EQ(levels(1000, block.get(), 4), 1);
    EXPECT_EQ(levels(700, block.get(), 4), 0);
    EXPECT_EQ(levels(2000, block.get(), 4), 2) << "the sum of the last level needs 33 bits";
    // Four times this budget no longer fits in 64 bits, yet all three levels have to count as
    // within it.
    EXPECT_EQ(levels(std::uint64_t{1} << 63, block.get(), 4), 3);
    EXPECT_EQ(levels(1000, nullptr, 0), 10'000);
}

TEST(AmountEstimators, AnswerFromTheBlocksTables) {
    const auto block = blockOf(8, {1, 100, 400, 500, 500, 900});
    EXPECT_EQ(AllPointIteratorAmountEstimator().getDesiredLOD(*block), 6);
    EXPECT_EQ(AllPointIteratorAmountEstimator().getAmount(*block), 900);

    // For spacing 3, 8 / 3 = 2.67 and its square is 7.11. That is 0.26 of the way from 4 at level
    // 1 to 16 at level 2, so the amount is 100 + 0.26 x 300 = 178. Spacing 1 falls exactly on
    // level 3 with its 500 points, and the level given is the next one, 4. Zero, negative and NaN
    // spacings take the last level.
    const struct {
        double spacing;
        int level, amount;
    } cases[] = {{9, 0, 1},       {8, 1, 1},   {3, 2, 178},  {1, 4, 500},
                 {0.001, 5, 900}, {0, 5, 900}, {-1, 5, 900}, {notANumber, 5, 900}};
    for (const auto& [spacing, level, amount] : cases) {
        DensityIteratorAmountEstimator estimator(spacing);
        EXPECT_EQ(estimator.getDesiredLOD(*block), level) << spacing;
        EXPECT_EQ(estimator.getAmount(*block), amount) << spacing;
    }
    EXPECT_EQ(DensityIteratorAmountEstimator(1).getAmount(*blockOf(8, {})), 0);
}

} // namespace
} // namespace access_test
