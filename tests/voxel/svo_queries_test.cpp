/*
 * Compares the queries of a voxel tree with brute force over the builder's node list, and checks
 * how many slices they keep loaded meanwhile. The layout tests run on turned and moved trees in
 * four storage forms and identify each result by the node number in its colour. Sampling tests
 * rely on many random draws, and the slice limits are observed from an allocation hook while a
 * query runs. The last tests check the octant numbering and the frustum test on plain numbers,
 * without a file.
 */
#include <tests/voxel/svo_fixture.h>
#include <vistrane/geometry/allocation.h>
#include <vistrane/geometry/plane.h>
#include <vistrane/platform/files/write_hook.h>

#include <cstdlib>
#include <set>
#include <utility>

namespace svo_test {
namespace {

/// One turned and moved tree of several slices, compact or not and compressed or not.
struct SvoLayouts : TestWithParam<std::tuple<bool, bool>>, Svo {
    // Fewer slots are used for the compact form so that it too is spread over the several slices
    // that the depth test asks for.
    SvoLayouts()
        : Svo({.compact = std::get<0>(GetParam()),
               .compressed = std::get<1>(GetParam()),
               .slotsPerSlice = std::get<0>(GetParam()) ? 150 : 600,
               .position = {5, -3, 1},
               .rotation = {10, 0, 30}}) {}

    // Repeats the rotation and position given to the constructor, and the two must stay equal. The
    // result is the axis-aligned box around the turned cell.
    VqBox placed(const VqBox& cell) const {
        return cell.getTransformed(VqTransform(VqRotationMatrix(VqVector3d(10, 0, 30)), {5, -3, 1}));
    }
    std::vector<int> leavesMeeting(const VqBox& box) const {
        return where([&](const BuiltSvoNode& node) { return node.leaf && placed(node.cell).intersectWith(box); });
    }
};
INSTANTIATE_TEST_SUITE_P(, SvoLayouts, Combine(Bool(), Bool()));

TEST_P(SvoLayouts, TheDepthQueryGivesTheBuiltNodesBreadthFirst) {
    ASSERT_GE(tree.getNumSlices(), 3);
    // Depth 5 lies below the deepest leaf, and there the query is expected to give all leaves.
    for (int depth = 0; depth <= 5; ++depth) {
        const auto records = tree.getPointsOfDepth(depth);
        // Compared unsorted: the builder numbers its nodes breadth first, so ascending numbers are
        // also the order that the query has to keep.
        ASSERT_EQ(numbersOf(records), cutAt(depth)) << depth;
        for (const alOctreeTraversalNode& record : records) {
            const BuiltSvoNode& node = built.nodes[numberOf(record.m_node.getColor())];
            ASSERT_EQ(record.m_bounds, node.cell);
            ASSERT_THAT(record.m_transformedBounds.getMin(), IsNear(placed(node.cell).getMin(), 1e-9));
            ASSERT_EQ(record.m_node.getNormal(), node.normal);
            ASSERT_EQ(record.m_sliceId, node.slice);
        }
        EXPECT_EQ(tree.getNumLoadedSlices(), 0);
    }
}

TEST_P(SvoLayouts, BoxAndPointQueriesEqualBruteForce) {
    Random random;
    const std::vector<int> all = leaves();
    for (int round = 0; round < 8; ++round) {
        // Rounded to float before use, so the brute force below works with exactly the point that
        // the query receives.
        const VqVector3f point(random.pointIn(placed(built.nodes[all[random.integer(0, int(all.size()) - 1)]].cell)));
        const VqBox box{VqVector3d(point), VqVector3d(point) + random.vector(0, 8)};
        // Odd rounds use a cube of side 5, which reaches 2.5 to each side. Even rounds give 0 or a
        // negative size, and both count as the point alone.
        const float size = round % 2 ? 5.0f : -1.0f * float(round);
        EXPECT_EQ(sorted(numbersOf(tree.getNeigbours(point, size, round < 4))),
                  leavesMeeting(VqBox(VqVector3d(point), std::max(size, 0.0f) / 2)));
        // The last argument decides whether the slices are released afterwards, so they stay
        // loaded from round 4 on. The box query that follows releases them in any case.
        EXPECT_EQ(tree.getNumLoadedSlices() == 0, round < 4);
        EXPECT_EQ(sorted(numbersOf(tree.getNeigbours(box))), leavesMeeting(box));
        EXPECT_EQ(tree.getNumLoadedSlices(), 0);
    }
    EXPECT_THAT(tree.getNeigbours(VqBox({100, 0, 0}, 1.0)), IsEmpty());
}

TEST_P(SvoLayouts, RefiningARenderLeafGivesTheNodesBelowIt) {
    tree.preLoadNodes(4.1f, 0);
    EXPECT_EQ(tree.getMaxDepth(), 2);
    std::vector<int> cut;
    for (int index = 0; index < tree.getNumRenderLeafNodes(); ++index) {
        const alSVORenderLeafNode& leaf = *tree.getRenderLeafNodeAt(index);
        cut.push_back(numberOf(leaf.getNode().getColor()));
        ASSERT_THAT(leaf.getTransformedCenter(), IsNear(placed(built.nodes[cut.back()].cell).getCenter(), 1e-5));
        // The first round asks for no further level and must change nothing; the next two ask for
        // one each. Leaves above depth 2 have nothing below them and are not refined.
        for (int round = 0; round < 3 && leaf.getDepth() == 2; ++round) {
            int levels = 0;
            const int before = int(leaf.getPoints().size());
            const int gained = tree.loadNodesFromMedium(index, round > 0, levels, false);
            ASSERT_EQ(before + gained, leaf.getPoints().size());
            ASSERT_EQ(leaf.getLevelCounts().size(), levels);

            std::vector<int> found;
            for (const VoxelTerrestialPoint& point : leaf.getPoints()) {
                // at() throws if a colour does not hold the number of a built node.
                const BuiltSvoNode& node = built.nodes.at(found.emplace_back(numberOf(point.getRGBA())));
                ASSERT_THAT(leaf.getBounds().getMin() + VqVector3d(point.getRawCoord()) * 0.001,
                            IsNear(node.cell.getCenter(), 1e-6));
                ASSERT_EQ(point.getNormalIndex(), node.normal);
                ASSERT_EQ(point.getIntensity(), 200);
            }
            // The render leaf lies at depth 2 and counts as level 1, so with 3 levels its points
            // are the nodes of depth 4 inside its bounds.
            ASSERT_EQ(sorted(found), where([&](const BuiltSvoNode& node) {
                          return node.depth == 1 + levels && leaf.getBounds().contains(node.cell);
                      }));
        }
        EXPECT_EQ(leaf.isComplete(), leaf.getDepth() == 2);
    }
    EXPECT_EQ(sorted(cut), cutAt(2));
}

TEST(SvoQueries, ASampleNeverExceedsWhatWasAskedFor) {
    Svo svo;
    const int leafCount = int(svo.leaves().size());
    // Covers counts below zero, around the number of leaves and far above it. A negative count
    // gives an empty sample, and a huge one gives each leaf once, not five million records.
    for (const int count : {-5, 0, 1, 7, 8, 30, 100, leafCount - 1, leafCount, 5'000'000}) {
        const auto records = svo.tree.getSpecifiledNumOfPoints(count);
        EXPECT_EQ(records.size(), std::clamp(count, 0, leafCount)) << count;
        EXPECT_EQ(svo.tree.getNumLoadedSlices(), 0);
    }
    // Depth 2 is the first with more than 30 nodes, and one leaf lies above it.
    const std::vector<int> sample = numbersOf(svo.tree.getSpecifiledNumOfPoints(30));
    EXPECT_THAT(sample, Each(AnyOfArray(svo.cutAt(2))));
    // The leaf above depth 2 has the lowest number of all leaves and comes first in the sample.
    EXPECT_EQ(sample.front(), svo.leaves().front());
    EXPECT_GT(std::set(sample.begin(), sample.end()).size(), 10);
}

TEST(SvoQueries, ASampleIsDrawnFromTheNodesBehindTheFirstOfItsDepth) {
    Svo svo({}, {{0}, {1}, {2}, {3}, {4}});
    std::set<int> drawn;
    // The five leaves have the numbers 1 to 5, and the first of them is not among those drawn.
    // With even draws, the chance that 300 of them miss one of the other four is about 0.75^300,
    // practically nothing.
    for (int round = 0; round < 100; ++round) {
        for (const int number : numbersOf(svo.tree.getSpecifiledNumOfPoints(3)))
            drawn.insert(number);
    }
    EXPECT_THAT(drawn, ElementsAre(2, 3, 4, 5));
    EXPECT_THAT(numbersOf(svo.tree.getSpecifiledNumOfPoints(4)), ElementsAre(1, 2, 3, 4)) << "not drawn, but cut";
}

TEST(SvoQueries, ARandomPathCanEndAtEveryLeafAndNowhereElse) {
    Svo svo({}, {{0, 7, 7}, {4, 1}, {4, 6, 2}, {7}});
    // Picking evenly among the children reaches the two leaves below octant 4 with a chance of 1/3
    // * 1/2 = 1/6 each, so 300 draws find them almost certainly.
    std::set<int> reached;
    for (int draw = 0; draw < 300; ++draw)
        reached.insert(numberOf(svo.tree.getRandomPoint().m_node.getColor()));
    EXPECT_THAT(reached, ElementsAreArray(svo.leaves()));
}

/// The most slices that the tree has loaded at any of the library's allocations during `work`.
template <class Work>
int mostSlicesDuring(const alSvoTree& tree, Work work) {
    // The hook is a plain function pointer and its lambda can capture nothing, so the tree and the
    // maximum are kept in statics and set anew for each call.
    static const alSvoTree* watched;
    static int most;
    watched = &tree;
    most = 0;
    const auto allocate = std::exchange(XoGeMemoryHooks::table.allocate, [](std::size_t size) {
        most = std::max(most, watched->getNumLoadedSlices());
        return std::malloc(size);
    });
    work();
    // Puts the former allocator back; otherwise later allocations would still read the watched
    // tree, which may be gone by then.
    XoGeMemoryHooks::table.allocate = allocate;
    return most;
}

/// Each node's children fill a slice of their own.
struct SvoSliceLimits : Test, Svo {
    // The six paths of 37 steps share at least the root, so at most 1 + 6 * 36 = 217 nodes have
    // children, each group in its own slice. The check ensures that there are more slices than the
    // limit of about 200 tested below.
    SvoSliceLimits() : Svo({.slotsPerSlice = 9, .holes = true}, randomSvoLeaves(6, 37)) {
        EXPECT_GT(tree.getNumSlices(), 205);
    }
};

TEST_F(SvoSliceLimits, HoldForTheBreadthFirstQueries) {
    // The count is seen only when something is allocated, which can be just before or just after
    // the last slice is counted, so two values are accepted.
    EXPECT_THAT(mostSlicesDuring(tree, [&] { EXPECT_EQ(numbersOf(tree.getPointsOfDepth(-1)), leaves()); }),
                AnyOf(200, 201));
}

TEST_F(SvoSliceLimits, HoldForTheBoxQuery) {
    EXPECT_THAT(mostSlicesDuring(tree, [&] { EXPECT_THAT(tree.getNeigbours(VqBox({}, 99.0)), SizeIs(6)); }),
                AnyOf(200, 201));
}

TEST_F(SvoSliceLimits, HoldForTheCut) {
    // The cut keeps to a lower limit than the queries, about 100 slices, and has released them all
    // when it returns.
    EXPECT_THAT(mostSlicesDuring(tree, [&] { tree.preLoadNodes(0, 50); }), AnyOf(99, 100));
    EXPECT_EQ(std::pair(tree.getNumRenderLeafNodes(), tree.getNumLoadedSlices()), std::pair(6, 0));
}

TEST_F(SvoSliceLimits, NeverMakeTheNormalPassDropWhatItCouldNotWrite) {
    alRunTimeSlice& first = *tree.loadSlice(0);
    first.getNodeAtAsPointer(0)->setNormal(1234);
    // Every write fails from here on, so a changed slice cannot be written and then dropped to
    // make room. The pass has to give up instead, with the changed normal still in memory.
    const WriteHook fullDisk([] { return false; });
    EXPECT_FALSE(tree.calculateNormalsVoxelBased(1));
    EXPECT_EQ(tree.getNumLoadedSlices(), 201) << "it stops at the first slice too many";
    ASSERT_TRUE(first.getLoaded());
    EXPECT_EQ(first.getNodeAt(0).getNormal(), 1234);
}

TEST(SvoOctants, AgreeWithEachOther) {
    const VqBox box({0, 0, 0}, {2, 4, 8});
    // Bit 0 of the id selects the upper half in x, bit 1 in y and bit 2 in z. Id 5 is binary 101,
    // so x and z are in the upper half and y in the lower.
    EXPECT_EQ(boundsForId(box, 5), VqBox({1, 0, 4}, {2, 2, 8}));
    // A point on the dividing planes belongs to the upper half on each axis.
    EXPECT_EQ(alSvoTree::childIdForPoint(box, {1, 2, 4}), 7);
    for (int id = -1; id <= 8; ++id) {
        VqVector3f center(9, 9, 9);
        alSvoTree::getChildCenter({0, 0, 0}, {2, 4, 8}, {1, 2, 4}, id, center);
        const bool isOctant = id >= 0 && id < 8;
        EXPECT_EQ(boundsForId(box, id).isEmpty(), !isOctant);
        EXPECT_EQ(VqVector3d(center), isOctant ? boundsForId(box, id).getCenter() : VqVector3d(9, 9, 9));
        // For the ids -1 and 8 the centre keeps its 9, 9, 9. That point lies above the middle on
        // all axes, which gives octant 7 although it is outside the box.
        EXPECT_EQ(alSvoTree::childIdForPoint(box, center), isOctant ? id : 7);
    }
    // Each component is mapped by (n + 1) * 127, so 1, 0 and -1 become 254, 127 and 0.
    EXPECT_EQ(alSvoTree::decodeNormal({1, 0, -1}), VqVector4ub(254, 127, 0, 0));
}

TEST(SvoFrustumTest, PlaneZeroRejectsButNeverCuts) {
    struct Tree : alSvoTree {
        using alSvoTree::rootNodeFrustumTest;
    };
    struct Case {
        int plane;
        double distance;
        std::uint8_t flags;
        int verdict;
        float reported;
    };
    // The sphere has radius 1 around the origin. At a distance of 0.5 a plane cuts it, which gives
    // verdict 1 for plane 3 but 2 for plane 0. At -2 the sphere is outside and the verdict is 0,
    // unless the flags 2 or 4 keep plane 0 from rejecting it.
    for (const Case& test : {Case{3, 0.5, 0, 1, 5}, Case{0, 0.5, 0, 2, 0.5f}, Case{0, -2, 0, 0, -2},
                             Case{5, -2, 0, 0, 5}, Case{0, -2, 2, 2, -2}, Case{0, -2, 4, 2, 99}}) {
        // All planes start 5 in front of the origin, and one is then replaced. The distance
        // reported is that to plane 0, so it stays 5 when another plane is moved; with flag 4 it
        // is not written and keeps its 99.
        std::vector planes(6, XoGePlane(XoGePoint3d(0, 0, -5), XoGeVector3d(0, 0, 1)));
        planes[test.plane] = XoGePlane(XoGePoint3d(0, 0, -test.distance), XoGeVector3d(0, 0, 1));
        float distance = 99;
        EXPECT_EQ(Tree::rootNodeFrustumTest(planes.data(), {}, 1, distance, test.flags), test.verdict);
        EXPECT_EQ(distance, test.reported);
    }
}

} // namespace
} // namespace svo_test
