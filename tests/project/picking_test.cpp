/*
 * Checks the queries that find points through a pixel window, through a box or nearest to a
 * position. pick runs the pixel query and bruteForce works out the same answer by projecting every
 * known point; both give hits in the same order, so they can be compared pair by pair. Other tests
 * use a few points at known places, where the right pixel or level follows by hand. A scene needs
 * its scans and camera before a frame is run or points are loaded, as the queries work on the
 * blocks listed in host.visible().
 */
#include <tests/project/fixtures.h>
#include <vistrane/platform/filters/select_filter.h>
#include <vistrane/platform/math/normals.h>
#include <vistrane/project/point_lookup.h>

#include <climits>
#include <map>

namespace {

using Hit = IntersectionPixelInformation;
using Hits = std::vector<Hit>;
using Level = PointCloudProject::POINTCLOUD_SELECTION_LEVEL;

struct Window {
    int x, y, width, height;
};

const Window wholeScreen{0, 0, 200, 150};

// Runs the query twice, with a list and with null. The result has to be true exactly when hits
// were stored, and must not depend on whether a list is given.
Hits pick(Host& host, const Window& window, bool nearest) {
    Hits hits;
    const auto run = [&](Hits* out) {
        return host.project().getIntersection(host.view(), window.x, window.y, window.width, window.height,
                                              host.visible(), out, nearest);
    };
    const bool found = run(&hits);
    EXPECT_EQ(found, !hits.empty());
    EXPECT_EQ(run(nullptr), found);
    return hits;
}

// The reference for pick. Without nearest the hits stay in the order of host.points; with it one
// hit remains per pixel, sorted by row and then by column because the map's key starts with y. The
// pairwise comparison relies on both orders.
Hits bruteForce(MovedScans& host, const Window& window, bool nearest) {
    Hits hits;
    std::map<std::pair<int, int>, Hit> byPixel;
    for (const KnownPoint& point : host.points) {
        const auto screen = host.onScreen(point.position);
        if (!screen)
            continue;
        // A point belongs to the pixel nearest to it, so 109.75 falls in 110. Cutting off the
        // fraction would put it in 109.
        const int x = static_cast<int>(std::lround(screen->x)), y = static_cast<int>(std::lround(screen->y));
        if (x < window.x || x >= window.x + window.width || y < window.y || y >= window.y + window.height)
            continue;
        const auto& [red, green, blue] = point.source.color;
        hits.emplace_back().set(
            x, y, true, screen->z, point.scan, point.block, point.index, point.position,
            (point.rotation * VqVector3d(NormalUtils::normalForIndex(point.source.normal))).normalized(),
            {red, green, blue, point.source.intensity});
        // The strict comparison keeps the earlier point when depths are equal. A new entry holds a
        // default Hit, whose depth must exceed any real one for the first point to replace it.
        if (Hit& kept = byPixel[{y, x}]; screen->z < kept.m_depth)
            kept = hits.back();
    }
    if (nearest) {
        hits.clear();
        for (const auto& [pixel, hit] : byPixel)
            hits.push_back(hit);
    }
    return hits;
}

// Pixel, indices and colour must match exactly. Depth, position and normal may differ by less than
// 1e-9, which leaves room for rounding.
MATCHER(IsSameHit, "") {
    const auto& [a, b] = arg;
    const auto exact = [](const Hit& h) {
        return std::tie(h.m_x, h.m_y, h.m_hit, h.m_scanIndex, h.m_containerIndex, h.m_pointIndex, h.m_color);
    };
    return exact(a) == exact(b) && std::abs(a.m_depth - b.m_depth) < 1e-9 &&
           a.m_position.distanceTo(b.m_position) < 1e-9 && a.m_normal.distanceTo(b.m_normal) < 1e-9;
}

TEST(PixelPick, FindsWhatProjectingEveryPointFinds) {
    MovedScans host;
    Random random;
    std::size_t found = 0;
    for (int round = 0; round < 12; ++round) {
        host.camera().setOrtho(round % 6 == 5);
        host.lookAround(random, round % 2 * 15); // Every other time from inside a block.
        host.showEveryPoint();
        const Window window =
            round < 2 ? wholeScreen : Window{random.integer(-20, 110), random.integer(-20, 80), 70, 60};
        for (const bool nearest : {true, false}) {
            const Hits hits = pick(host, window, nearest);
            ASSERT_THAT(hits, Pointwise(IsSameHit(), bruteForce(host, window, nearest))) << round;
            found += hits.size();
        }
    }
    // Guards against a run in which both sides agree because they find next to nothing.
    EXPECT_GT(found, 5000u);
}

TEST(PixelPick, FindsAPointInItsOwnPixelEvenAtTheEdgeOfItsBlock) {
    Host host;
    host.addScan(gridPoints({4.095, 0, 0}, {1, 1, 1}, 1));
    host.camera().setOrtho(true);
    host.lookAt({3.12, -10, 0}, {3.12, 0, 0}); // Ten pixels a metre: the block ends at 109.76.
    host.camera().setDistance(10);
    host.updateView();
    host.runFrame();
    // The point is at 100 + (4.095 - 3.12) * 10 = 109.75, which rounds to pixel 110, beyond the
    // block's own end at 109.76. Discarding blocks by their exact screen bounds would lose it;
    // they need a margin of half a pixel.
    EXPECT_THAT(pick(host, {110, 75, 1, 1}, true), SizeIs(1));
    EXPECT_THAT(pick(host, {109, 75, 1, 1}, true), IsEmpty());
}

TEST(PixelPick, GivesUnitNormalsTurnedWithAScaledScan) {
    for (const bool lidar : {false, true}) {
        Host host;
        std::vector<ScanPoint> points = gridPoints({}, {2, 2, 2}, 1);
        for (ScanPoint& point : points)
            point.normal = static_cast<std::uint16_t>(NormalUtils::indexForNormal(VqVector3d(1, 0, 0)));
        host.addScan(points, {.lidar = lidar, .rotation = {0, 0, 90}, .scale = {2, 2, 2}});
        host.lookAtEverything();
        host.setDetail(1e-4f);
        host.runFrame();

        // A 16-bit index can't hold every direction exactly, so the expectation starts from the
        // decoded normal. The scale of 2 must not show in its length.
        const VqVector3d stored(NormalUtils::normalForIndex(points[0].normal));
        const VqVector3d turned(-stored.y, stored.x, stored.z); // A quarter turn about z.
        const Hits hits = pick(host, wholeScreen, false);
        ASSERT_THAT(hits, SizeIs(8));
        for (const Hit& hit : hits)
            EXPECT_THAT(hit.m_normal, IsNear(turned, 1e-6)) << lidar;
    }
}

TEST(PixelPickThreads, KeepTheFirstOfEquallyNearPointsInALargeBlock) {
    Host host;
    // The box has no thickness along y, the viewing direction, so all points are equally deep and
    // each pixel with several points is a tie.
    const VoxelTreeRunTime& scan = host.addScan(randomPoints(50'000, VqBox({0, 1, 0}, {4, 1, 4})));
    host.camera().setOrtho(true);
    host.lookAt({2, -100, 2}, {2, 0, 2});
    host.setDetail(1e-4f);
    host.runFrame();
    ASSERT_EQ(scan.getAmountOfVoxelContainers(), 1);

    std::map<std::pair<int, int>, Hit> first;
    // Keeps the first hit of least depth for each pixel of the full pick, which is what the
    // nearest pick has to return however it works through a large block.
    for (const Hit& hit : pick(host, wholeScreen, false)) {
        if (Hit& kept = first[{hit.m_x, hit.m_y}]; hit.m_depth < kept.m_depth)
            kept = hit;
    }
    const Hits nearest = pick(host, wholeScreen, true);
    ASSERT_THAT(nearest, SizeIs(first.size()));
    for (const Hit& hit : nearest)
        EXPECT_EQ(hit.m_pointIndex, first.at({hit.m_x, hit.m_y}).m_pointIndex);

    const Hit last = pick(host, wholeScreen, false).back();
    VqVector3d closest;
    ASSERT_TRUE(host.project().findClosestPoint(host.view(), host.visible(), {}, last.m_position, &closest));
    EXPECT_EQ(closest, last.m_position);
}

/// One block of either kind with a point at each corner of the unit cube, all in view.
struct OneBlockPick : TestWithParam<bool> {
    OneBlockPick() {
        host.lookAtEverything();
        host.setDetail(1e-4f);
        host.runFrame();
    }

    // Asks for points that are shown, where touches also counts hidden ones as long as they aren't
    // deleted. The tests set the two side by side to tell these rules apart.
    bool selects(const VqBox& box, Level level, int view = 0) {
        return project.getIntersectionWithSelection(VqSelectFilter(VqBoxSpatialFilter(box)), level, host.visible(),
                                                    view);
    }
    bool touches(const VqBox& box, Level level, int view = 0) {
        return project.getIntersection(VqBoxSpatialFilter(box), level, host.visible(), view);
    }

    // Declared first because project and block are initialised from it, in this order.
    Host host;
    PointCloudProject& project = *host.getPointCloudProject();
    VoxelContainer& block = *host.addScan(gridPoints({}, {2, 2, 2}, 1), {.lidar = GetParam()}).getVoxelContainerAt(0);
    const VqBox aroundAPoint{{1, 1, 1}, 0.1};
};

INSTANTIATE_TEST_SUITE_P(BothKinds, OneBlockPick, Bool());

TEST_P(OneBlockPick, SkipsThePointsThatAreNotShown) {
    // This makes region 1, whose points aren't shown, and the next call region 2, whose points
    // are.
    addRegion(host, false);
    addRegion(host, true);
    // Resets the flags before each change, so cases don't build on one another. shown is for the
    // pixel pick and the selection, exists for touches, and shownWhenLight for the selection in
    // light weight mode, which overlooks hidden regions but still leaves out deleted, filtered and
    // clipped points.
    const auto expect = [&](auto change, bool shown, bool exists, bool shownWhenLight) {
        changePoints(block, [&](auto& point) {
            point.setFiltered(false);
            point.setClipped(false);
            point.setLayerInfo(0);
            change(point);
        });
        EXPECT_EQ(pick(host, wholeScreen, false).size(), shown ? 8u : 0u);
        EXPECT_EQ(selects(aroundAPoint, Level::Point), shown);
        EXPECT_EQ(touches(aroundAPoint, Level::Point), exists);
        // The flags don't matter to this search: it finds a point in every case below, even when
        // all are deleted.
        EXPECT_TRUE(project.findClosestPoint(host.view(), host.visible(), {}, nullptr));
        project.setLightWeight(true);
        EXPECT_EQ(selects(aroundAPoint, Level::Point), shownWhenLight);
        project.setLightWeight(false);
    };
    expect([](auto& point) { point.setLayerInfo(2); }, true, true, true);
    expect([](auto& point) { point.setLayerInfo(1); }, false, true, true);
    expect([](auto& point) { point.setLayerInfo(deletedRegion); }, false, false, false);
    expect([](auto& point) { point.setFiltered(true); }, false, true, false);
    expect([](auto& point) { point.setClipped(true); }, false, true, false);

    changePoints(block, [](auto& point) { point.setClipped(false); });
    // The block's region covers its points, whose own is 0 by now. When it is hidden, even a
    // selection at block level with a huge box finds nothing.
    block.setRegionIndex(1);
    EXPECT_THAT(pick(host, wholeScreen, true), IsEmpty());
    EXPECT_FALSE(selects(VqBox({}, 100.0), Level::Block));
    block.setRegionIndex(deletedRegion);
    EXPECT_FALSE(touches(aroundAPoint, Level::Block));
}

TEST_P(OneBlockPick, SeesDeliveredOrAvailablePointsAndNeverMoreThanAreLoaded) {
    // A change to the record takes effect without another frame. Delivered points limit the pixel
    // pick and the selection, while available points limit touches and the closest point.
    LodRecord& record = host.visible()[0].m_lodRecords[0];
    record.m_deliveredPoints = 3;
    EXPECT_THAT(pick(host, wholeScreen, false), SizeIs(3));
    record.m_deliveredPoints = 0;
    EXPECT_THAT(pick(host, wholeScreen, false), IsEmpty());
    EXPECT_FALSE(selects(aroundAPoint, Level::Block));
    EXPECT_TRUE(touches(aroundAPoint, Level::Point));

    record.m_deliveredPoints = 1000;
    record.m_availablePoints = 0;
    EXPECT_THAT(pick(host, wholeScreen, false), SizeIs(8));
    EXPECT_FALSE(touches(aroundAPoint, Level::Block));
    EXPECT_FALSE(project.findClosestPoint(host.view(), host.visible(), {}, nullptr));
}

TEST_P(OneBlockPick, AnswersFalseForBadArgumentsAndAppendsOtherwise) {
    // An empty width, a negative height, and a start whose sum with the size overflows int.
    for (const Window& window : {Window{0, 0, 0, 150}, {0, 0, 200, -1}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}})
        EXPECT_THAT(pick(host, window, true), IsEmpty());
    EXPECT_THAT(pick(host, {-5, -5, INT_MAX, INT_MAX}, true), SizeIs(8));
    EXPECT_FALSE(selects(aroundAPoint, Level::Point, 1) || selects(aroundAPoint, Level::Point, -1));
    EXPECT_FALSE(touches(aroundAPoint, Level::Point, 1) || touches(aroundAPoint, Level::Point, -1));

    // A copy isn't the view that the project knows, even with the same camera. The FixedView is
    // registered but can't serve a query that needs a camera.
    const alCameraView unregistered = host.view();
    FixedView withoutCamera(5);
    project.addView(withoutCamera);
    for (const alView* view : std::initializer_list<const alView*>{&unregistered, &withoutCamera}) {
        EXPECT_FALSE(project.getIntersection(*view, 0, 0, 200, 150, host.visible(), nullptr, true));
        EXPECT_FALSE(project.findClosestPoint(*view, host.visible(), {}, nullptr));
    }

    // Two entries are there beforehand and 8 are added: the list is extended, not cleared.
    Hits hits(2);
    EXPECT_TRUE(project.getIntersection(host.view(), 0, 0, 200, 150, host.visible(), &hits, true));
    EXPECT_THAT(hits, SizeIs(10));

    // Copied first, as the next line replaces the list that holds them. The new entries name a
    // scan or block that doesn't exist, or the real block without records.
    const std::vector<LodRecord> records = host.visible()[0].m_lodRecords;
    host.visible() = {{1, 0, records}, {0, 1, records}, {-1, -1, records}, {0, 0, {}}};
    EXPECT_THAT(pick(host, wholeScreen, true), IsEmpty());
    EXPECT_FALSE(selects(aroundAPoint, Level::Point) || touches(aroundAPoint, Level::Point));
    EXPECT_FALSE(project.findClosestPoint(host.view(), host.visible(), {}, nullptr));
}

TEST(VolumePick, StopsAtTheLevelThatIsAskedFor) {
    HostWithFixedView host;
    PointCloudProject& project = host.project();
    host.addScan(gridPoints({}, {2, 2, 2}, 10));
    host.addScan(gridPoints({}, {2, 2, 2}, 10), {.translation = {100, 0, 0}});
    host.loadEverything();
    host.cull();
    // One mark per level, from coarse to fine. A finer level can be touched only where the coarser
    // ones are, so each answer is a run of x followed by dashes.
    const auto levelsTouched = [&](const VqBox& box) {
        std::string levels;
        for (const Level level : {Level::Project, Level::Scan, Level::Block, Level::Point})
            levels += project.getIntersection(VqBoxSpatialFilter(box), level, host.visible(), 0) ? 'x' : '-';
        return levels;
    };
    EXPECT_EQ(levelsTouched(VqBox({500, 0, 0}, 1.0)), "----");
    // x = 50 is inside the project's bounds but between the scans, 106 is within the second scan
    // but between its blocks, and 102 is in a block but away from its point at 100.
    EXPECT_EQ(levelsTouched(VqBox({50, 5, 5}, 1.0)), "x---");
    EXPECT_EQ(levelsTouched(VqBox({106, 6, 6}, 1.0)), "xx--");
    EXPECT_EQ(levelsTouched(VqBox({102, 2, 2}, 1.0)), "xxx-");
    EXPECT_EQ(levelsTouched(VqBox({100, 0, 0}, 1.0)), "xxxx");

    // The filter narrows every level: the point at 100 lies outside it while its block doesn't,
    // and the block at 110 and the whole first scan drop out. With the second filter far away
    // nothing meets both, not even the project.
    project.addSpatialFilter(boxFilter(VqBox({102, 2, 2}, 1.0)));
    EXPECT_EQ(levelsTouched(VqBox({100, 0, 0}, 1.0)), "xxx-");
    EXPECT_EQ(levelsTouched(VqBox({110, 10, 10}, 1.0)), "xx--");
    EXPECT_EQ(levelsTouched(VqBox({0, 0, 0}, 1.0)), "x---");
    project.addSpatialFilter(boxFilter(VqBox({500, 0, 0}, 1.0)));
    EXPECT_EQ(levelsTouched(VqBox({}, 1000.0)), "----");
}

TEST(VolumePick, TouchesPointsExactlyWhereThereAreAny) {
    MovedScans host(Graphics::Without, 1000);
    host.lookAtEverything();
    host.showEveryPoint();
    Random random;
    int touched = 0;
    for (int round = 0; round < 60; ++round) {
        const VqBox box(random.pointIn(host.project().getBoundingBox()), 0.6);
        const bool expected =
            std::ranges::any_of(host.points, [&](auto& point) { return box.contains(point.position); });
        const VqBoxSpatialFilter filter(box);
        EXPECT_EQ(host.project().getIntersection(filter, Level::Point, host.visible(), 0), expected);
        EXPECT_EQ(host.project().getIntersectionWithSelection(VqSelectFilter(filter), Level::Point, host.visible(), 0),
                  expected);
        touched += expected;
    }
    // Both answers have to occur; boxes that hit every time or not at all would prove little.
    EXPECT_THAT(touched, AllOf(Gt(5), Lt(55)));
}

TEST(ClosestPoint, IsTheBestOfAllPointsInTheViewAndWithinTheFilters) {
    MovedScans host(Graphics::Without, 1000);
    Random random;
    VqBox kept({}, 1000.0);
    // Reads kept by reference: in round 10 it shrinks to the box that is added as a filter, and
    // the expected answer shrinks with it. Ties keep the first point.
    const auto bestBy = [&](const std::function<double(const VqVector3d&)>& score) {
        std::optional<VqVector3d> best;
        for (const KnownPoint& point : host.points) {
            if (host.onScreen(point.position) && kept.contains(point.position) &&
                (!best || score(point.position) < score(*best)))
                best = point.position;
        }
        return best;
    };
    for (int round = 0; round < 20; ++round) {
        if (round == 10)
            host.project().addSpatialFilter(boxFilter(kept = VqBox(host.project().getBoundingBox().getCenter(), 4.0)));
        host.lookAround(random, round % 2 * 15);
        host.showEveryPoint();

        const VqVector3d target = random.pointIn(host.project().getBoundingBox());
        const auto nearTarget = bestBy([&](const VqVector3d& p) { return p.distanceTo(target); });
        const auto nearAxis = bestBy([&](const VqVector3d& p) {
            const VqVector3d seen = host.view().getModelviewMatrix() * p;
            // Depth counts a hundredfold: a point on the axis at z = -10 scores 10000, while one
            // at z = -9 and x = 2 scores 8100 + 4 and wins.
            return 100 * seen.z * seen.z + seen.x * seen.x + seen.y * seen.y;
        });
        VqVector3d found;
        ASSERT_EQ(host.project().findClosestPoint(host.view(), host.visible(), {}, target, &found),
                  nearTarget.has_value());
        // Without an expected point, value_or compares found with itself; the check above has
        // already covered that case.
        EXPECT_THAT(found, IsNear(nearTarget.value_or(found), 1e-9)) << round;
        ASSERT_EQ(host.project().findClosestPoint(host.view(), host.visible(), {}, &found), nearAxis.has_value());
        EXPECT_THAT(found, IsNear(nearAxis.value_or(found), 1e-9)) << round;
    }
}

TEST(ClosestPoint, LiesBelowTheGroundPlaneTooWhenThereIsNoFarPlane) {
    Host host;
    host.addScan(gridPoints({0, 0, -50}, {1, 1, 1}, 1));
    VqProjection endless;
    endless.setPerspective(30, 1, 1, 2);
    // These two entries remove the far plane that setPerspective put at 2. The point at z = -50
    // then gets a clip depth of 50 - 2 = 48 over w = 50, or 0.96, within the limit of 1.
    endless(2, 2) = -1;
    endless(2, 3) = -2;
    host.view() = alCameraView({}, endless, 100, 100, 0.001f);
    ASSERT_TRUE(host.view().getFrustum().isInfiniteFarPlane());
    host.runFrame();
    VqVector3d found;
    ASSERT_TRUE(host.project().findClosestPoint(host.view(), host.visible(), {}, &found));
    EXPECT_THAT(found, IsNear(VqVector3d(0, 0, -50), 1e-9));
}

TEST(PointBelonger, NamesTheLoadedPointAtAPosition) {
    MovedScans host(Graphics::Without, 200);
    PointBelongerDectecter::PointBelonger owner;
    // The position is exact, yet nothing is found before loading: the lookup sees loaded points
    // only.
    EXPECT_EQ(PointBelongerDectecter::detectThePointBlonger(host.points[0].position, &host, owner), pointNotFound);
    host.loadEverything();
    for (const KnownPoint& point : host.points) {
        ASSERT_EQ(PointBelongerDectecter::detectThePointBlonger(point.position, &host, owner), pointFound);
        ASSERT_THAT(owner, FieldsAre(point.scan, host.project().getScanAt(point.scan),
                                     host.project().findContainer(point.scan, point.block), point.index));
    }
}

TEST(PointBelonger, ReportsTheNearestPointEvenWhenItIsTooFar) {
    Host host;
    VoxelTreeRunTime& scan = host.addScan(gridPoints({}, {2, 2, 2}, 1));
    host.loadEverything();
    PointBelongerDectecter::PointBelonger owner;
    // The distance limit lies between 0.035 and 0.04. owner is filled in even for pointNotFound,
    // so callers must go by the return value. The null scan is skipped but keeps its place, which
    // gives index 1.
    EXPECT_EQ(PointBelongerDectecter::detectThePointBelongerInScans({0.04, 0, 0}, {nullptr, &scan}, owner),
              pointNotFound);
    EXPECT_EQ(owner.m_scanIndex, 1);
    EXPECT_EQ(PointBelongerDectecter::detectThePointBelongerInScans({0.035, 0, 0}, {&scan}, owner), pointFound);
}

} // namespace
