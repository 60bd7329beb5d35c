/*
 * Checks that hiding and restoring LiDAR classes keeps three things in step: the scan's list of
 * classes, its list of deleted ones and the filtered bit of the loaded points. The tests build a
 * scan through the fixture, change classes through the scan and read the points back with
 * classesOf. They also cover values too large for a class, a scan without a class list, and
 * changes made while another thread releases and reloads the blocks.
 */
#include <tests/voxel/deletion_fixture.h>

#include <set>
#include <thread>

using namespace Calvenor::Vistrane::Engine;
using namespace testing;

namespace {

struct LidarClasses : DeletionTest {
    /// The classes of the points that show, or of those that do not; every point is loaded.
    std::set<int> classesOf(bool filtered) {
        std::set<int> classes;
        for (VoxelContainer* each : scan->getVoxelContainerList()) {
            EXPECT_TRUE(each->isComplete(finestLevel));
            for (const VoxelLidarPoint& point : each->points<VoxelLidarPoint>())
                if (point.isFiltered() == filtered)
                    classes.insert(point.getLidarClassification());
        }
        return classes;
    }
};

TEST_F(LidarClasses, ADeletedClassIsHiddenUntilItIsRestored) {
    buildAndOpen(true);
    EXPECT_TRUE(scan->deleteClassification(2));
    EXPECT_TRUE(scan->deleteClassification(6));
    // Deleting class 6 again still answers true, since the class is in the scan and ends up
    // hidden. 9 is not a class of this scan, and 256 + 3 would turn into the existing class 3 if
    // it were cut to eight bits.
    EXPECT_TRUE(scan->deleteClassification(6));
    EXPECT_FALSE(scan->deleteClassification(9));
    EXPECT_FALSE(scan->deleteClassification(256 + 3));
    EXPECT_THAT(scan->getDeletedClassifications(), ElementsAre(2, 6));
    EXPECT_THAT(scan->getLidarClassificationTypes(), ElementsAre(1, 3, 4, 5));
    EXPECT_THAT(classesOf(true), ElementsAre(2, 6));
    EXPECT_THAT(classesOf(false), ElementsAre(1, 3, 4, 5));

    EXPECT_FALSE(scan->restoreClassification(3));
    EXPECT_TRUE(scan->restoreClassification(2));
    EXPECT_THAT(classesOf(true), ElementsAre(6));
    EXPECT_THAT(scan->getLidarClassificationTypes(), ElementsAre(1, 2, 3, 4, 5));

    EXPECT_TRUE(scan->restoreClassifications());
    EXPECT_FALSE(scan->restoreClassifications());
    EXPECT_THAT(scan->getLidarClassificationTypes(), ElementsAre(1, 2, 3, 4, 5, 6));
    // The file is the same byte for byte: hiding and restoring touched memory alone.
    EXPECT_EQ(support::readFile(path), original);
}

TEST_F(LidarClasses, TheListFollowsThePointsAndIgnoresClassesThatCannotExist) {
    buildAndOpen(true);
    scan->resetLidarClassifications();
    EXPECT_FALSE(scan->hasLidarClassificationTypes());
    EXPECT_TRUE(scan->addLidarClassification(255));
    EXPECT_FALSE(scan->addLidarClassification(256));

    // Cut to eight bits, 256 would become class 0 and 65535 class 255, which was just added; the
    // checks below would then show them as deleted.
    scan->setClassificationsDeleted({4, 256, 65535});
    scan->setClassificationsDeleted(scan->getDeletedClassifications());
    scan->updateLidarClassificationTypesFromPoints();
    EXPECT_THAT(scan->getDeletedClassifications(), ElementsAre(4));
    EXPECT_THAT(scan->getLidarClassificationTypes(), ElementsAre(1, 2, 3, 5, 6, 255));
    EXPECT_THAT(classesOf(true), ElementsAre(4));
}

TEST_F(LidarClasses, AScanWithoutAListHasNone) {
    buildAndOpen(false);
    scan->setClassificationsDeleted({2});
    scan->updateLidarClassificationTypesFromPoints();
    EXPECT_FALSE(scan->deleteClassification(2));
    EXPECT_FALSE(block(0).deleteClassification(2));
    EXPECT_FALSE(scan->addLidarClassification(2));
    EXPECT_FALSE(scan->getHasDeletedClassification());
    EXPECT_THAT(scan->getLidarClassificationTypes(), IsEmpty());
    EXPECT_EQ(scan->getAllocatedMemory(), 0u);
}

using LidarClassesThreads = LidarClasses;

TEST_F(LidarClassesThreads, ChangeWhileBlocksAreReleasedAndLoaded) {
    buildAndOpen(true);
    std::jthread worker([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            scan->clearCache();
            for (VoxelContainer* each : scan->getVoxelContainerList())
                each->loadLevel(finestLevel, nullptr, true);
        }
    });
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(scan->deleteClassification(2));
        EXPECT_TRUE(scan->restoreClassification(2));
    }
    EXPECT_TRUE(scan->deleteClassification(5));
    // Assigning an empty thread requests the stop and joins the worker, so the checks run alone.
    // The worker looks for the stop only between rounds, so a round that released the blocks has
    // also asked for them again.
    worker = {};
    EXPECT_THAT(classesOf(true), ElementsAre(5));
    EXPECT_THAT(classesOf(false), Not(Contains(5)));
}

} // namespace
