/*
 * Tests how the editing records copy, move and assign. The trees come from grow, which pushes the
 * whole tree down to the left and hangs the new leaf on the right, so each one is a left spine
 * with a right child per level. depthOf and leafKindsOf walk that spine from the top, so trees can
 * be compared after a copy or a move. The last two tests cover records that take over only part of
 * their source.
 */
#include <vistrane/state/editing_records.h>

#include <gtest/gtest.h>

#include <typeindex>
#include <utility>

namespace {

using namespace Calvenor::Vistrane::Engine;
using TreeRecord = OperationTreeNodeIntermNode;

/// Joins a leaf to the tree as its new right-hand operand, as adding a tool does.
void grow(TreeRecord& tree, std::unique_ptr<SelectionNode> leaf) {
    // The right-hand side runs first: the move empties the child pointers of tree, and only then
    // does the new node become its left child.
    tree.leftChild = std::make_unique<TreeRecord>(std::move(tree));
    tree.operationFlag = TreeOperation::Subtraction;
    tree.rightChild = std::make_unique<TreeRecord>();
    tree.rightChild->leaf = std::move(leaf);
}

// The fold runs from left to right, so the last kind listed hangs at the root's right child and
// the first lies deepest.
template <typename... Kinds>
OperationTreeIntermNode treeOf() {
    OperationTreeIntermNode tree;
    (grow(tree, std::make_unique<Kinds>()), ...);
    return tree;
}

// Lists the dynamic types from the top down. Each level needs a leaf, so a tree grown with null
// leaves must not be passed.
std::vector<std::type_index> leafKindsOf(const TreeRecord& tree) {
    std::vector<std::type_index> kinds;
    for (const TreeRecord* node = &tree; node->leftChild; node = node->leftChild.get()) {
        const SelectionNode& leaf = *node->rightChild->leaf;
        kinds.emplace_back(typeid(leaf));
    }
    return kinds;
}

int depthOf(const TreeRecord& tree) {
    int depth = 0;
    for (const TreeRecord* node = &tree; node->leftChild; node = node->leftChild.get())
        ++depth;
    return depth;
}

TEST(TreeRecord, CopiesEachLeafAsItsOwnKind) {
    auto source = treeOf<RectangleSelectionNode, LassoSelectionNode, PlaneSelectionNode, MultiPlaneSelectionNode,
                         SphereSelectionNode, MultiSelectionNode, OctreeSelectionNode>();
    const std::vector<std::type_index> kinds = leafKindsOf(source);
    // This reference stays valid through the move below, which hands over the owning pointers and
    // leaves the nodes where they are.
    auto& octree = dynamic_cast<OctreeSelectionNode&>(*source.rightChild->leaf);
    octree.octree = VqOctreeStructureVec::fromElements({}, 2, 0, {VqOctreeStructureVec::includedBit});
    octree.selectionId = 12;

    auto assigned = treeOf<PlaneSelectionNode>();
    assigned = source;
    const OperationTreeIntermNode moved = std::move(source);
    EXPECT_FALSE(source.leftChild || source.rightChild);
    EXPECT_EQ(leafKindsOf(moved), kinds);
    EXPECT_EQ(leafKindsOf(assigned), kinds);
    EXPECT_EQ(assigned.operationFlag, TreeOperation::Subtraction);

    const auto& copied = dynamic_cast<OctreeSelectionNode&>(*assigned.rightChild->leaf);
    octree.octree.reset();
    EXPECT_EQ(copied.selectionId, 12);
    EXPECT_TRUE(copied.octree->contains({1, 1, 1}));
    EXPECT_FALSE(OctreeSelectionNode(octree).octree);
}

// One stack frame per level would be 100,000 deep, so copying, moving and destroying must not
// recurse along the spine.
TEST(TreeRecord, SurvivesADepthOfAHundredThousand) {
    constexpr int depth = 100'000;
    OperationTreeIntermNode tree;
    for (int i = 0; i < depth; ++i)
        grow(tree, nullptr);
    OperationTreeIntermNode copy;
    copy = tree;
    tree = std::move(copy);
    EXPECT_EQ(depthOf(tree), depth);
}

TEST(TreeRecord, CanBeAssignedItselfOrOneOfItsBranches) {
    TreeRecord tree = treeOf<LassoSelectionNode, LassoSelectionNode, LassoSelectionNode>();
    const TreeRecord& itself = tree;
    EXPECT_EQ(depthOf(tree = itself), 3);
    // Copying takes the depth from 3 to 2, moving from 2 to 1. The source belongs to the tree
    // being replaced, so it must not be freed before it is taken over.
    tree = *tree.leftChild;
    tree = std::move(*tree.leftChild);
    EXPECT_EQ(depthOf(tree), 1);
}

TEST(SelectionRecord, CopyFromTakesTheSharedFieldsOnly) {
    PlaneSelectionNode source, target;
    source.layerIndex = 4;
    source.thickness = 1;
    target.thickness = 2;
    target.copyFrom(source);
    EXPECT_EQ(target.layerIndex, 4);
    EXPECT_EQ(target.thickness, 2);
}

TEST(EditingRecord, AssignmentKeepsWhatTheSourceLacks) {
    PointCloudSegmentsNode full, sparse;
    full.deletionRegion = std::make_unique<OperationTreeIntermNode>(treeOf<SphereSelectionNode>());
    full.clipManager = std::make_unique<ClipManagerNode>();
    full.regionManager.defaultLayer = std::make_unique<LayerNode>();
    full.regionManager.layers.resize(2);
    sparse.classificationManager.classifications.resize(3);

    PointCloudSegmentsNode target = full;
    EXPECT_NE(target.deletionRegion, full.deletionRegion);
    // Only the three owning pointers survive a null in the source; the vectors are replaced, even
    // by empty ones. Initialising result from the assignment also checks what the operator
    // returns.
    const PointCloudSegmentsNode result = (target = sparse);
    for (const PointCloudSegmentsNode* record : {&std::as_const(target), &result}) {
        ASSERT_TRUE(record->deletionRegion && record->clipManager && record->regionManager.defaultLayer);
        EXPECT_EQ(depthOf(*record->deletionRegion), 1);
        EXPECT_TRUE(record->regionManager.layers.empty());
        EXPECT_EQ(record->classificationManager.classifications.size(), 3u);
    }
    EXPECT_FALSE(PointCloudSegmentsNode(sparse).regionManager.defaultLayer);
}

} // namespace
