/*
 * Covers the managers that keep regions and classes, and the analytics events written about edits.
 * The manager tests need no scans: they add, remove, isolate or reload entries and read the
 * answers back. The analytics tests install EventLog as the global receiver and compare the lines
 * it collected, so the log has to exist before the pass whose events are wanted.
 */
#include <tests/edit/edit_scene.h>
#include <vistrane/platform/services/analytics.h>
#include <vistrane/platform/services/region_config.h>
#include <vistrane/platform/text/numbers.h>
#include <vistrane/state/editing_records.h>

#include <chrono>
#include <map>
#include <string>

namespace edit_test {
namespace {

using testing::ElementsAre;

TEST(Regions, AValueIsOfferedAgainAndItsRegionReplaced) {
    Scene scene;
    PointRegionManager& regions = scene.regions();
    EXPECT_EQ(regions.firstAvailableLayerIndex(), 1);
    scene.addRegions(3);
    // Adding a region that is already there must not use up a value, so 4 is still next.
    regions.addLayer(&scene.region(3));
    EXPECT_EQ(regions.firstAvailableLayerIndex(), 4);

    regions.setCurrentSelectedLayer(&scene.region(2));
    EXPECT_TRUE(regions.removeLayer(&scene.region(2)));
    EXPECT_EQ(regions.getActiveLayerCt(), 2u);
    EXPECT_FALSE(regions.addSelectionNodeToLayer(2, {}, Flag::Union));
    EXPECT_FALSE(regions.addSelectionNodeToLayer(4, {}, Flag::Union));
    // Taken before the replacement: the copy must not learn the new id, and its selected region
    // has to match its own entry at index 1.
    const PointRegionManager copy = regions;

    auto* replacement = new alLayer;
    // The removal freed value 2, so it is offered before 4 and the replacement lands at index 1.
    replacement->setLayerIndex(regions.firstAvailableLayerIndex());
    regions.addLayer(replacement);
    EXPECT_EQ(regions.getNumUserRegions(), 3);
    EXPECT_EQ(regions.getLayerIndexById(replacement->getLayerId()), 1);
    EXPECT_EQ(regions.getCurrentSelectedLayer(), nullptr);
    EXPECT_EQ(copy.getCurrentSelectedLayer(), copy.getLayerAt(1));
    EXPECT_EQ(copy.getLayerIndexById(replacement->getLayerId()), -1);
    EXPECT_EQ(regions.getLayerAt(3), nullptr);
    EXPECT_EQ(regions.getLayerIdByIndex(-2), L"");
}

TEST(Regions, APointIsHiddenWithItsRegion) {
    Scene scene;
    scene.addRegions(2);
    scene.commit(*scene.leftOf(1), 2);
    // Committed later, so it wins where both reach: x = -2 belongs to region 1, 0 to region 2, and
    // 2 to none, which is value 0. The first isolation therefore hides just -2; 99 and -1 name no
    // region and change nothing.
    scene.commit(*scene.leftOf(-1), 1);
    const auto hidden = [&] {
        std::vector<bool> answers;
        for (const double x : {-2, 0, 2})
            answers.push_back(scene.regions().isPointHidden(nullptr, {x, 0, 1}));
        return answers;
    };
    const int unassignedAndSecond[] = {0, 2, 99, -1};
    scene.regions().isolateLayers(unassignedAndSecond, 4);
    EXPECT_THAT(hidden(), ElementsAre(true, false, false));
    scene.regions().isolateLayer(1);
    EXPECT_THAT(hidden(), ElementsAre(false, true, true));
}

TEST(Regions, DefaultColours) {
    // The indices -1 and 256 lie outside the range and give white. 90 gives the same green as 1,
    // so a colour does not identify a region.
    const std::map<int, VqVector3f> rows{
        {-1, {255, 255, 255}}, {1, {0, 255, 0}},    {11, {0, 170, 170}},    {12, {189, 0, 0}},
        {19, {79, 53, 53}},    {22, {189, 46, 0}},  {27, {104, 78, 69}},    {36, {104, 52, 0}},
        {45, {129, 118, 86}},  {59, {79, 79, 53}},  {63, {173, 189, 126}},  {90, {0, 255, 0}},
        {130, {0, 255, 255}},  {170, {0, 0, 255}},  {210, {255, 0, 255}},   {240, {255, 0, 63}},
        {249, {79, 53, 59}},   {250, {51, 51, 51}}, {254, {190, 190, 190}}, {256, {255, 255, 255}}};
    for (const auto& [index, color] : rows)
        EXPECT_EQ(PointRegionManager::getDefaultRegionColorForIndex(index), color) << index;
}

TEST(Classes, PresenceAndVisibility) {
    PointClassificationManager classes;
    EXPECT_EQ(classes.getColorAt(22), VqVector4f(245 / 255.0f, 245 / 255.0f, 0, 1));
    EXPECT_EQ(classes.getColorAt(300), classes.getDefaultLidarColors()[0]);

    ClassificationManagerNode record{{{.id = 5, .name = {}, .visible = false, .color = {}}, {}, {}}};
    // A repeated id and one out of range: after loading, 5 is listed once and stays hidden as its
    // first entry says, while 300 is dropped and yet counts as visible.
    record.classifications[1].id = 5;
    record.classifications[2].id = 300;
    classes.onLoad(&record);
    classes.addClassifications({9, 5, 256});
    EXPECT_THAT(classes.getClassifications(), ElementsAre(5, 9));
    EXPECT_FALSE(classes.isClassificationVisible(5));
    EXPECT_FALSE(classes.allClassificationsVisible());
    EXPECT_TRUE(classes.isClassificationVisible(300));
    EXPECT_THAT(classes.getRemovedClassifications({5, 2, 2, 7}, {7}), ElementsAre(2, 5));

    // The alpha of 0 is not kept, the colour reads back with 1. The reset clears classes and
    // visibility but leaves colours alone.
    classes.setColorAt({1, 0, 0, 0}, 9);
    classes.reset();
    EXPECT_FALSE(classes.hasClassification());
    EXPECT_TRUE(classes.allClassificationsVisible());
    EXPECT_EQ(classes.getColorAt(9), VqVector4f(1, 0, 0, 1));
}

class EventLog : public VqAnalyticsBase {
public:
    // The destructor clears the global receiver and does not restore an earlier one, so two logs
    // may not overlap.
    EventLog() { setAnalyticsInstance(this); }
    ~EventLog() override { setAnalyticsInstance(nullptr); }

    void recordEvent(const VqString& name, const VqString& category, const VqString&, const Properties& properties,
                     const Properties&) override {
        std::string& line = lines.emplace_back(name.utf8() + '/' + category.utf8());
        for (const auto& [key, value] : properties)
            line += ' ' + key.utf8() + '=' + value.utf8();
    }

    std::vector<std::string> lines;
};

TEST(Analytics, CountsTheTriangleVolumesOfToolsAndClipStacks) {
    Scene scene;
    scene.commit(*scene.tool(Kind::Lasso, {}, 1), DELETION_LAYER);
    scene.clips().addClipNode(scene.clipNode({scene.tool(Kind::Lasso, {}, 1).get(), scene.leftOf(0).get()}, true));
    scene.commit(*scene.tool(Kind::Rectangle, {}, 1), DELETION_LAYER);
    scene.commit(*scene.tool(Kind::Sphere, {}, 1), DELETION_LAYER);
    scene.addRegions(1);
    scene.commit(*scene.leftOf(0), 1);

    EventLog log;
    scene.editing().writeSelectionAnalyticsInfo();
    // The lasso has 3 triangle volumes and the rectangle 2; the sphere is left out of the tree
    // figures, so their mean is 5 / 2 = 2.5. The clip node was added after the first deletion, so
    // the three deletions count 0, 3 and 3 clip volumes, a mean of 2. The box in the region has no
    // triangles and gives 0.
    EXPECT_THAT(log.lines, ElementsAre("selectionStats/waypoint clipStackCount=3 delClipStackMaxVal=3 "
                                       "delClipStackMeanVal=2.000000 delClipStackMinVal=0 delTreeMaxVal=3 "
                                       "delTreeMeanVal=2.500000 delTreeMinVal=2 delTreePointCount=2 regionCount=1",
                                       "regionStats/waypoint regTreePointCount=0 regionIndex=0"));
}

TEST(Analytics, EachProjectPassReportsItsTimeWhileTheTimeLogIsOn) {
    Scene scene;
    scene.addTwoScans();
    scene.loadEverything();
    scene.commit(*scene.leftOf(4), 1);
    EventLog log;
    scene.apply();
    EXPECT_TRUE(log.lines.empty()) << "the time log is off";

    // Switches the time log off again even when an assertion below returns early, so that later
    // tests do not report times.
    struct TimeLog {
        TimeLog() { VqRegionConfig::setTimeLogEnabled(true); }
        ~TimeLog() { VqRegionConfig::setTimeLogEnabled(false); }
    } on;
    std::vector<double> bounds;
    for (int pass = 0; pass < 2; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        scene.apply();
        scene.editing().applySelectionEffect(&scene.scan(0), nullptr, nullptr, everything);
        // The span covers the project pass and the scan pass, so it is an upper bound for the time
        // that the project pass reports.
        bounds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ASSERT_EQ(log.lines.size(), bounds.size()) << "one report for each project pass, none for a scan pass";
    const std::string prefix = "applySelectionEffect/timing elapsedMilliseconds=";
    for (std::size_t pass = 0; pass < bounds.size(); ++pass) {
        ASSERT_TRUE(log.lines[pass].starts_with(prefix)) << log.lines[pass];
        const auto elapsed = parseNumber<double>(std::string_view(log.lines[pass]).substr(prefix.size()));
        ASSERT_TRUE(elapsed);
        EXPECT_GE(*elapsed, 0);
        EXPECT_LE(*elapsed, bounds[pass]);
    }
}

} // namespace
} // namespace edit_test
