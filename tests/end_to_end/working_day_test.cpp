// A user's day with a terrestrial and a LiDAR scan, from opening them to erasing points from their files.
// What must happen to each point is worked out here from the outlines on the screen, without the engine's tools.

#include <support/host.h>
#include <support/matchers.h>
#include <support/outline.h>
#include <support/saved_state.h>
#include <support/scan_reader.h>
#include <vistrane/access/data_factory.h>
#include <vistrane/edit/clip_node.h>
#include <vistrane/edit/tools/screen_select.h>
#include <vistrane/filter/geometry_volume_factory.h>
#include <vistrane/platform/math/triangulation.h>
#include <vistrane/scene/face.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/state/camera_elements.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/limit_box_elements.h>
#include <vistrane/state/scan_elements.h>
#include <vistrane/voxel/raw_point_converter.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace support;

// Both numbers are in the pixels that the outlines below use, and pixelOf scales to them. Changing
// either moves the points under the outlines and so changes their fates.
constexpr int screenWidth = 200;
constexpr int screenHeight = 150;
// Names the layer in three places: addRegion creates it, commit targets it, and expectShownPoints
// looks for it on points inside the region outline.
constexpr int regionValue = 1;

// Scan subtracts this from a scan's translation before it turns anything, so the large coordinates
// cancel: the hall's translation is reduced to (3, 2, 0.5).
const VqVector3d geoReference(500'000, 4'000'000, 300);
const VqTransform toGlobalFromWorld(VqRotationMatrix(VqVector3d(0, 0, 25)), {3, -2, 1});

// In pixels from the top left.
// The deletion cuts into the region, and reaches over the edge of what the clip leaves. No edge passes a point within
// the tolerance of the selection volumes.
const Outline regionOutline{{48, 53}, {101, 41}, {108, 96}, {83, 71}, {55, 103}};
// What lies inside is kept, and everything outside it is clipped. The region outline lies wholly
// within it, so no point is both in the region and clipped.
const Outline unclippedOutline{{11, 9}, {137, 13}, {126, 141}, {14, 138}};
const Outline deletionOutline{{91, 47}, {171, 58}, {163, 117}, {112, 92}, {77, 111}};

/// A point that a scan was built from, and what the day does to it.
struct Fate {
    // The point as written to the file, in the scan's own frame. expectFiles compares copies of it
    // with what the file holds later.
    ScanPoint stored;
    VqVector3d position; ///< In the global frame.
    bool inRegion = false;
    bool clipped = false;
    // Excludes clipped points, since foresee lets the clip win over the deletion.
    bool deleted = false;
};

struct Scan {
    // Writes the scan file at once, so the folder of `file` must already exist. The session's
    // frames must be built from the same two constants as toGlobal, or the positions here would
    // not match the loaded ones.
    Scan(std::filesystem::path file, const std::vector<ScanPoint>& points, const ScanOptions& options)
        : path(std::move(file)), toGlobal(toGlobalFromWorld * VqTransform(VqRotationMatrix(options.rotation),
                                                                          options.translation - geoReference)) {
        buildScan(path, points, options);
        for (const ScanPoint& point : points)
            fates.push_back({point, toGlobal * point.position});
    }

    /// Tells a point from all others of the scan: its stored millimetres, and then `values`.
    std::vector<long> describe(const VqVector3d& position, std::vector<long> values) const {
        // Going back to the stored frame and rounding to whole millimetres absorbs the error of
        // the transforms: 0.5004 becomes 500.4 and then 500, the same as for an exact 0.5.
        const VqVector3d millimetres = toGlobal.getInverse() * position * 1000;
        values.insert(values.begin(),
                      {std::lround(millimetres.x), std::lround(millimetres.y), std::lround(millimetres.z)});
        return values;
    }

    std::filesystem::path path;
    VqTransform toGlobal;
    std::vector<Fate> fates;
};

using Descriptions = std::vector<std::vector<long>>;

// Compares as multisets: order is ignored but repeats count. A point that is shown twice and
// expected once stays in `odd` and fails the check.
testing::AssertionResult areSamePoints(Descriptions actual, Descriptions expected) {
    std::ranges::sort(actual);
    std::ranges::sort(expected);
    Descriptions odd;
    // Needs both ranges sorted, which is why the arguments are taken by value and sorted here.
    std::ranges::set_symmetric_difference(actual, expected, std::back_inserter(odd));
    if (odd.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.size() << " points for " << expected.size()
                                       << " expected; on one side only: " << testing::PrintToString(odd);
}

// Plain text, with no tie to the engine that wrote it, so it outlives the morning's session and is
// all that the afternoon starts from. The scans stand in project order, which restore repeats.
struct SavedState {
    std::vector<std::string> scans;
    std::string camera;
    std::string limitBox;
    std::string editing;
};

// `Element` is named by the caller, while the object's type is deduced. The object fills a fresh
// element, which is then turned into text.
template <class Element>
std::string xmlOf(auto& object) {
    Element element;
    object.onSave(&element);
    return toXml(element);
}

/// One engine, and the host's side of each thing that a user can do.
class Session : public Host {
public:
    Session() : Host(Graphics::Offscreen, screenWidth, screenHeight) { setFrames(geoReference, toGlobalFromWorld); }

    // Builds a selection tool from an outline in pixels. The scans must already be in the project,
    // and the camera must stand where foresee saw it, since the same pixels cover other points
    // from another view.
    std::unique_ptr<alLassoPointSelect> lasso(const Outline& outline) {
        Outline corners;
        EXPECT_TRUE(VqMeshUtilities::getTesselationPoints(outline, corners));
        // Three corners in a row make one triangle: of nine corners, number 7 becomes vertex 1 of
        // triangle 2.
        std::vector<alRenderTriangle> triangles(corners.size() / 3);
        for (std::size_t index = 0; index < corners.size(); ++index)
            triangles[index / 3].getVertexAt(static_cast<int>(index % 3))->position = {corners[index].x,
                                                                                       corners[index].y, 0};
        // Points into `triangles`, which must not be resized from here on. Both vectors end with
        // this method, so the tool can use the pointers only during the call below.
        std::vector<alRenderTriangle*> list(triangles.size());
        std::ranges::transform(triangles, list.begin(), [](alRenderTriangle& triangle) { return &triangle; });

        auto tool = std::make_unique<alLassoPointSelect>(this);
        for (VoxelTreeRunTime* scan : project().getAllScans())
            tool->addTree(scan);
        tool->setFromTriangleList(this, list);
        return tool;
    }

    // Marks points for the time being, without putting them in a layer. A later commit clears the
    // mark.
    void select(const alPointSelect& tool) {
        editing().getPointTempSelectionManager()->addSelectionNode(tool, TreeOperation::Union);
        applyEdits();
    }

    void addRegion(int value, const VqVector3f& color) {
        auto region = std::make_unique<alLayer>();
        region->setLayerIndex(value);
        region->setLayerColor(color);
        // Ownership is given up here, and the manager receives a bare pointer.
        editing().getPointRegionManager()->addLayer(region.release());
    }

    // Puts the tool's points into the layer `target`, which for DELETION_LAYER means deleting
    // them. The temporary selection is cleared before the edits are applied, so that it has no
    // part in the result.
    void commit(alPointSelect& tool, int target) {
        EXPECT_TRUE(editing().addSelectionNode(&tool, TreeOperation::Union, target, nullptr));
        editing().getPointTempSelectionManager()->clear();
        applyEdits();
    }

    void clipAllBut(const alPointSelect& tool) {
        GeometryVolumeFilter* volume = nullptr;
        // On failure the method returns here and no clip node is added.
        ASSERT_EQ(GeometryVolumeFilterFactory::generateGeoVolFilter(tool, GeoVolumeType::Add, volume), VqCode::Success);
        const auto& scans = project().getAllScans();
        // The shared pointer takes over the bare volume that the factory handed out. The tool's
        // limit box planes are copied into a filter of their own, so the node does not depend on
        // the tool for them.
        editing().getPointClipManager()->addClipNode({{VqSharedPtr<GeometryVolumeFilter>(volume)},
                                                      {makeShared<MultiPlaneFilter>(*tool.getLimitBoxeFilter())},
                                                      true,
                                                      scans.data(),
                                                      scans.size(),
                                                      worldToGlobalTransform()});
        // Applies the node just added at the back of the list, while restore applies the whole
        // list.
        editing().getPointClipManager()->applyBackClipNodeEffect(project());
    }

    SavedState save() {
        SavedState state{.scans = {},
                         .camera = xmlOf<CvqpActiveViewport>(camera()),
                         .limitBox = xmlOf<CvqpLimitBoxes>(*getActiveLimitBox()),
                         .editing = xmlOf<CvqpPointCloudSegmentList>(editing())};
        for (VoxelTreeRunTime* scan : project().getAllScans())
            state.scans.push_back(xmlOf<CvqpVoxelTreeRunTime>(*scan));
        return state;
    }

    // Rebuilds a session in dependent order: scans first, then the camera and the limit box, and
    // the edits last, since they act on the scans in the project.
    void restore(const SavedState& state) {
        for (const std::string& xml : state.scans) {
            // The unique pointer keeps the scan until it has loaded, so a failed load frees it.
            auto scan = std::make_unique<VoxelTreeRunTime>(this);
            ASSERT_TRUE(scan->onLoad(readScan(xml).value()));
            ASSERT_TRUE(project().addScan(scan.release()));
        }
        camera().onLoad(readCamera(state.camera).value());
        updateView();
        getActiveLimitBox()->onLoad(readLimitBoxes(state.limitBox).value().at(0));
        resetLimitBoxFilter();

        auto record = readEditingState(state.editing).value();
        editing().onLoad(&record, false, false);
        // The loaded volumes are brought to this session's frames before anything applies them.
        editing().updateSelectionVolumes(worldToGlobalTransform());
        // Clips come before the selection edits, as in the morning, where the clip was in place
        // when the deletion was applied.
        editing().getPointClipManager()->applyClipNodeListEffect(project());
        applyEdits();
    }

    // A smaller number asks for more points: the test sets 60 for its coarse picture. The setting
    // stays in force after the call.
    Picture finestPicture() {
        setDetail(0.1f);
        runFrame();
        return colours();
    }

    // Device coordinates run from -1 to 1 with y upwards, while pixels count down from the top.
    // Device (0, 0) is pixel (100, 75), and (-1, 1) is pixel (0, 0).
    VqVector2d pixelOf(const VqVector3d& position) {
        const VqVector3d device = camera().getModelViewProjectionWithGlobalTransform().transformPoint(position);
        return {(device.x + 1) / 2 * screenWidth, (1 - device.y) / 2 * screenHeight};
    }

private:
    void applyEdits() { editing().applySelectionEffect(project(), nullptr, nullptr, {true, true, true, true}); }
    // Takes off the geo-reference first and then applies the session's transform: a point at the
    // geo-reference goes to the origin and from there to (3, -2, 1).
    VqTransform worldToGlobalTransform() const {
        return getToGlobalFromWorldTransform() * VqTransform::translation(-getGeoReference());
    }
};

class EndToEnd : public testing::Test {
protected:
    /// Gives each point its fate, by where the session's camera shows it.
    void foresee(Session& session) {
        for (Scan& scan : scans) {
            for (Fate& point : scan.fates) {
                // Needs the final camera, so the view must be set before foresee is called and
                // left alone until the edits are made.
                const VqVector2d pixel = session.pixelOf(point.position);
                point.inRegion = encloses(regionOutline, pixel);
                point.clipped = !encloses(unclippedOutline, pixel);
                // Pixel (150, 70) lies in the deletion outline but right of the kept area, whose
                // edge is near x = 132 there. Such a point is clipped and not deleted, so it must
                // stay in the file.
                point.deleted = !point.clipped && encloses(deletionOutline, pixel);
            }
            const auto count = [&](bool inRegion, bool clipped, bool deleted) {
                return std::ranges::count_if(scan.fates, [&](const Fate& point) {
                    return point.inRegion == inRegion && point.clipped == clipped && point.deleted == deleted;
                });
            };
            // With more than ten points of each kind in each scan, no later comparison can pass
            // because a group was empty. A failure leaves just this method, so the caller has to
            // check for it.
            ASSERT_GT(std::min({count(false, false, false), count(true, false, false), count(false, true, false),
                                count(true, false, true), count(false, false, true)}),
                      10)
                << scan.path << " needs points of every fate";
        }
    }

    /// Both ways to pick: from the loaded points, and from the picture.
    void expectPicksFindPoints(Session& session) {
        std::vector<IntersectionPixelInformation> hits;
        ASSERT_TRUE(session.project().getIntersection(session.view(), 70, 55, 60, 40, session.visible(), &hits, true));
        // Relies on the scans having been added to the project in the order of the array, as the
        // other checks by index do.
        for (int index = 0; index < std::ssize(scans); ++index) {
            const auto hit = std::ranges::find(hits, index, &IntersectionPixelInformation::m_scanIndex);
            // Must stop here if the scan was not hit, because the lines below dereference `hit`.
            ASSERT_NE(hit, hits.end());
            EXPECT_LT(distanceToAPoint(hit->m_position), 1e-5);
            EXPECT_NEAR(session.pixelOf(hit->m_position).x, hit->m_x, 1);
            EXPECT_NEAR(session.pixelOf(hit->m_position).y, hit->m_y, 1);

            VqVector3d drawn;
            ASSERT_TRUE(session.getWorldCoordFromPickWithGlobalTransform(hit->m_x, hit->m_y, 3, drawn));
            // A position read back from the picture is allowed a thousand times the error of one
            // taken from a loaded point.
            EXPECT_LT(distanceToAPoint(drawn), 0.01);
        }
    }

    // A plain search through the points of both scans, so the nearest point may belong to either.
    double distanceToAPoint(const VqVector3d& position) const {
        double nearest = HUGE_VAL;
        for (const Scan& scan : scans)
            for (const Fate& point : scan.fates)
                nearest = std::min(nearest, point.position.distanceTo(position));
        return nearest;
    }

    /// Exactly the points that are neither clipped nor deleted are shown, each in its region.
    void expectShownPoints(Session& session) {
        // Without this, points that have not streamed in yet would be reported as absent.
        session.loadEverything();
        for (int index = 0; index < std::ssize(scans); ++index) {
            const Scan& scan = scans[index];
            Descriptions expected;
            for (const Fate& point : scan.fates)
                if (!point.clipped && !point.deleted)
                    expected.push_back(scan.describe(point.position, {point.inRegion ? regionValue : DEFAULT_LAYER}));
            EXPECT_TRUE(areSamePoints(shownPoints(*session.project().getScanAt(index), scan), expected)) << scan.path;
        }
    }

    static Descriptions shownPoints(const VoxelTreeRunTime& loaded, const Scan& scan) {
        Descriptions shown;
        for (const VoxelContainer* block : loaded.getVoxelContainerList()) {
            // A wholly clipped block is left out here as a block. In the others, the list of
            // visible nodes decides.
            if (block->isClipFlag(ClipFlag::Clipped))
                continue;
            block->visitPoints([&](auto points) {
                // describe undoes toGlobal, so the converted position is taken to be in the global
                // frame. The region is read through the block, from which a point can inherit it.
                for (const int index : block->getVisibleNodeIndices())
                    shown.push_back(
                        scan.describe(VoxelTreeRawPointConverter::rawPointToWorldCoord(block, points[index]),
                                      {points[index].getInheritRegionIndex(block)}));
            });
        }
        return shown;
    }

    // The two stages of erasing: first the points stay in the file with a mark, then they are
    // removed from it.
    enum class DeletedPoints { Flagged, Gone };

    void expectFiles(DeletedPoints state) const {
        for (const Scan& scan : scans) {
            std::vector<ScanPoint> expected;
            // The mark is set on the new copy, so the fate's own point stays as it was first
            // stored. Clipped points are expected in both stages, because clipping hides points
            // without erasing them.
            for (const Fate& point : scan.fates)
                if (!point.deleted || state == DeletedPoints::Flagged)
                    expected.emplace_back(point.stored).deleted = point.deleted;
            // Reads the file afresh rather than asking the session, and ignores the order of the
            // points, which rewriting may change.
            EXPECT_TRUE(asMultiset(StoredScan(scan.path).points) == asMultiset(expected)) << scan.path;
        }
    }

    void expectQueriesGiveTheSurvivors(Session& session) const {
        for (int index = 0; index < std::ssize(scans); ++index) {
            const Scan& scan = scans[index];
            Descriptions expected;
            // Clipped points count as survivors: a query returns what the scan holds and not what
            // the view shows.
            for (const Fate& point : scan.fates)
                if (const auto& [red, green, blue] = point.stored.color; !point.deleted)
                    expected.push_back(scan.describe(point.position, {red, green, blue, point.stored.intensity,
                                                                      std::lround(point.stored.timeStamp)}));
            EXPECT_TRUE(areSamePoints(query(*session.project().getScanAt(index), scan), expected)) << scan.path;
        }
    }

    static Descriptions query(const VoxelTreeRunTime& loaded, const Scan& scan) {
        DataFactoryDetailOption option{.scans = {&loaded}};
        // The loop below reads colour, intensity and time stamp, so all three have to be
        // requested.
        option.require.setIfReqColor(true);
        option.require.setIfReqIntensity(true);
        option.require.setIfReqTimeStamp(true);
        VqIPointCloudData* data = nullptr;
        EXPECT_EQ(PointCloudDataFactory::generatePointCloudData(data, option), VqCode::Success);

        Descriptions found;
        // A failed query does not end the function, so the loop checks for null data itself.
        for (unsigned index = 0; data && index < data->GetPoints().size(); ++index) {
            const VqVector4ub color = data->GetColors()[index];
            found.push_back(
                scan.describe(data->GetPoints()[index], {color.x, color.y, color.z, data->GetIntensity()[index],
                                                         std::lround(data->GetTimeStamp()[index])}));
        }
        // The data belongs to the caller and is given back once every value has been copied into
        // `found`.
        PointCloudDataFactory::destroyPointCloudData(data);
        return found;
    }

    // Must be declared before the scans, whose construction writes files into it. It is also
    // destroyed after them.
    const ScratchFolder folder;
    std::array<Scan, 2> scans{
        Scan(folder / "hall.scan", gridPoints({0.1, 0.1, 0.1}, {28, 16, 4}, 0.4),
             {.segments = true,
              .timeStamps = true,
              .blockSize = 2.048,
              .translation = geoReference + VqVector3d(3, 2, 0.5),
              .rotation = {0, 0, -15}}),
        Scan(
            folder / "ground.scan", gridPoints({0.05, 0.05, 0.05}, {48, 40, 1}, 0.35),
            {.lidar = true, .segments = true, .timeStamps = true, .translation = geoReference + VqVector3d(0, -3, 0)})};
};

TEST_F(EndToEnd, OneWorkingDay) {
    // Declared outside the inner block, so that they remain when the morning's session is
    // destroyed.
    SavedState saved;
    Picture picture;
    {
        Session morning;
        for (const Scan& scan : scans)
            morning.addScan(scan.path);
        const VqVector3d hall = morning.project().getScanAt(0)->getTransformedBounds().getCenter();
        morning.lookAt(hall + VqVector3d(-0.6, -3.1, 6.3), hall);
        ASSERT_NO_FATAL_FAILURE(foresee(morning));

        // The edits are made on a coarse picture, so most points meet them only as they stream in.
        morning.setDetail(60);
        const std::uint64_t drawn = morning.runFrame().m_pointsDrawn;
        ASSERT_GT(drawn, 0u);
        // Shows that the picture is coarse: fewer than half of the points of both scans are drawn.
        ASSERT_LT(drawn, (scans[0].fates.size() + scans[1].fates.size()) / 2);
        const Picture unedited = morning.colours();
        expectPicksFindPoints(morning);

        // Kept in a variable because the same tool is first selected and later committed.
        const auto selection = morning.lasso(regionOutline);
        morning.select(*selection);
        // The selection reaches the picture only when a new frame is drawn.
        morning.runFrame();
        EXPECT_TRUE(morning.colours().pixels != unedited.pixels) << "the selection does not show";
        // The layer has to exist before the commit below names it as its target.
        morning.addRegion(regionValue, {255, 0, 0});
        morning.commit(*selection, regionValue);
        morning.clipAllBut(*morning.lasso(unclippedOutline));
        // The tool lives until the end of this statement, so every later check rests on what the
        // editing state kept of it.
        morning.commit(*morning.lasso(deletionOutline), DELETION_LAYER);

        picture = morning.finestPicture();
        // Of the 30,000 pixels, more than 1,000 must differ from the default colour. Otherwise the
        // later comparisons could match one blank picture with another.
        ASSERT_GT(screenWidth * screenHeight - picture.count({}), 1000);
        expectShownPoints(morning);
        saved = morning.save();
    }

    Session afternoon;
    ASSERT_NO_FATAL_FAILURE(afternoon.restore(saved));
    EXPECT_TRUE(afternoon.finestPicture().pixels == picture.pixels);
    expectShownPoints(afternoon);

    // Writes the deletions into the files. Until now they existed only as edits, and the picture
    // must not change by this.
    ASSERT_TRUE(afternoon.project().updatePersistentDeleteFlags());
    expectFiles(DeletedPoints::Flagged);
    EXPECT_TRUE(afternoon.finestPicture().pixels == picture.pixels);

    // Comes after the marks are stored, and takes the marked points out of the files. The checks
    // below confirm that region and clip still fall on the same remaining points.
    ASSERT_TRUE(afternoon.project().shrinkDeletedPoints(false, nullptr));
    expectFiles(DeletedPoints::Gone);
    expectQueriesGiveTheSurvivors(afternoon);
    EXPECT_TRUE(afternoon.finestPicture().pixels == picture.pixels);
    expectShownPoints(afternoon);
}

} // namespace
