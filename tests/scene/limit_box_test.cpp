/*
 * Checks which points a limit box lets through, how it takes its shape from bounds or vectors, and
 * how its backup serves undo and saving. The box is described by its faces, and without them it
 * limits nothing. Turned boxes are compared with a containment test in their own frame.
 */
#include <support/matchers.h>
#include <support/random.h>
#include <vistrane/scene/limit_box.h>
#include <vistrane/state/limit_box_elements.h>
#include <vistrane/state/limit_box_record.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

TEST(LimitBox, LimitsOnlyWhileVisibleAndIncludesItsFaces) {
    alLimitBox box;
    EXPECT_EQ(box.getHeight(), 5);
    // A corner of the default box, so three faces are tested at once. The second argument says
    // whether a hidden box lets everything through.
    EXPECT_TRUE(box.contains({5, -5, 5}, false));
    EXPECT_FALSE(box.contains({0, 0, 6}, false));
    EXPECT_TRUE(box.contains({0, 0, 6}, true));
    box.setVisible(true);
    EXPECT_FALSE(box.contains({0, 0, 6}, true));
}

TEST(LimitBox, WidensThinAxes) {
    alLimitBox box;
    // x has no width and y only 0.015, so both are widened to 5 around their own centre; z keeps
    // its 6. An empty box gets 5 on all axes.
    box.fromBounds(VqBox({1, 0, 3}, {1, 0.015, 9}));
    EXPECT_THAT(box.getOrientedBounds().getSize(), IsNear(VqVector3d(5, 5, 6), 1e-9));
    EXPECT_THAT(box.getOrientedBounds().getCenter(), IsNear(VqVector3d(1, 0.0075, 6), 1e-9));
    box.fromBounds(VqBox());
    EXPECT_THAT(box.getOrientedBounds().getSize(), IsNear(VqVector3d(5, 5, 5), 1e-9));
}

TEST(LimitBox, ATurnedBoxAgreesWithATestInItsOwnFrame) {
    support::Random random;
    alLimitBox box;
    int inside = 0;
    for (int round = 0; round < 20; ++round) {
        // Sizes start at 4 so that no axis is thin enough to be widened. Positions go up to 1e5,
        // hence the coarse tolerances below.
        const VqOrientedBoundingBox shape(random.pose(1e5), random.vector(4, 10));
        box.fromBounds(shape);
        EXPECT_NEAR(box.getHeight(), shape.getSize().z, 1e-5);
        for (int i = 0; i < 100; ++i) {
            const VqVector3d local = random.vector(-5, 5);
            inside += shape.getLocalBox().contains(local);
            ASSERT_EQ(box.contains(shape.getTransform() * local, false), shape.getLocalBox().contains(local));
        }
        for (int corner = 0; corner < VqBox::cornerCount; ++corner)
            EXPECT_THAT(getCorners(box.getOrientedBounds())[corner], IsNear(getCorners(shape)[corner], 1e-5));
    }
    EXPECT_GT(inside, 300);
}

TEST(LimitBox, AnEditCanBeTakenBack) {
    alLimitBox box;
    // No backup has been made yet, and copying from it must leave a usable box. The 0.005 in the
    // next call reads back as 0.
    box.copyFrom(box.getBackupLimitBox());
    box.fromVectors({0.005, 0, 2.5}, {}, {1, 1, 1});
    EXPECT_EQ(box.getPosition(), VqVector3d(0, 0, 2.5));

    box.fromBounds(VqBox({20, 0, 0}, 1.0));
    // Taken before the box is shown and changed, so copying it back also hides the box again.
    box.backupLimitBox();
    box.setVisible(true);
    // The turn about x lays the long z axis along world y, where the box now reaches to 4 and
    // takes in 3.9.
    box.fromVectors({0, 0, 0}, {90, 0, 0}, {1, 1, 4});
    EXPECT_TRUE(box.contains({0, 3.9, 0}, false));

    box.copyFrom(box.getBackupLimitBox());
    box.updateAll();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.getOrientedBounds().getBounds(), VqBox({20, 0, 0}, 1.0));
}

TEST(LimitBox, SavesItsBackupOnceTheCoordinateSystemHasChanged) {
    alLimitBox box;
    box.setNodeName(L"Before");
    // From here on onSave writes the backup instead of the current box, and nothing at all while
    // there is no backup.
    box.setCoordinateSystemChanged(true);
    CvqpLimitBoxes list;
    box.onSave(&list);
    EXPECT_TRUE(list.list<CvqpLimitBox>().empty());

    box.backupLimitBox();
    box.setNodeName(L"After");
    box.onSave(&list);
    EXPECT_EQ(list.list<CvqpLimitBox>().at(0)->NodeName, L"Before");
}

TEST(LimitBox, WithoutFacesItLimitsNothing) {
    alLimitBox box, intact;
    box.clear();
    box.onLoad({});
    // Copying does nothing if either side lacks faces: the cleared box stays empty, and the intact
    // one keeps its height of 5.
    box.copyFrom(&intact);
    intact.copyFrom(&box);
    CvqpLimitBoxes list;
    box.onSave(&list);

    EXPECT_TRUE(list.list<CvqpLimitBox>().empty());
    EXPECT_TRUE(box.contains({100, 0, 0}, false));
    EXPECT_EQ(box.getFaceAt(0), nullptr);
    EXPECT_EQ(box.getHeight(), 0);
    EXPECT_EQ(box.getOrientedBounds().getSize(), VqVector3d());
    EXPECT_EQ(intact.getHeight(), 5);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
