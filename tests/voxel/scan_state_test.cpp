/*
 * Saves a tree as a state element, sends it through XML text and loads the resulting record into
 * another tree, to see what survives, what is normalised and how the scan file is found again. The
 * host's frames and project file matter both when a scan is loaded and when it is saved, so tests
 * set them before the step that depends on them.
 */
#include <tests/voxel/scan_fixture.h>
#include <vistrane/state/scan_elements.h>

#include <support/host.h>
#include <support/saved_state.h>

namespace Calvenor::Vistrane::Engine {
namespace {

class ScanState : public ScanTest {
protected:
    // Goes through the text and not straight from element to record, so a value that the text form
    // loses is noticed.
    static VoxelTreeNode savedRecord(VoxelTreeRunTime& saved) {
        CvqpVoxelTreeRunTime element;
        saved.onSave(&element);
        return support::readScan(support::toXml(element)).value();
    }

    support::Host host;
};

TEST_F(ScanState, SurvivesARoundTripThroughText) {
    build({.lidar = true, .translation = {500, 0, 0}, .maxIntensity = 900});
    VoxelTreeRunTime original(&host);
    ASSERT_EQ(original.loadFromMedium(built.path), VqCode::Success);
    original.setTransform({2, 2, 2}, {0, 0, 40}, {1, 2, 3});
    original.setNodeColor({0.25f, 0.5f, 0.75f, 0.1f});
    original.setGroupName(L"east");
    original.setVisible(false);
    original.setSelected(true);
    original.setRegistered(true);
    VoxelTreeNode deletion;
    // Out of order and with 300 on purpose: the saved list is sorted and lacks 300.
    deletion.deletedClasses = {6, 2, 300};
    ASSERT_TRUE(original.loadDeletedClassification(deletion));

    VoxelTreeRunTime restored(&host);
    ASSERT_TRUE(restored.onLoad(savedRecord(original)));
    EXPECT_EQ(restored.getId(), original.getId());
    EXPECT_EQ(restored.getTransform(), original.getTransform());
    EXPECT_EQ(restored.getTransformedBounds(), original.getTransformedBounds());
    // The alpha of 0.1 is not kept; the colour comes back opaque.
    EXPECT_EQ(restored.getNodeColor(), VqVector4f(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(restored.getGroupName(), L"east");
    EXPECT_TRUE(!restored.isVisible() && restored.isSelected() && restored.getRegistered());

    CvqpVoxelTreeRunTime element;
    restored.onSave(&element);
    // Two more than the 21 of a terrestrial scan, for the two lists of classes.
    EXPECT_EQ(element.children().size(), 23u);
    EXPECT_EQ(element.slot<CvqpNumPoints>()->Value, L"600");
    EXPECT_EQ(element.slot<CvqpMaxIntensity>()->Value, 900);
    // The deleted classes 2 and 6 are missing from this list and stand in the next one.
    EXPECT_EQ(element.slot<CvqpLidarClassification>()->Value, L"1 3 4 5 ");
    EXPECT_EQ(element.slot<CvqpDeletedClassification>()->Value, L"2 6 ");

    VoxelContainer& first = *restored.getVoxelContainerAt(0);
    first.loadLevel(finestLevel, nullptr, true);
    for (const VoxelLidarPoint& point : first.points<VoxelLidarPoint>())
        ASSERT_EQ(point.isFiltered(), point.getLidarClassification() == 2 || point.getLidarClassification() == 6);
    // Points filtered by their class do not count as points deleted in the file.
    EXPECT_FALSE(restored.getHasPeristentDeletedPts());
}

TEST_F(ScanState, SavesTheTranslationInTheWorldFrameAndNoClassesOfATerrestrialScan) {
    build({.translation = {1001, 2, 3}});
    // The load subtracts the origin and then applies the transform: 1001 - 1000 = 1 and 2 + 50 =
    // 52. Saving has to undo both.
    host.setFrames({1000, 0, 0}, VqTransform::translation({0, 50, 0}));
    VoxelTreeRunTime& placed = host.addScan(path);
    ASSERT_EQ(placed.getTranslation(), VqVector3d(1, 52, 3));
    VoxelTreeNode classes;
    classes.lidarClasses = classes.deletedClasses = {2};
    EXPECT_FALSE(placed.loadLidarClassification(classes) || placed.loadDeletedClassification(classes));

    EXPECT_EQ(savedRecord(placed).position, VqVector3d(1001, 2, 3));
    CvqpVoxelTreeRunTime element;
    placed.onSave(&element);
    EXPECT_EQ(element.children().size(), 21u);
}

TEST_F(ScanState, FindsAFileThatHasMoved) {
    build();
    VoxelTreeRunTime& original = host.addScan(path);
    // Set before saving, because the relative path in the record is measured from the project's
    // folder.
    host.setProjectFile((folder / "a.project").wstring());
    const VoxelTreeNode record = savedRecord(original);
    EXPECT_EQ(record.relativePath, L"site.scan");

    std::filesystem::create_directory(folder / "moved");
    std::filesystem::rename(path, folder / "moved/site.scan");
    VoxelTreeRunTime lost(&host), searched(&host), relative(&host);
    EXPECT_FALSE(lost.onLoad(record));
    // A tree that did not find its file still saves the point count from the record, so saving the
    // project again does not lose it.
    EXPECT_EQ(savedRecord(lost).pointCount, points.size());

    searched.setSearchPaths({(folder / "moved").wstring()});
    EXPECT_TRUE(searched.onLoad(record));
    EXPECT_EQ(searched.getRelativeFileName(), L"moved/site.scan");

    // The project has now moved along with the scan, so the old relative path, site.scan, leads to
    // it without search paths.
    host.setProjectFile((folder / "moved/a.project").wstring());
    EXPECT_TRUE(relative.onLoad(record));
    EXPECT_EQ(relative.getFileName(), searched.getFileName());
    EXPECT_EQ(relative.getTotalAmountOfPoints(), points.size());
}

TEST_F(ScanState, TheRecordsClassesStandInForAnEmptyListInTheFile) {
    build({.lidar = true});
    // Clears the first eight of the chunk's last 256 bytes, which empties the file's list of
    // classes.
    patch(built.chunks[11].offset + built.chunks[11].size - 256, std::uint64_t{0});
    VoxelTreeNode record;
    record.path = built.path;
    record.isLidarData = true;
    record.lidarClasses = {300};
    VoxelTreeRunTime restored(nullptr);
    ASSERT_TRUE(restored.onLoad(record));
    // 300 is not usable as a class, so nothing remains to be taken, yet the scan itself loaded.
    EXPECT_FALSE(restored.loadLidarClassification(record));
    record.lidarClasses = {300, 9};
    ASSERT_TRUE(restored.onLoad(record));
    // 9 is taken although 300 stands before it: an unusable entry is skipped and does not spoil
    // the list.
    EXPECT_THAT(savedRecord(restored).lidarClasses, testing::ElementsAre(9));
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
