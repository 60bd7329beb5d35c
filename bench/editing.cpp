/*
 * Measures how fast selections are applied, grouped and committed, and how large the saved state
 * grows when commits meet hidden regions. Selections applied to points go through the temporary
 * selection manager and end up as flags on blocks or points; committed ones go into the operation
 * trees of regions. Several timings come with a check of the selected count or of the tree, so
 * that a fast wrong answer ends the run. The saved sizes are lengths of XML text, which do not
 * depend on the machine's speed, so one run of each is enough.
 */
#include <bench/comparison.h>
#include <support/host.h>
#include <support/random.h>
#include <support/saved_state.h>
#include <vistrane/edit/layer.h>
#include <vistrane/edit/region_algebra.h>
#include <vistrane/edit/region_manager.h>
#include <vistrane/edit/selection_manager.h>
#include <vistrane/edit/tools/multi_point_select.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/edit/tools/sphere_select.h>
#include <vistrane/platform/threads/parallel.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/voxel/raw_point_converter.h>
#include <vistrane/voxel/voxel_container.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

using namespace Calvenor::Vistrane::Engine;

constexpr std::size_t pointCount = 20'000'000;
constexpr double width = 160;

/// A lasso seen from above: a fan of triangles round `center`, whose outline has the given radius.
alLassoPointSelect roundLasso(support::Host& host, const VqVector3d& center, double radius) {
    constexpr int triangleCount = 24;
    const auto rim = [&](int i) {
        // The minus sign runs the rim clockwise seen from above, 15 degrees a step, which gives
        // the triangles the same turn as those in `square`. With radius 2, rim(6) lies at (0, -2)
        // from the center.
        const double angle = -2 * std::numbers::pi * i / triangleCount;
        return center + VqVector3d(std::cos(angle), std::sin(angle), 0) * radius;
    };
    const VqVector3d up(0, 0, width);
    std::vector<alTriangleSelectionVolume> volumes;
    for (int i = 0; i < triangleCount; ++i)
        volumes.push_back(alTriangleSelectionVolume::fromCorners({center + up, rim(i) + up, rim(i + 1) + up},
                                                                 {center - up, rim(i) - up, rim(i + 1) - up}));
    alLassoPointSelect lasso(&host);
    lasso.setVolumes(volumes);
    return lasso;
}

/// A ball that cuts every block it is asked about, or holds each whole, and counts the questions.
class ProbeTool : public alSphereSelect {
public:
    struct Counts {
        std::atomic<std::size_t> boxes = 0;
        std::atomic<std::size_t> points = 0;
    };

    ProbeTool(support::Host& host, FilterResult forBlocks, Counts* counts = nullptr)
        : alSphereSelect(&host, 0, {{{width / 2, width / 2, 0}, width / 2}}), m_forBlocks(forBlocks), m_counts(counts) {
    }

    // A copy takes the same counts pointer, so questions put to copies add up in one place. The
    // Counts must therefore outlive the tool and its copies.
    ProbeTool* copy() const override { return new ProbeTool(*this); }
    // The box is ignored: Intersects sends each block on to the test of its points, and Inside
    // lets a block be taken whole, whatever the ball really covers.
    FilterResult checkVoxelContainer(const VqBox&, const VoxelContainer*) const override {
        if (m_counts)
            ++m_counts->boxes;
        return m_forBlocks;
    }
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* block, bool skip) const override {
        if (m_counts)
            ++m_counts->points;
        return alSphereSelect::checkPoint(point, block, skip);
    }

private:
    FilterResult m_forBlocks;
    Counts* m_counts;
};

std::size_t countHeld(const alPointSelect& tool, const VoxelTreeRunTime& scan) {
    std::size_t count = 0;
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        const VqVector3d minimum = block->getSVOBound().getMin();
        for (const VoxelTerrestialPoint& point : block->points<VoxelTerrestialPoint>()) {
            // Points are stored relative to the minimum corner of their block; that corner takes
            // them to the scan's coordinates, and the transform on to those in which the tool
            // lies.
            const VqVector3d position = scan.getTransform() * RawPointConverter::rawPointToScanCoord(minimum, point);
            count += tool.checkPoint(position, block, false) == FilterResult::Inside;
        }
    }
    return count;
}

// A block with a valid flag of its own speaks for all its points, whose flags are then not looked
// at; otherwise each point's flag decides. Reading the point flags alone could miscount blocks
// that were selected whole.
std::size_t countSelected(const VoxelTreeRunTime& scan) {
    std::size_t count = 0;
    for (const VoxelContainer* block : scan.getVoxelContainerList())
        for (const VoxelTerrestialPoint& point : block->points<VoxelTerrestialPoint>())
            count += block->isInTempSelectionFlagValid() ? block->getIsInTempSelection() : point.getInTempSelection();
    return count;
}

/// A square of side 2 round (x, 0), seen from above and swept far up and down.
alRectanglePointSelect square(support::Host& host, double x) {
    const auto prism = [](const VqVector3d& a, const VqVector3d& b, const VqVector3d& c) {
        const VqVector3d up(0, 0, width);
        return alTriangleSelectionVolume::fromCorners({a + up, b + up, c + up}, {a - up, b - up, c - up});
    };
    const auto at = [&](double dx, double dy) { return VqVector3d(x + dx, dy, 0); };
    alRectanglePointSelect tool(&host);
    // The two triangles share the diagonal from (-1, -1) to (1, 1) and together fill the square.
    tool.setRectangleVolumes({prism(at(-1, -1), at(-1, 1), at(1, 1)), prism(at(-1, -1), at(1, 1), at(1, -1))});
    return tool;
}

/// A locked region of `leaves` squares joined by unions, each join going on by its right child, as a saved state may
/// hold it. Only the deepest square overlaps `overlapping`; the others lie apart from it.
void addLockedRightDeepRegion(support::Host& host, int value, int leaves, const alPointSelect& overlapping,
                              const alPointSelect& apart) {
    // Built from the bottom up: the overlapping square comes first, and each join puts the chain
    // so far on its right. Three leaves give apart + (apart + overlapping), so the depth grows
    // with the number of leaves.
    OperationTreeNode* top = new OperationTreeNode(overlapping);
    for (int leaf = 1; leaf < leaves; ++leaf) {
        auto* join = new OperationTreeNode(OperationTreeNode::OperationFlag::Union);
        join->setLeftChild(new OperationTreeNode(apart));
        join->setRightChild(top);
        top = join;
    }
    OperationTree chain;
    // Two nodes added the usual way give the tree a root with a right child, whose place the deep
    // chain then takes. The detached child is deleted when the function returns.
    chain.addNode(apart, OperationTreeNode::OperationFlag::Union);
    chain.addNode(apart, OperationTreeNode::OperationFlag::Union);
    const std::unique_ptr<OperationTreeNode> replaced(chain.getRootNode()->getRightChild());
    chain.getRootNode()->setRightChild(top);

    auto* region = new alLayer;
    region->setLayerIndex(value);
    region->mergeSelectionNode(chain, OperationTreeNode::OperationFlag::Union);
    region->setLayerLocked(true);
    host.editing().getPointRegionManager()->addLayer(region);
}

} // namespace

// Both sides commit the same square to the same target and differ only in the locked region listed
// beside it. The larger has 8 times the squares, so time in proportion to size gives a ratio near
// 8 and meets the target of 12, while quadratic growth would come near 64.
VISTRANE_BENCHMARK(CommitBesideALockedRegion) {
    constexpr int large = 16'000, small = 2'000, target = 3;
    support::Host host;
    const alRectanglePointSelect selection = square(host, 0), apart = square(host, 10);
    addLockedRightDeepRegion(host, 1, large, selection, apart);
    addLockedRightDeepRegion(host, 2, small, selection, apart);
    auto* targetRegion = new alLayer;
    targetRegion->setLayerIndex(target);
    host.editing().getPointRegionManager()->addLayer(targetRegion);

    alRectanglePointSelect tool = selection;
    const auto commitBeside = [&](int locked) {
        const std::vector<int> layers{locked, target};
        // The commit is undone within the same call, so that each timed run starts from the same
        // target tree. The check has to come in between.
        host.editing().addSelectionNode(&tool, OperationTreeNode::OperationFlag::Union, target, &layers);
        bench::require(targetRegion->getOperationTree()->getTools().size() == 2,
                       "the commit spares the locked region's deepest square alone");
        host.editing().removeSelectionNode(&tool, target, &layers);
    };
    const auto [engine, baseline] = bench::timeBoth([&] { commitBeside(1); }, [&] { commitBeside(2); });
    bench::expectCostAtMost("commit beside a locked right-deep region of 16,000 squares / of 2,000", engine, baseline,
                            12.0);
}

VISTRANE_BENCHMARK(Editing) {
    support::Host host;
    VoxelTreeRunTime& scan = host.addScan(pointCount, support::landscape(width));
    host.loadEverything();
    alPointSelectionManager& editing = host.editing();
    const auto select = [&](alPointSelect&& tool) {
        tool.addTree(&scan);
        editing.getPointTempSelectionManager()->clear();
        editing.getPointTempSelectionManager()->addSelectionNode(tool, OperationTreeNode::OperationFlag::Union);
    };
    const auto apply = [&] {
        // Flags from the run or tool before must go first, or they could count towards this one.
        // The clearing is timed with the rest.
        editing.clearTempFlags(host.project());
        editing.applySelectionEffect(host.project(), nullptr, nullptr, {.applyTempSelection = true});
    };

    // A circle of radius 160 * sqrt(0.1 / pi), about 28.5, covers a tenth of a 160 by 160 square.
    // The 24-sided outline holds about 1.1 % less, so the check below asks for more than an
    // eleventh.
    select(roundLasso(host, {width * 0.45, width * 0.55, 0}, width * std::sqrt(0.1 / std::numbers::pi)));
    // The tool passed to `select` was a temporary and is gone, so the baseline asks the one in the
    // manager's list.
    const alPointSelect& lasso = *editing.getPointTempSelectionManager()->getSelectionList().front();
    std::size_t held = 0;
    const auto [engine, loop] = bench::timeBoth(
        apply, [&] { held = countHeld(lasso, scan); }, 2);
    bench::require(held == countSelected(scan) && held > pointCount / 11, "the lasso selects its tenth of the points");
    bench::expectSpeedAtLeast("lasso over a tenth of 20 million points / ask about every point", engine, loop, 10.0);

    select(ProbeTool(host, FilterResult::Intersects));
    const auto applyOn = [&](std::size_t threads) {
        // Has to be a named object: a temporary would be destroyed before `apply` runs.
        const ParallelismLimit limit(threads);
        apply();
    };
    const auto [eight, one] = bench::timeBoth([&] { applyOn(8); }, [&] { applyOn(1); });
    bench::expectSpeedAtLeast("select point by point in every block: eight cores / one", eight, one, 4.0);

    ProbeTool::Counts counts;
    select(ProbeTool(host, FilterResult::Inside, &counts));
    apply();
    bench::require(counts.points == 0, "no point of a wholly covered block is tested");
    // Here the figures are counts, not seconds: the target of 1 allows one box test per block.
    bench::expectCostAtMost("box tests / wholly covered blocks", static_cast<double>(counts.boxes),
                            scan.getAmountOfVoxelContainers(), 1.0, "tests");
}

VISTRANE_BENCHMARK(GroupTool) {
    constexpr std::size_t askedPoints = 2'000'000;
    support::Host host;
    host.addScan(1000, support::landscape(width)); // which sets the limit box that the tools take
    // The lassos have radius 40 round x = 64 and x = 96 and so overlap; the ball of radius 20 at x
    // = 80 lies across that overlap, where the answers of all three tools have to be combined.
    alLassoPointSelect west = roundLasso(host, {width * 0.4, width / 2, 0}, width / 4);
    alLassoPointSelect east = roundLasso(host, {width * 0.6, width / 2, 0}, width / 4);
    alSphereSelect hole(&host, 1, {{{width / 2, width / 2, 0}, width / 8}});
    const std::vector<alPointSelect*> tools{&west, &hole, &east};
    const MultiPointSelect group(&host, 0, tools);

    support::Random random;
    std::vector<VqVector3d> points(askedPoints);
    for (VqVector3d& point : points)
        point = random.pointIn(host.project().getBoundingBox());
    std::size_t byGroup = 0, byTools = 0;
    const auto [engine, loop] = bench::timeBoth(
        [&] {
            // Starts again in each run, so that the total after five runs is that of a single
            // pass.
            byGroup = 0;
            for (const VqVector3d& point : points)
                byGroup += group.checkPoint(point, nullptr, false) == FilterResult::Inside;
        },
        [&] {
            byTools = 0;
            const auto adds = [](const alPointSelect* tool) { return tool->isSelectionTye(alPointSelect::adding); };
            for (const VqVector3d& point : points) {
                const auto test = [&](const alPointSelect* tool) { return tool->checkPoint(point, nullptr, false); };
                byTools += addedAndTakenAway(tools, adds, test) == FilterResult::Inside;
            }
        });
    bench::require(byGroup == byTools && byGroup > askedPoints / 10, "the group selects what its tools select");
    bench::expectCostAtMost("a group of three tools / its tools asked in a loop, for each point", engine, loop, 1.15);
}

namespace {

/// Saved size after spheres committed at twelve places in turn to four regions, with one region hidden or shown before
/// each commit when `toggling`, and region 1 merged into region 3 after every eighth commit when `merging`.
double savedSizeAfterCommitsAmongRegions(int commits, bool toggling, bool merging) {
    constexpr int regionCount = 4, placeCount = 12;
    support::Host host;
    VoxelTreeRunTime& scan = host.addScan(1000, support::landscape(width));
    alPointSelectionManager& editing = host.editing();
    PointRegionManager& regions = *editing.getPointRegionManager();
    for (int value = 1; value <= regionCount; ++value) {
        auto* region = new alLayer;
        region->setLayerIndex(value);
        regions.addLayer(region);
    }
    for (int commit = 0; commit < commits; ++commit) {
        if (toggling) {
            // Each round of four commits toggles each region once, in an order that shifts from
            // round to round: 1, 4, 3, 2 and then 2, 1, 4, 3.
            alLayer& region = *regions.getLayerByValue(1 + (commit * 3 + commit / regionCount) % regionCount);
            region.setLayerVisible(!region.getLayerVisible());
        }
        // Places lie on a circle of radius 20, about 10.4 from one to the next, and a sphere has
        // radius 11.4, so neighbours overlap although they go to different regions. Since 12 is a
        // multiple of 4, a place goes to the same region each time round.
        const double angle = 2 * std::numbers::pi * (commit % placeCount) / placeCount;
        const VqVector3d place(width / 2 + width / 8 * std::cos(angle), width / 2 + width / 8 * std::sin(angle), 0);
        alSphereSelect sphere(&host, 0, {{place, width / 14}});
        sphere.addTree(&scan);
        editing.addSelectionNode(&sphere, OperationTreeNode::OperationFlag::Union, 1 + commit % regionCount, nullptr);
        if (merging && (commit + 1) % 8 == 0)
            bench::require(
                regions.getLayerByValue(3)->mergeSelectionNode(*regions.getLayerByValue(1)->getOperationTree(),
                                                               OperationTreeNode::OperationFlag::Union),
                "region 1 merges into region 3");
    }
    CvqpPointCloudSegmentList element;
    editing.onSave(&element);
    return static_cast<double>(support::toXml(element).size());
}

} // namespace

// Forty commits toggle each region ten times, so all end as visible as they began, and the sizes
// differ only through what the commits left behind.
VISTRANE_BENCHMARK(CommitsAmongHiddenRegions) {
    const double hiding = savedSizeAfterCommitsAmongRegions(40, true, false);
    const double plain = savedSizeAfterCommitsAmongRegions(40, false, false);
    bench::expectCostAtMost("saved after 40 commits with a region hidden or shown before each / with none hidden",
                            hiding, plain, 3.0, "bytes");
}

// Both sides merge eight times, the last time after the final commit, so only the toggling sets
// them apart.
VISTRANE_BENCHMARK(RegionMergedIntoAnotherAmongHiddenRegions) {
    const double hiding = savedSizeAfterCommitsAmongRegions(64, true, true);
    const double plain = savedSizeAfterCommitsAmongRegions(64, false, true);
    bench::expectCostAtMost(
        "saved after 64 commits merging region 1 into region 3 every eighth, with a region hidden or "
        "shown before each / with none hidden",
        hiding, plain, 2.0, "bytes");
}

VISTRANE_BENCHMARK(StrokesSweptBackOverAHiddenRegion) {
    constexpr int strokes = 80;
    const auto savedSizeAfterSweep = [](bool hidden) {
        support::Host host;
        VoxelTreeRunTime& scan = host.addScan(1000, support::landscape(width));
        alPointSelectionManager& editing = host.editing();
        for (int value = 1; value <= 2; ++value) {
            auto* region = new alLayer;
            region->setLayerIndex(value);
            editing.getPointRegionManager()->addLayer(region);
        }
        const double side = width / strokes;
        // A lasso of two triangles over the strip from x0 to x1, seen from above.
        const auto commitStrip = [&](double x0, double x1, int value) {
            const VqVector3d up(0, 0, width);
            const VqVector3d a(x0, 0, 0), b(x0, width, 0), c(x1, width, 0), d(x1, 0, 0);
            alLassoPointSelect lasso(&host);
            lasso.setVolumes(
                {alTriangleSelectionVolume::fromCorners({a + up, b + up, c + up}, {a - up, b - up, c - up}),
                 alTriangleSelectionVolume::fromCorners({a + up, c + up, d + up}, {a - up, c - up, d - up})});
            lasso.addTree(&scan);
            editing.addSelectionNode(&lasso, OperationTreeNode::OperationFlag::Union, value, nullptr);
        };
        // Strips 1.6 wide with gaps of 0.4 between them: stroke 0 covers 0.2 to 1.8, stroke 1
        // covers 2.2 to 3.8.
        for (int stroke = 0; stroke < strokes; ++stroke)
            commitStrip((stroke + 0.1) * side, (stroke + 0.9) * side, 1);
        // Set between the sweeps, so that only the second one meets region 1 hidden.
        editing.getPointRegionManager()->getLayerByValue(1)->setLayerVisible(!hidden);
        // The way back uses strips 4.8 wide in steps of 2, so each overlaps the one before and
        // reaches into three strips of region 1: stroke 1 covers 0.6 to 5.4. The end strokes are
        // left out, since stroke 0 would begin at -1.4 and stroke 79 end at 161.4, beyond the
        // width of 160.
        for (int stroke = strokes - 2; stroke >= 1; --stroke)
            commitStrip((stroke - 0.7) * side, (stroke + 1.7) * side, 2);
        CvqpPointCloudSegmentList element;
        editing.onSave(&element);
        return static_cast<double>(support::toXml(element).size());
    };
    const double hidden = savedSizeAfterSweep(true), shown = savedSizeAfterSweep(false);
    bench::expectCostAtMost("saved after 80 lasso strokes swept back over a hidden region / over a shown one", hidden,
                            shown, 2.0, "bytes");
}
