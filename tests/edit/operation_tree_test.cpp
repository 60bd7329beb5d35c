/*
 * Checks trees of point filters joined by union, subtraction and intersection, and groups of
 * selection tools nested in one another, against recursive restatements of their rules. Small
 * trees are compared as text through describe and shapeOf, random ones answer by answer with
 * expectedOf, overlaps, sparedPart and GroupRules. Trees and groups of 100,000 levels or more are
 * built and measured by loops, since a helper with one stack frame per level could overflow the
 * stack before the code under test did. Where bare trees are not enough, a Scene supplies tools,
 * scans, regions and commits. Stub filters and tools give set answers or count calls, so a test
 * can also see what was asked.
 */
#include <tests/edit/edit_scene.h>
#include <vistrane/edit/annotated_selection.h>
#include <vistrane/edit/tools/overlap.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_records.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include <pthread.h>

namespace edit_test {
namespace {

using enum FilterResult;

/// Gives one answer to every test, and writes its name into `log` when asked.
class Fixed : public EngineSpatialFilter {
public:
    // The log is borrowed, and copy() passes the pointer on. Trees are given temporaries and keep
    // copies, so the string has to outlive every tree grown from this filter, and all those copies
    // write into the one log.
    explicit Fixed(FilterResult answer, char name = '?', std::string* log = nullptr)
        : name(name), m_answer(answer), m_log(log) {}

    // Appends on each call, so a filter asked twice leaves its letter twice. That makes the log a
    // record of both the order and the number of questions.
    FilterResult checkScan(const VqBox&, const VoxelTreeRunTime*) const override {
        if (m_log)
            *m_log += name;
        return m_answer;
    }
    // Containers and points are answered through checkScan, so that the log catches a question of
    // whichever kind the tree puts.
    FilterResult checkVoxelContainer(const VqBox&, const VoxelContainer*) const override { return checkScan({}, {}); }
    FilterResult checkPoint(const VqVector3d&, const VoxelContainer*, bool) const override { return checkScan({}, {}); }
    EngineSpatialFilter* getTransformed(const VqTransform&) const override { return nullptr; }
    EngineSpatialFilter* copy() const override { return new Fixed(*this); }
    // Deletes the object itself, so it may be called only on one made with new, as copy() makes
    // them.
    void free() override { delete this; }

    // Public because describe reads it after its downcast. A filter made without a name shows as
    // '?'.
    char name;

private:
    FilterResult m_answer;
    // Null when nothing is to be recorded.
    std::string* m_log;
};

// Writes a leaf as its name and a join as its two sides in brackets, so a union of a and b reads
// "(a+b)". The downcast is unchecked: each leaf must hold a Fixed. It recurses, and so suits small
// trees only.
std::string describe(const OperationTreeNode* node) {
    if (!node)
        return "";
    // The first star reaches the node, the second the filter pointer that the node holds. The
    // braces make a string of that one character.
    if (node->isLeaf())
        return {static_cast<const Fixed*>(**node)->name};
    // The flag serves as an index, so this counts on union, subtraction and intersection being 0,
    // 1 and 2.
    return '(' + describe(node->getLeftChild()) + "+-*"[static_cast<int>(node->getOperationFlag())] +
           describe(node->getRightChild()) + ')';
}

/// The rules of the three operations, spelt out and applied recursively.
FilterResult expectedOf(const OperationTreeNode& node) {
    if (node.isLeaf())
        return node.getImpFilter()->checkScan({}, nullptr);
    // The right answer is needed in every case, the left one only in some, hence the lambda. It
    // may run twice at one join, which can double the work at each level and is affordable only
    // because the random trees are shallow.
    const FilterResult right = expectedOf(*node.getRightChild());
    const auto left = [&] { return expectedOf(*node.getLeftChild()); };
    switch (node.getOperationFlag()) {
    case Flag::Union:
        // Inside on either side decides. Otherwise a right side that is Outside adds nothing and
        // the left answer stands; Intersects beside Outside or Intersects stays Intersects.
        return right == Inside || left() == Inside ? Inside : right == Outside ? left() : Intersects;
    case Flag::Subtraction:
        // A right side that is Inside removes everything, whatever the left holds. Inside on the
        // left with Intersects on the right gives Intersects, since part of the box may be cut
        // away.
        return right == Inside || left() == Outside ? Outside : right == Outside ? left() : Intersects;
    case Flag::Intersection:
        // Outside on either side decides, and a right side that is Inside passes the left answer
        // through. Inside on the left with Intersects on the right gives Intersects.
        return right == Outside || left() == Outside ? Outside : right == Inside ? left() : Intersects;
    // Reached with the flag 3 that randomTree makes now and then: a join of no known operation is
    // expected to answer Inside.
    default:
        return Inside;
    }
}

// Makes one to four additions, so the tree is never empty and the caller may dereference its root.
// Each addition puts what was there on the left of a new join.
OperationTree randomTree(support::Random& random, int depth) {
    OperationTree tree;
    for (int count = random.integer(1, 4); count > 0; --count) {
        // Draws of 0 to 9 give union, 10 to 19 subtraction and 20 to 29 intersection. A draw of 30
        // gives 3, which is none of them, so that the answer for an unknown flag is compared too.
        const auto flag = static_cast<Flag>(random.integer(0, 30) / 10);
        // One addition in three is a whole tree, which lands on the right side and so nests joins
        // there. The depth falls with each nesting, which ends the recursion.
        if (depth > 0 && random.integer(0, 2) == 0)
            tree.mergeTree(randomTree(random, depth - 1), flag);
        else
            tree.addNode(Fixed(static_cast<FilterResult>(random.integer(0, 2))), flag);
    }
    return tree;
}

TEST(OperationTree, AnswersAsTheRulesAppliedRecursivelyDo) {
    // A tree without nodes holds no points, so it answers Outside instead of reaching for a root.
    EXPECT_EQ(OperationTree().checkPoint({}, nullptr, false), Outside);
    support::Random random;
    for (int i = 0; i < 1000; ++i) {
        const OperationTree tree = randomTree(random, 2);
        ASSERT_EQ(tree.checkScan({}, nullptr), expectedOf(*tree.getRootNode())) << i;
    }
}

TEST(OperationTree, AsksTheNewestFilterFirstAndStopsWhenThatDecides) {
    // Each case gives the flag, the answer of the newest filter b and the letters expected in the
    // log. "b" means that a was never asked; "ba" means that b left the question open. A union is
    // settled by Inside, for instance, but not by Outside.
    const std::tuple<Flag, FilterResult, std::string> cases[] = {
        {Flag::Union, Inside, "b"},         {Flag::Union, Outside, "ba"},       {Flag::Subtraction, Inside, "b"},
        {Flag::Subtraction, Outside, "ba"}, {Flag::Intersection, Outside, "b"}, {Flag::Intersection, Inside, "ba"}};
    for (const auto& [flag, newest, asked] : cases) {
        std::string log;
        OperationTree tree;
        tree.addNode(Fixed(Inside, 'a', &log), flag);
        tree.addNode(Fixed(newest, 'b', &log), flag);
        // The answer is dropped on purpose: what counts here is whom the tree asked on the way to
        // it.
        tree.checkPoint({}, nullptr, false);
        EXPECT_EQ(log, asked);
    }
}

TEST(OperationTree, GrowsAndShrinksAtTheRoot) {
    OperationTree tree;
    // Popping an empty tree must do nothing.
    tree.popNode();
    // With nothing to join yet, this flag leaves no trace: the join made by the next addition
    // takes the flag of that addition, which gives "(a*b)".
    tree.addNode(Fixed(Inside, 'a'), Flag::Subtraction);
    tree.addNode(Fixed(Inside, 'b'), Flag::Intersection);
    // Keeps "(a*b)" as it stands now, for the merge further down, when the tree itself has grown.
    const OperationTree pair = tree;
    // The tree is both source and target, so the merge has to take its copy of the source before
    // the root changes.
    tree.mergeTree(tree, Flag::Subtraction);
    // Merging an empty tree must not add a join with an empty side.
    tree.mergeTree({}, Flag::Union);
    EXPECT_EQ(describe(tree.getRootNode()), "((a*b)-(a*b))");
    // The merge goes down the left children to the leaf at their end, here the first a, and puts a
    // join in its place with that leaf on the left and the merged tree on the right. So a becomes
    // "(a+(a*b))" and the rest stays.
    tree.mergeTreeToMostRightLeafNode(pair, Flag::Union);
    EXPECT_EQ(describe(tree.getRootNode()), "(((a+(a*b))*b)-(a*b))");
    // Drops the root's right side and lets the left side become the root, which leaves
    // "((a+(a*b))*b)". The back node is then the right side of the new root, b.
    tree.popNode();
    EXPECT_EQ(describe(tree.getBackNode()), "b");
    tree.popNode();
    // The pop before this one left "(a+(a*b))". Dropping the left side instead of the right leaves
    // "(a*b)".
    tree.popLeftNode();
    EXPECT_EQ(describe(tree.getRootNode()), "(a*b)");
    // The first pop leaves the lone leaf a, the second takes that leaf and leaves the tree empty.
    tree.popNode();
    tree.popNode();
    EXPECT_TRUE(tree.isEmpty());
}

TEST(OperationTree, CopiesShareNothingAndMayComeFromWithin) {
    OperationTree tree;
    for (const char name : {'a', 'b', 'c'})
        tree.addNode(Fixed(Inside, name), Flag::Union);

    PointDeletionManager deletion;
    deletion.setImpOperationTree(tree);
    // The manager is handed the very tree it holds, so it must copy that tree before it lets go of
    // the old one.
    deletion.setImpOperationTree(*deletion.getImpOperationTree());
    // A tree set in the manager gets an id of its own, whereas the annotation below keeps the id
    // of the tree it was given.
    EXPECT_NE(deletion.getImpOperationTree()->getId(), tree.getId());

    VqAnnotatedSelection annotation;
    annotation.setOperationTree(tree.copy());
    // Null leaves the tree set before in place, as the copy taken from the annotation shows.
    annotation.setOperationTree(nullptr);
    const VqAnnotatedSelection copy = annotation;
    // Clears the source after the copy was made, so the copy can pass the checks below only with a
    // tree that does not depend on the annotation.
    annotation = {};
    EXPECT_EQ(copy.getOperationTree()->getId(), tree.getId());

    *tree.getRootNode() = *tree.getRootNode()->getLeftChild();
    // The assignment above gives the root the contents of its own left child. They have to be
    // taken over before the old children go, since the source is one of them. "((a+b)+c)" thus
    // becomes "(a+b)", while the copies made earlier keep all three leaves.
    EXPECT_EQ(describe(tree.getRootNode()), "(a+b)");
    EXPECT_EQ(describe(PointDeletionManager(deletion).getImpOperationTree()->getRootNode()), "((a+b)+c)");
    EXPECT_EQ(describe(copy.getOperationTree()->getRootNode()), "((a+b)+c)");
}

// Every copy and merge of a tree refers to the parts that the tree shares, as the tree does, rather than copy them.
TEST(OperationTree, CopiesAndMergesReferToThePartsThatTheTreeShares) {
    Scene scene;
    const Tool tool = scene.tool(Kind::Sphere, {}, 1);
    OperationTree tree;
    tree.addNode(Fixed(Inside, 'a'), Flag::Union);
    tree.addNode(Fixed(Outside, 'b'), Flag::Union);
    // Hands back a tree whose root refers to a part that the source tree now refers to as well,
    // instead of holding nodes of its own.
    const OperationTree shared = tree.sharePartWithin(*tool);
    const OperationTreeNode* part = shared.getRootNode()->getSharedPart();
    ASSERT_TRUE(part);
    // Follows references to the last one, because a copy may refer to a node that itself refers to
    // the part. Comparing the ends tells whether two trees reach the same nodes, by however many
    // steps.
    const auto partOf = [](const OperationTreeNode* node) {
        while (node && node->getSharedPart())
            node = node->getSharedPart();
        return node;
    };
    OperationTree assigned, merged, mergedToLeaf, subtree;
    assigned = shared;
    // With c there first, the merge makes a join and the shared part becomes its right child,
    // which is where the checks look for it.
    merged.addNode(Fixed(Outside, 'c'), Flag::Union);
    merged.mergeTree(shared, Flag::Union);
    mergedToLeaf.addNode(Fixed(Outside, 'c'), Flag::Union);
    mergedToLeaf.mergeTreeToMostRightLeafNode(shared, Flag::Union);
    subtree.mergeSubtree(*shared.getRootNode(), Flag::Union);
    const OperationTree copied(shared);
    EXPECT_EQ(partOf(copied.getRootNode()), partOf(part));
    // The const view matters: asking a writable tree for its root makes it take its own copy of
    // what it shares, and the pointers would then differ although the assignment had shared
    // correctly.
    EXPECT_EQ(partOf(std::as_const(assigned).getRootNode()), partOf(part));
    EXPECT_EQ(partOf(std::as_const(merged).getRootNode()->getRightChild()), partOf(part));
    EXPECT_EQ(partOf(std::as_const(mergedToLeaf).getRootNode()->getRightChild()), partOf(part));
    EXPECT_EQ(partOf(std::as_const(subtree).getRootNode()), partOf(part));
    // Reading goes through a reference as though the nodes stood in the tree itself.
    EXPECT_EQ(describe(std::as_const(mergedToLeaf).getRootNode()), "(c+(a+b))");
}

// A tree that took its own copy of what it shared, through its writable root, changes that copy in place, at every
// place that refers to a part, until another tree comes to refer to it: from then on a change copies first again, and
// the other tree keeps its answers whatever route it took.
TEST(OperationTree, ATreeChangesItsOwnCopyOfWhatItSharedAloneWhicheverTreeComesToReferToIt) {
    Scene scene;
    const Tool tool = scene.tool(Kind::Sphere, {}, 1);
    // Gives the merging routes a tree with a leaf in it, so that they produce a join with the
    // shared part below it and not just the part as root.
    const auto withC = [] {
        OperationTree other;
        other.addNode(Fixed(Outside, 'c'), Flag::Union);
        return other;
    };
    // Each route makes another tree that comes to refer to what the given tree holds. The name is
    // traced, so that a failure tells which route it was.
    const std::pair<const char*, std::function<OperationTree(OperationTree&)>> routes[] = {
        {"a copy", [](OperationTree& tree) { return OperationTree(tree); }},
        {"an assignment",
         [](OperationTree& tree) {
             OperationTree other;
             other = tree;
             return other;
         }},
        {"nodes shared",
         [](OperationTree& tree) {
             OperationTree other;
             other.shareNodesOf(tree);
             return other;
         }},
        {"a merge",
         [&](OperationTree& tree) {
             OperationTree other = withC();
             other.mergeTree(tree, Flag::Union);
             return other;
         }},
        {"a merge to a leaf",
         [&](OperationTree& tree) {
             OperationTree other = withC();
             other.mergeTreeToMostRightLeafNode(tree, Flag::Union);
             return other;
         }},
        {"a part shared within a tool", [&](OperationTree& tree) { return tree.sharePartWithin(*tool); }},
    };
    for (const auto& [what, referTo] : routes) {
        SCOPED_TRACE(what);
        OperationTree tree;
        tree.addNode(Fixed(Inside, 'a'), Flag::Union);
        tree.addNode(Fixed(Outside, 'b'), Flag::Union);
        // From here on the tree and `first` refer to one part.
        const OperationTree first = tree.sharePartWithin(*tool);
        // The writable root makes the tree take its own copy. That copy is still held as a shared
        // part, so the pointer is not null, but it is no longer the one `first` refers to.
        ASSERT_TRUE(tree.getRootNode()->getSharedPart());
        EXPECT_NE(tree.getRootNode()->getSharedPart(), first.getRootNode()->getSharedPart());
        // Changes the tree's own copy, to which no other tree refers yet, so `first` must still
        // read "(a+b)".
        tree.getRootNode()->setOperationFlag(Flag::Intersection);
        EXPECT_EQ(describe(first.getRootNode()), "(a+b)");
        // Now a second tree refers to the copy that the tree has been changing in place. Its text
        // is kept, because the next change must make the tree copy once more.
        const OperationTree other = referTo(tree);
        const std::string before = describe(other.getRootNode());
        tree.getRootNode()->setOperationFlag(Flag::Subtraction);
        EXPECT_EQ(describe(tree.getRootNode()), "(a-b)");
        EXPECT_EQ(describe(other.getRootNode()), before);
        EXPECT_EQ(describe(first.getRootNode()), "(a+b)");
    }
    // Places of one tree that referred to one part refer to one copy, which a change through either changes.
    OperationTree tree;
    tree.addNode(Fixed(Inside, 'a'), Flag::Union);
    tree.addNode(Fixed(Outside, 'b'), Flag::Union);
    OperationTree twice;
    const OperationTree part = tree.sharePartWithin(*tool);
    // The first merge fills the empty tree with the part; the second joins the same part to it.
    // Both sides of the root now refer to one part, and the tree reads "((a+b)*(a+b))".
    twice.mergeTree(part, Flag::Union);
    twice.mergeTree(part, Flag::Intersection);
    // Set through the left side alone, yet expected on both: the tree takes one copy for each
    // part, not one for each place that refers to it. The source tree, which refers to the
    // original part, keeps its union.
    twice.getRootNode()->getLeftChild()->setOperationFlag(Flag::Subtraction);
    EXPECT_EQ(describe(twice.getRootNode()), "((a-b)*(a-b))");
    EXPECT_EQ(twice.getRootNode()->getLeftChild()->getSharedPart(),
              twice.getRootNode()->getRightChild()->getSharedPart());
    EXPECT_EQ(describe(tree.getRootNode()), "(a+b)");
}

TEST(OperationTree, FlattensIntoToolsThatSelectTheSamePoints) {
    Scene scene;
    scene.addTwoScans(200);
    scene.loadEverything();
    // The lasso less the sphere. As the right side of a subtraction it cannot be written as
    // further tools in a flat list, so it has to become a group.
    OperationTree nested;
    nested.addNode(*scene.tool(Kind::Lasso, {3, 3, 1}, 2), Flag::Union);
    nested.addNode(*scene.tool(Kind::Sphere, {3, 4, 1}, 1), Flag::Subtraction);
    OperationTree tree;
    tree.addNode(*scene.tool(Kind::Rectangle, {4, 4, 1}, 3), Flag::Union);
    tree.mergeTree(nested, Flag::Subtraction);
    // This filter is no tool and cannot go into the list. It adds no points to the union, so
    // leaving it out changes nothing.
    tree.addNode(Fixed(Outside), Flag::Union);
    tree.addNode(*scene.tool(Kind::Plane, {4, 1, 1}, 1), Flag::Union);

    std::vector<alPointSelect*> list;
    tree.convertToSelectionList(&scene, list);
    // The list holds bare pointers that belong to the caller; these owners free them at the end of
    // the test.
    const std::vector<Tool> owners(list.begin(), list.end());
    // The rectangle, the group made of the nested tree, and the plane.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->getSelectionName(), L"MultiSelection");
    // Both sides are worked out point by point over the two scans, so a difference of 0 means that
    // the flat list selects just what the tree does.
    EXPECT_EQ(differences(scene.heldBy(MultiPointSelect(&scene, 0, list)), scene.heldBy(tree)), 0u);

    // The list already names the second scan. The call must keep it in front and append just the
    // scan that is missing, without naming one twice.
    std::vector<VoxelTreeRunTime*> scans{&scene.scan(1)};
    tree.getAllRelatedScans(scans);
    EXPECT_THAT(scans, testing::ElementsAre(&scene.scan(1), &scene.scan(0)));
}

// Each addition puts the old root on the left of a new join, so a chain of this length is a tree
// as deep. One stack frame per link in a walk, a copy or a destructor would add up to 100,000
// frames.
constexpr int chainLength = 100'000;

/// A tool that is cheap to copy and to save, so that the chain's length is what counts. It saves nothing, and so is
/// saved as an empty region.
class Speck : public UnassignedPointSelect {
public:
    Speck() : UnassignedPointSelect(nullptr) {}
    Speck* copy() const override { return new Speck(*this); }
    bool isSaved() const override { return true; }
};

TEST(LongChain, IsTestedCopiedListedAndFlattened) {
    Scene scene;
    scene.addScan(support::randomPoints(3, VqBox({0, 0, 0}, {1, 1, 1})));
    scene.loadEverything();
    scene.addRegions(1);
    // A ball this small round the first point should hold that point alone, hence the expected 1,
    // 0, 0 at the end.
    const Tool ball = scene.tool(Kind::Sphere, scene.points()[0].position, 0.01);
    // A sphere of no size far from the scan: a tree takes no sphere tool without spheres, which would save nothing.
    const alSphereSelect nothing(&scene, alPointSelect::adding, {{{1e3, 1e3, 1e3}, 0}});
    // The ball goes in first and so ends up at the bottom of the chain. Nothing above it holds a
    // point, so the right answer is found only by going all the way down.
    scene.temp().addSelectionNode(*ball, Flag::Union);
    // Starts at 1 because the ball is the first link, which makes chainLength tools in all.
    for (int i = 1; i < chainLength; ++i)
        scene.temp().addSelectionNode(nothing, i % 2 ? Flag::Subtraction : Flag::Union);
    const OperationTree& chain = *scene.temp().getImpOperationTree();

    EXPECT_EQ(scene.temp().getSelectionListOperationFlag().size(), chainLength);
    std::vector<alPointSelect*> list;
    chain.convertToSelectionList(&scene, list);
    // The temporary owners are destroyed at the end of this statement and free the tools, so the
    // pointers left in `list` must not be used after it.
    EXPECT_EQ(std::vector<Tool>(list.begin(), list.end()).size(), chainLength);
    scene.apply();
    EXPECT_THAT(scene.each(&PointState::selected), testing::ElementsAre(1, 0, 0));
    scene.region(1).mergeSelectionNode(chain, Flag::Union);
    EXPECT_EQ(scene.regions().getAllRelatedScansByLayerId(scene.region(1).getLayerId()).size(), 1u);
}

TEST(LongChain, IsSparedByACommitMovedAndSaved) {
    Scene scene;
    scene.addRegions(1);
    Speck speck;
    for (int i = 0; i < chainLength; ++i)
        scene.region(1).addToLayer(&speck, Flag::Subtraction);
    // With the region locked, the commit below has to go through its whole chain to find what to
    // spare.
    scene.region(1).setLayerLocked(true);
    scene.commit(speck, DELETION_LAYER);
    scene.editing().updateSelectionVolumes({});

    CvqpOperationTree element;
    scene.region(1).getOperationTree()->onSave(&element);
    int depth = 0;
    // Goes down the left children by a loop and counts the deepest leaf too: 100,000 leaves make
    // 99,999 joins, and the last leaf brings the count to chainLength.
    for (const TreeNodeElement* node = element.slot<CvqpRootNode>(); node; node = node->slot<CvqpLeftChildNode>())
        ++depth;
    EXPECT_EQ(depth, chainLength);
}

TEST(LongChain, IsLoaded) {
    OperationTreeIntermNode record;
    OperationTreeNodeIntermNode* node = &record;
    // Makes chainLength - 1 joins, each with its right child beside the way down; the left child
    // at the end gets its tool after the loop.
    for (int i = 1; i < chainLength; ++i) {
        node->operationFlag = Flag::Union;
        node->rightChild = std::make_unique<OperationTreeNodeIntermNode>();
        if (i % 10 == 0) // Whole tools are dear to make.
            node->rightChild->leaf = std::make_unique<SphereSelectionNode>();
        node->leftChild = std::make_unique<OperationTreeNodeIntermNode>();
        node = node->leftChild.get();
    }
    node->leaf = std::make_unique<SphereSelectionNode>();
    OperationTree tree;
    tree.onLoad(nullptr, &record);
    // Steps 10, 20 and so on to 99,990 give 9,999 spheres, and the one at the bottom makes 10,000.
    // The children without a leaf yield no tool.
    EXPECT_EQ(tree.getTools().size(), chainLength / 10);
}

constexpr int deepLevels = 200'000;

/// The side by which each join of a deep tree goes on: always left, always right, or by turns.
enum class Side { Left, Right, ByTurns };

// By turns, even levels go left and odd ones right, counted from the root as level 0. The builders
// and the depth counters share this function, so they follow the same way down.
constexpr bool goesLeft(Side side, int level) {
    return side == Side::Left || (side == Side::ByTurns && level % 2 == 0);
}

/// `deepLevels` unions, each holding a copy of `leaf` on the side by which the tree does not go on, and `deepest` at
/// the bottom. Built node by node, since every way of growing a tree through the tree itself grows the left side.
OperationTree deepTree(Side side, const EngineSpatialFilter& leaf, const EngineSpatialFilter& deepest,
                       int levels = deepLevels) {
    OperationTree tree;
    // Two additions are the least that give the tree a join for its root. In the first round
    // below, one of the two leaves makes way for the deeper part.
    tree.addNode(leaf, Flag::Union);
    tree.addNode(leaf, Flag::Union);
    OperationTreeNode* join = tree.getRootNode();
    for (int level = 0; level < levels; ++level) {
        // The last round places the deepest leaf instead of a join. With 2 levels that gives the
        // root, one more join and the deepest leaf: as many joins as levels, and one leaf more.
        auto* deeper = level + 1 < levels ? new OperationTreeNode(Flag::Union) : new OperationTreeNode(deepest);
        if (!deeper->isLeaf()) {
            // Both sides are filled so that each join is complete; the next round swaps one of
            // these leaves for what lies deeper.
            deeper->setLeftChild(new OperationTreeNode(leaf));
            deeper->setRightChild(new OperationTreeNode(leaf));
        }
        const bool left = goesLeft(side, level);
        // Setting a child does not free the one it replaces. The old leaf is therefore taken over
        // here, before the pointer to it is overwritten, and freed at the end of the round.
        const std::unique_ptr<OperationTreeNode> replaced(left ? join->getLeftChild() : join->getRightChild());
        left ? join->setLeftChild(deeper) : join->setRightChild(deeper);
        join = deeper;
    }
    return tree;
}

/// How many joins lie on the tree's way down, counted without recursion.
int depthOf(const OperationTreeNode* node, Side side) {
    // The depth doubles as the level passed to goesLeft, so it has to start at 0 at the root, as
    // it does when the tree is built.
    int depth = 0;
    for (; node && !node->isLeaf(); ++depth)
        node = goesLeft(side, depth) ? node->getLeftChild() : node->getRightChild();
    return depth;
}

/// The same for a saved tree.
int depthOf(const CvqpOperationTree& element, Side side) {
    int depth = 0;
    for (const TreeNodeElement* node = element.slot<CvqpRootNode>(); node && !node->LeafNode; ++depth) {
        // The two children are saved as different element types. The cast brings the first to
        // their common base, without which the conditional would have no single type.
        node = goesLeft(side, depth) ? static_cast<const TreeNodeElement*>(node->slot<CvqpLeftChildNode>())
                                     : node->slot<CvqpRightChildNode>();
    }
    return depth;
}

constexpr Side everySide[] = {Side::Left, Side::Right, Side::ByTurns};

TEST(DeepTree, IsTestedCopiedSavedAndDestroyedOnEitherSide) {
    for (const Side side : everySide) {
        for (const FilterResult deepest : {Inside, Outside}) {
            SCOPED_TRACE(testing::Message()
                         << "side " << static_cast<int>(side) << ", deepest " << static_cast<int>(deepest));
            std::string asked;
            // Both leaves write into one log. With every other leaf Outside, a union answers as
            // its deepest leaf does, so a walk that stops early is caught when that leaf is
            // Inside.
            const OperationTree tree = deepTree(side, Fixed(Outside, 'o', &asked), Fixed(deepest, 'd', &asked));
            const OperationTree copy = tree;
            EXPECT_EQ(depthOf(copy.getRootNode(), side), deepLevels);
            EXPECT_EQ(copy.checkPoint({}, nullptr, false), deepest);
            if (deepest == Outside) { // A union of answers that are all outside asks every leaf once.
                // One letter from each of the 200,000 leaves beside the way down and one from the
                // deepest. More would mean that some leaf was asked twice.
                EXPECT_EQ(asked.size(), deepLevels + 1u);
            }
            CvqpOperationTree element;
            tree.onSave(&element);
            EXPECT_EQ(depthOf(element, side), deepLevels);
        }
    }
}

TEST(DeepTree, IsOverlappedOnEitherSide) {
    Scene scene; // Only rectangles and lassos can be told apart from other tools.
    // A size of 1 reaches 1 to each side, so the probe ends at x = 1 and this second square starts
    // at 8. The touching one below spans 0.5 to 2.5 and does meet the probe.
    const Tool probe = scene.tool(Kind::Rectangle, {0, 0, 0}, 1), apart = scene.tool(Kind::Rectangle, {9, 0, 0}, 1);
    const Tool touching = scene.tool(Kind::Rectangle, {1.5, 0, 0}, 1);
    OperationTree one;
    one.setRootNode(*apart);
    ASSERT_FALSE(one.getRootNode()->intersect(probe.get())) << "so that every leaf must be asked";
    for (const Side side : everySide) {
        // A false answer needs each leaf to be ruled out. The next line differs in the deepest
        // leaf alone, so its true answer has to come from the very bottom.
        EXPECT_FALSE(deepTree(side, *apart, *apart).getRootNode()->intersect(probe.get()));
        EXPECT_TRUE(deepTree(side, *apart, *touching).getRootNode()->intersect(probe.get()));
    }
}

TEST(DeepTree, IsLoadedFromARecordOnEitherSide) {
    constexpr int toolEvery = 10; // Whole tools are dear to make; the other leaves hold none and are passed over.
    for (const Side side : everySide) {
        OperationTreeIntermNode record;
        OperationTreeNodeIntermNode* node = &record;
        for (int level = 0; level < deepLevels; ++level) {
            const bool left = goesLeft(side, level);
            node->operationFlag = Flag::Union;
            auto& aside = left ? node->rightChild : node->leftChild;
            aside = std::make_unique<OperationTreeNodeIntermNode>();
            // Levels 0, 10 and so on to 199,990 give 20,000 tools; with the deepest one the tree
            // must hold 20,001.
            if (level % toolEvery == 0)
                aside->leaf = std::make_unique<SphereSelectionNode>();
            auto& deeper = left ? node->leftChild : node->rightChild;
            deeper = std::make_unique<OperationTreeNodeIntermNode>();
            node = deeper.get();
        }
        node->leaf = std::make_unique<SphereSelectionNode>();
        // Copying the record goes down the same 200,000 levels, and loading the copy must yield as
        // many tools as loading the record it came from.
        OperationTreeIntermNode copied = record;
        OperationTree tree;
        tree.onLoad(nullptr, &record);
        EXPECT_EQ(tree.getTools().size(), deepLevels / toolEvery + 1u);
        OperationTree again;
        again.onLoad(nullptr, &copied);
        EXPECT_EQ(again.getTools().size(), tree.getTools().size());
    }
}

TEST(DeepTree, HasItsPointsMarkedByTheSelectionPassOnEitherSide) {
    Scene scene;
    scene.addTwoScans(50);
    scene.loadEverything();
    // The other leaves hold no points, so the region must hold what this tool holds by itself,
    // which is worked out beforehand without any tree.
    const Tool deepest = scene.leftOf(4);
    const std::vector<int> expected = scene.heldBy(*deepest);
    // If the tool held all points or none, a pass that ignored the tree could still agree with the
    // expectation.
    ASSERT_TRUE(isMixed(expected));
    for (const Side side : everySide) {
        scene.deletion().setImpOperationTree(deepTree(side, Fixed(Outside), *deepest));
        scene.apply();
        EXPECT_EQ(
            differences(scene.each([](const PointState& point) { return point.region == DELETION_LAYER; }), expected),
            0u);
    }
}

TEST(DeepTree, FlattensIntoGroupsAsDeepThatCopyAndGoAtAnyDepth) {
    constexpr int ownType = 1, leafLayer = 3, deepestLayer = 5;
    // The two tools differ in layer, and their own type 1 differs from the union's 0, so the
    // checks can tell a value that was kept from one that flattening set.
    Speck leaf, deepest;
    leaf.setSelectionType(ownType);
    leaf.setLayerIndex(leafLayer);
    deepest.setSelectionType(ownType);
    deepest.setLayerIndex(deepestLayer);
    std::vector<alPointSelect*> list;
    deepTree(Side::Right, leaf, deepest).convertToSelectionList(nullptr, list);
    const std::vector<Tool> owners(list.begin(), list.end());
    // The root's left leaf, and one group for everything on its right.
    ASSERT_EQ(list.size(), 2u);
    const Tool copy(list[1]->copy());
    // Each group holds a copy of the leaf with its own type and then the next group, or at last the deepest tool, which
    // joins by the union; all stand in the layer of the outermost group's first tool.
    for (const alPointSelect* outermost : {list[1], copy.get()}) {
        int groups = 0;
        const alPointSelect* tool = outermost;
        // The cast gives null at the deepest tool, which ends the loop after the groups have been
        // counted one inside the other.
        for (; const auto* group = dynamic_cast<const MultiPointSelect*>(tool); ++groups) {
            const std::vector<const alPointSelect*> members = group->getAllSelections();
            ASSERT_EQ(members.size(), 2u) << groups;
            ASSERT_EQ(members[0]->getSelectionType(), ownType) << groups;
            ASSERT_EQ(members[0]->getLayerIndex(), leafLayer) << groups;
            ASSERT_EQ(group->getSelectionType(), static_cast<int>(Flag::Union)) << groups;
            ASSERT_EQ(group->getLayerIndex(), leafLayer) << groups;
            tool = members[1];
        }
        // The root becomes the list itself and each join below it a group, hence one group fewer
        // than there are joins.
        EXPECT_EQ(groups, deepLevels - 1);
        // This tool went in with type 1 and layer 5. It comes out with the type of the union that
        // joins it and with layer 3.
        EXPECT_EQ(tool->getSelectionType(), static_cast<int>(Flag::Union));
        EXPECT_EQ(tool->getLayerIndex(), leafLayer);
    }
}

/// How a random tree goes on at each join: by its left child, by its right child, by turns, or by either at random
/// with small subtrees on the other side.
enum class Shape { LeftDeep, RightDeep, ZigZag, Mixed };

/// Random trees of tools round the x axis, told apart by their layer index. A square of side 2 round the origin
/// overlaps only the tools near it.
class OverlapTrees {
public:
    explicit OverlapTrees(Scene& scene) : m_scene(scene) {}

    // Grows from the bottom up: starts with a leaf and in each round puts a join above what there
    // is, with something new beside it. One leaf gives a tree without joins. For the mixed shape
    // the number counts the steps of the main way, as the subtrees beside it bring leaves of their
    // own.
    std::unique_ptr<OperationTreeNode> tree(Shape shape, int leaves) {
        std::unique_ptr<OperationTreeNode> below = leaf();
        for (int level = 1; level < leaves; ++level) {
            auto join = std::make_unique<OperationTreeNode>(flag());
            const bool left = shape == Shape::LeftDeep || (shape == Shape::ZigZag && level % 2 == 0) ||
                              (shape == Shape::Mixed && m_random.integer(0, 1) == 0);
            // One side in four of a mixed tree is a small tree of two to four leaves. Its shape is
            // drawn from the first three and is never mixed, so this call goes no deeper than one
            // level.
            std::unique_ptr<OperationTreeNode> beside =
                shape == Shape::Mixed && m_random.integer(0, 3) == 0
                    ? tree(static_cast<Shape>(m_random.integer(0, 2)), m_random.integer(2, 4))
                    : leaf();
            join->setLeftChild(left ? below.release() : beside.release());
            join->setRightChild(left ? beside.release() : below.release());
            below = std::move(join);
        }
        return below;
    }

private:
    std::unique_ptr<OperationTreeNode> leaf() {
        // One tool in eight lies near the origin. With a reach of 0.3, one at 1.2 begins at 0.9
        // and still meets the square that ends at 1, while one at 3 begins at 2.7 and is clear of
        // it.
        const double x = m_random.integer(0, 7) == 0 ? m_random.real(-1.2, 1.2) : m_random.real(3, 9);
        Tool tool;
        switch (m_random.integer(0, 29)) {
        case 0:
            return std::make_unique<OperationTreeNode>(Fixed(Inside)); // No tool: it may overlap anything.
        case 1:
            return std::make_unique<OperationTreeNode>(Flag::Union); // No filter and no children: an empty region.
        case 2:
            tool = m_scene.tool(Kind::Sphere, {x, 0, 0}, 0.3); // Never told apart from a square.
            break;
        case 3:
        case 4:
            tool = m_scene.tool(Kind::MultiPlane, {x, 0, 0}, 0.3);
            break;
        default:
            tool = m_scene.tool(Kind::Rectangle, {x, 0, 0}, 0.3);
        }
        // Counts on across all trees of this object, so each tool has its own number in the text.
        // Numbers start at 1, which leaves 0 for the committed square.
        tool->setLayerIndex(++m_leaves);
        return std::make_unique<OperationTreeNode>(*tool);
    }

    Flag flag() {
        const int pick = m_random.integer(0, 19);
        // Picks of 0 to 10 give union and 11 to 17 subtraction, through which the search for a
        // spared part goes on down. Of the rest, 18 gives intersection and 19 a flag of no known
        // operation, both of which stop it.
        return pick < 11 ? Flag::Union : pick < 18 ? Flag::Subtraction : static_cast<Flag>(pick - 16);
    }

    Scene& m_scene;
    support::Random m_random;
    int m_leaves = 0;
};

/// A tree whose root is `top`.
OperationTree treeOf(std::unique_ptr<OperationTreeNode> top) {
    OperationTree tree;
    // A lone filter is handed over as a copy. A node with neither filter nor children is no leaf;
    // it takes the way below and leaves a root whose children are null.
    if (top->isLeaf()) {
        tree.setRootNode(*top->getImpFilter());
        return tree;
    }
    // The two fillers exist to give the tree a join as its root, whose children and flag are then
    // exchanged for those of `top`.
    tree.addNode(Fixed(Inside), Flag::Union);
    tree.addNode(Fixed(Inside), Flag::Union);
    OperationTreeNode& root = *tree.getRootNode();
    // Takes over the fillers before their pointers are overwritten, so that they are freed on
    // return.
    const std::unique_ptr<OperationTreeNode> left(root.getLeftChild()), right(root.getRightChild());
    root.setLeftChild(top->getLeftChild());
    root.setRightChild(top->getRightChild());
    root.setOperationFlag(top->getOperationFlag());
    // The children now belong to the tree. `top` has to let go of them before it is destroyed
    // here, or they would be freed twice.
    top->setLeftChild(nullptr);
    top->setRightChild(nullptr);
    return tree;
}

/// Each leaf by its layer index, or "f" for a filter that is no tool; each join with its flag.
std::string shapeOf(const OperationTreeNode* node) {
    // Stands for a missing child, so a node with neither filter nor children reads "(_+_)".
    if (!node)
        return "_";
    if (node->isLeaf())
        return node->getTool() ? std::to_string(node->getTool()->getLayerIndex()) : "f";
    const int flag = static_cast<int>(node->getOperationFlag());
    // The range is checked because the random trees also carry the flag 3, which is written as
    // '?'.
    return '(' + shapeOf(node->getLeftChild()) + (flag >= 0 && flag < 3 ? "+-*"[flag] : '?') +
           shapeOf(node->getRightChild()) + ')';
}

void collectNodes(const OperationTreeNode& node, std::vector<const OperationTreeNode*>& nodes) {
    // Lists a node before its children, so the first entry is the node that was passed in and the
    // size is the count of joins and leaves together.
    nodes.push_back(&node);
    for (const OperationTreeNode* child : {node.getLeftChild(), node.getRightChild()})
        if (child)
            collectNodes(*child, nodes);
}

/// The overlap test's rules, applied recursively to every pair of tools.
bool overlaps(const OperationTreeNode& node, const alPointSelect& tool) {
    // A filter that is no tool cannot be told apart from anything, so it counts as overlapping.
    if (node.isLeaf())
        return !node.getTool() || mayOverlap(tool, *node.getTool());
    // Neither filter nor children: an empty region, which meets nothing.
    if (!node.isJoin())
        return false;
    switch (node.getOperationFlag()) {
    case Flag::Union:
        return overlaps(*node.getRightChild(), tool) || overlaps(*node.getLeftChild(), tool);
    case Flag::Subtraction:
        // What is taken away cannot add a place where the two meet, so the right side is not
        // asked.
        return overlaps(*node.getLeftChild(), tool);
    default:
        // Intersections and unknown flags are not looked into; the answer stays on the careful
        // side.
        return true;
    }
}

/// What a commit of `tool` spares of a locked region, found recursively: the smallest subtree that holds all the
/// region may share with the tool, down through unions and subtractions.
const OperationTreeNode* sparedPart(const OperationTreeNode& node, const alPointSelect& tool) {
    // A leaf or an empty region cannot be narrowed further: it is spared whole or not at all.
    if (!node.isJoin())
        return overlaps(node, tool) ? &node : nullptr;
    const Flag flag = node.getOperationFlag();
    if (flag != Flag::Union && flag != Flag::Subtraction)
        return &node;
    // With the right side clear of the tool, the left side alone settles what the two share, for a
    // union and a subtraction alike. In "((1+2)-3)" with only 1 near the tool, this step drops 3,
    // then 2, and ends at the leaf 1.
    if (!overlaps(*node.getRightChild(), tool))
        return sparedPart(*node.getLeftChild(), tool);
    if (overlaps(*node.getLeftChild(), tool))
        return &node;
    // Here only the right side meets the tool. In a union that side is what they share; in a
    // subtraction it is merely taken away from a left side that has nothing there, so nothing is
    // to be spared.
    return flag == Flag::Union ? sparedPart(*node.getRightChild(), tool) : nullptr;
}

TEST(TreeOverlap, AnswersAndSparesAsARecursiveWalkDoesOnTreesOfEveryShape) {
    Scene scene;
    scene.addRegions(2);
    constexpr int locked = 1, target = 2;
    const std::vector<int> layers{locked, target};
    const Tool square = scene.tool(Kind::Rectangle, {0, 0, 0}, 1);
    // The number by which the square shows in the expected text; the tools of the trees start at
    // 1.
    square->setLayerIndex(0);
    OverlapTrees trees(scene);
    support::Random random;
    // Tell how many of the 240 trees led to each of the two outcomes that are checked at the end.
    int sparedNothing = 0, sparedDeepWithin = 0;
    for (const Shape shape : {Shape::LeftDeep, Shape::RightDeep, Shape::ZigZag, Shape::Mixed}) {
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(shape) << ", tree " << i);
            const OperationTree tree = treeOf(trees.tree(shape, random.integer(1, 40)));
            const OperationTreeNode& root = *tree.getRootNode();

            // Alone, and with one object asked about every node in a random order, so that it meets nodes whose
            // subtrees it has answered in part.
            std::vector<const OperationTreeNode*> nodes;
            collectNodes(root, nodes);
            std::ranges::shuffle(nodes, random.engine());
            TreeOverlap shared(square.get());
            for (const OperationTreeNode* node : nodes) {
                // Asks through the node, with nothing remembered from earlier nodes. The next
                // check puts the same question to the object that serves the whole tree, so the
                // two must agree whatever that object has kept.
                ASSERT_EQ(node->intersect(square.get()), overlaps(*node, *square)) << shapeOf(node);
                ASSERT_EQ(shared.intersect(*node), overlaps(*node, *square)) << shapeOf(node);
            }

            auto* region = new alLayer;
            region->setLayerIndex(locked);
            region->mergeSelectionNode(tree, Flag::Union);
            // The lock is what makes the commit below leave this region its points.
            region->setLayerLocked(true);
            scene.regions().addLayer(region);
            scene.editing().addSelectionNode(square.get(), Flag::Union, target, &layers);
            // A region of one leaf is expected to be spared whole, whether or not it meets the
            // square. The search for a smaller part applies to anything else.
            const OperationTreeNode* part = root.isLeaf() ? &root : sparedPart(root, *square);
            std::vector<const OperationTreeNode*> partNodes;
            if (part)
                collectNodes(*part, partNodes);
            sparedNothing += !part;
            // Counts parts with less than a quarter of the tree's nodes. In a tree of 39 nodes,
            // that is a part of 9 or fewer.
            sparedDeepWithin += part && partNodes.size() * 4 < nodes.size();
            // The target must hold the square, numbered 0, less the spared part, or the square
            // alone when nothing is to be spared.
            ASSERT_EQ(shapeOf(scene.region(target).getOperationTree()->getRootNode()),
                      part ? "(0-" + shapeOf(part) + ')' : "0")
                << shapeOf(&root);
            // Taking a part of the locked region for the target must leave the region's own tree
            // as it was.
            ASSERT_EQ(shapeOf(scene.region(locked).getOperationTree()->getRootNode()), shapeOf(&root));
            // Undoes the commit, which empties the target for the next tree.
            scene.editing().removeSelectionNode(square.get(), target, &layers);
            ASSERT_TRUE(scene.region(target).getOperationTree()->isEmpty());
        }
    }
    // The trees lead the walk to each of its ends: nothing to spare, and a small part found deep down.
    EXPECT_GT(sparedNothing, 20);
    EXPECT_GT(sparedDeepWithin, 15);
}

/// A tool that gives one answer to every test, one to every question of overlap and one to whether a box lies inside
/// it, and is cheap to copy. A mark other than 0 gives it one triangle volume that bears it. It counts how often it is
/// placed, converted and carried into another system.
class Plain : public UnassignedPointSelect {
public:
    // Kept outside the tool, so that all copies made from one Plain add to the same counts.
    struct Calls {
        int placed = 0;
        int converted = 0;
        int followed = 0;
    };

    // Without counters the tool must not be moved, converted or carried over, since those three
    // methods use the pointer unchecked.
    Plain(FilterResult answer, bool meets, bool holdsBoxes, int mark, Calls* calls = nullptr)
        : UnassignedPointSelect(nullptr), m_answer(answer), m_meets(meets), m_holdsBoxes(holdsBoxes), m_mark(mark),
          m_calls(calls) {}

    FilterResult checkScan(const VqBox&, const VoxelTreeRunTime*) const override { return m_answer; }
    FilterResult checkVoxelContainer(const VqBox&, const VoxelContainer*) const override { return m_answer; }
    FilterResult checkPoint(const VqVector3d&, const VoxelContainer*, bool) const override { return m_answer; }
    bool intersects(const VqBox&) const override { return m_meets; }
    bool intersects(const alPointSelect*) const override { return m_meets; }
    bool pointInLimitBox(const VqVector3f&) const override { return m_meets; }
    // The opposite of the overlap answer, so that one rule covers a whole group: it holds just
    // when no tool in the group meets anything.
    bool boxTestsHoldForPoints() const override { return !m_meets; }
    bool isSaved() const override { return true; } // as an empty region
    bool isBoundDefinitelyInside(const VqBox&, const VoxelTreeRunTime*) const override { return m_holdsBoxes; }
    std::vector<alTriangleSelectionVolume> getTriangleSelectionVolume() const override {
        if (m_mark == 0)
            return {};
        alTriangleSelectionVolume volume;
        // The mark travels in one coordinate, from which volumeMarks reads it back to learn which
        // tools gave volumes and in what order.
        volume.nearCorners[0].x = m_mark;
        return {volume};
    }
    bool updateSelectionVolumesByOffset(const VqTransform&) override { return ++m_calls->placed > 0; }
    bool updateVolumes(VqEngineState*) override { return ++m_calls->converted > 0; }
    bool followCoordinateSystem(VqEngineState*, const std::wstring&) override { return ++m_calls->followed > 0; }
    Plain* copy() const override { return new Plain(*this); }

private:
    FilterResult m_answer;
    bool m_meets;
    bool m_holdsBoxes;
    int m_mark;
    Calls* m_calls;
};

const MultiPointSelect* asGroup(const alPointSelect* tool) {
    return dynamic_cast<const MultiPointSelect*>(tool);
}

/// The rules of a group, spelt out and applied recursively.
struct GroupRules {
    static FilterResult answer(const alPointSelect& tool) {
        const MultiPointSelect* group = asGroup(&tool);
        if (!group)
            return tool.checkScan({}, nullptr);
        // Children act in order, each on the result of those before it. Adding Inside, taking away
        // Intersects and then adding Outside goes Inside, Intersects, Intersects.
        FilterResult region = Outside;
        for (const alPointSelect* child : group->getAllSelections()) {
            const FilterResult r = answer(*child);
            if (child->getSelectionType() == alPointSelect::adding)
                region = r == Inside ? Inside : r == Intersects && region != Inside ? Intersects : region;
            else
                region = r == Inside ? Outside : r == Intersects && region != Outside ? Intersects : region;
        }
        return region;
    }

    static bool meets(const alPointSelect& tool) {
        const MultiPointSelect* group = asGroup(&tool);
        if (!group)
            return tool.intersects(VqBox());
        // The types do not matter here: a tool that takes away counts as meeting too. An empty
        // group meets nothing.
        return std::ranges::any_of(group->getAllSelections(), [](const alPointSelect* child) { return meets(*child); });
    }

    static bool holds(const alPointSelect& tool) {
        const MultiPointSelect* group = asGroup(&tool);
        if (!group)
            return tool.isBoundDefinitelyInside({}, nullptr);
        // Follows the children that hold the box whole. The first that adds, with source 0, puts
        // the box in; a later one of type 1 takes it out, and one of type 0 puts it back, whatever
        // its source.
        enum { Undecided, In, Out } state = Undecided;
        for (const alPointSelect* child : group->getAllSelections()) {
            // A child that does not hold the box but meets it may cut it, so the answer is no at
            // once, even if a later child would hold the box. One that does not meet it has no
            // say.
            if (!holds(*child)) {
                if (meets(*child))
                    return false;
                continue;
            }
            const int type = child->getSelectionType();
            if (state == Undecided && type == 0 && child->getSelectionSource() == 0)
                state = In;
            else if (state == In && type == 1)
                state = Out;
            else if (state == Out && type == 0)
                state = In;
        }
        // Still undecided counts as no, so an empty group holds nothing.
        return state == In;
    }

    /// The marks of the volumes, those of a later child first.
    static void marks(const alPointSelect& tool, std::vector<double>& out) {
        const MultiPointSelect* group = asGroup(&tool);
        if (!group) {
            for (const alTriangleSelectionVolume& volume : tool.getTriangleSelectionVolume())
                out.push_back(volume.nearCorners[0].x);
            return;
        }
        // Backwards at each level: children 1, 2 and a group of 3 and 4 give 4, 3, 2, 1.
        const std::vector<const alPointSelect*> children = group->getAllSelections();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            marks(**child, out);
    }
};

std::vector<double> volumeMarks(const alPointSelect& tool) {
    std::vector<double> marks;
    for (const alTriangleSelectionVolume& volume : tool.getTriangleSelectionVolume())
        marks.push_back(volume.nearCorners[0].x);
    return marks;
}

Tool randomGroup(support::Random& random, int depth, int& marks) {
    MultiPointSelect::OwnedTools members;
    // May be zero, so empty groups occur at the top as well as nested.
    for (int count = random.integer(0, 4); count > 0; --count) {
        // The counter is shared with the nested calls and raised before use. Each tool thus has a
        // mark of its own, starting at 1, as 0 would mean no volume.
        Tool member = depth > 0 && random.integer(0, 2) == 0
                          ? randomGroup(random, depth - 1, marks)
                          : std::make_unique<Plain>(static_cast<FilterResult>(random.integer(0, 2)),
                                                    random.integer(0, 1) == 1, random.integer(0, 1) == 1, ++marks);
        member->setSelectionType(random.integer(0, 2));
        member->setSelectionSource(random.integer(0, 1));
        members.emplace_back(member.release());
    }
    return std::make_unique<MultiPointSelect>(nullptr, 0, std::move(members));
}

TEST(Group, AnswersAsItsRulesAppliedRecursivelyDo) {
    support::Random random;
    for (int i = 0; i < 2000; ++i) {
        int marks = 0;
        const Tool group = randomGroup(random, 3, marks);
        ASSERT_EQ(group->checkScan({}, nullptr), GroupRules::answer(*group)) << i;
        ASSERT_EQ(group->checkVoxelContainer({}, nullptr), GroupRules::answer(*group)) << i;
        ASSERT_EQ(group->checkPoint({}, nullptr, false), GroupRules::answer(*group)) << i;
        ASSERT_EQ(group->intersects(VqBox()), GroupRules::meets(*group)) << i;
        // Any tool would serve as the argument, since Plain ignores it; the group itself is simply
        // at hand.
        ASSERT_EQ(group->intersects(group.get()), GroupRules::meets(*group)) << i;
        ASSERT_EQ(group->pointInLimitBox({}), GroupRules::meets(*group)) << i;
        ASSERT_EQ(group->boxTestsHoldForPoints(), !GroupRules::meets(*group)) << i;
        ASSERT_EQ(group->isBoundDefinitelyInside({}, nullptr), GroupRules::holds(*group)) << i;
        std::vector<double> expected;
        GroupRules::marks(*group, expected);
        ASSERT_EQ(volumeMarks(*group), expected) << i;
    }
}

constexpr int groupDepth = 100'000;

/// Runs `body` on a thread whose stack is far smaller than a recursion through `groupDepth` groups would need, and
/// waits for it.
void onSmallStack(std::function<void()> body) {
    // Spread over 100,000 levels this leaves about five bytes for each, less than a return address
    // on a 64-bit platform, so a walk with one frame per level cannot fit.
    constexpr std::size_t stackBytes = 512 * 1024;
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    // Captures nothing, so it converts to the plain function pointer that pthread_create takes.
    // The body comes in through the untyped argument.
    const auto run = [](void* function) -> void* {
        (*static_cast<std::function<void()>*>(function))();
        return nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    // `body` lives in this frame and the thread uses it by address, so the function must not
    // return before the thread has ended.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

enum class Nesting { FlattenedRightDeep, FlattenedByTurns, Direct };

/// A group with `groupDepth` or more groups nested in it, and every tool in them but `deepest` a copy of `leaf`.
Tool deepGroup(Nesting nesting, const Plain& leaf, const Plain& deepest) {
    // Wraps the deepest tool again and again, from the inside out. Levels 0 to groupDepth make the
    // outermost group and groupDepth groups within it.
    if (nesting == Nesting::Direct) {
        Tool group(deepest.copy());
        for (int level = 0; level <= groupDepth; ++level) {
            MultiPointSelect::OwnedTools members;
            members.emplace_back(leaf.copy());
            // Gives up the inner group before `group` is assigned anew, as the assignment would
            // otherwise destroy it.
            members.emplace_back(group.release());
            group = std::make_unique<MultiPointSelect>(nullptr, 0, std::move(members));
        }
        return group;
    }
    // A tree that goes by turns nests a group at every second level.
    const bool right = nesting == Nesting::FlattenedRightDeep;
    // Going right, 100,001 joins give 100,000 groups, as the root becomes the list. By turns it
    // takes 200,001 joins for as many, because a left child that is a join goes into the same list
    // and only one on the right becomes a group.
    std::vector<alPointSelect*> list;
    deepTree(right ? Side::Right : Side::ByTurns, leaf, deepest, right ? groupDepth + 1 : 2 * groupDepth + 1)
        .convertToSelectionList(nullptr, list);
    // The new group takes over the listed tools, so nothing else may free them.
    return std::make_unique<MultiPointSelect>(nullptr, 0, MultiPointSelect::OwnedTools(list.begin(), list.end()));
}

/// The groups nested in `top`, and the deepest of them, found without recursion.
std::pair<int, const MultiPointSelect*> nestedGroups(const alPointSelect& top) {
    // Follows the first group found at each level and does not count `top`, which must itself be a
    // group.
    int count = 0;
    const MultiPointSelect* deepest = asGroup(&top);
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const alPointSelect* child : deepest->getAllSelections()) {
            if (const MultiPointSelect* group = asGroup(child)) {
                deepest = group;
                deeper = true;
                ++count;
                break;
            }
        }
    }
    return {count, deepest};
}

/// The tools other than groups in `top` and the groups nested in it, counted without recursion.
int toolsIn(const alPointSelect& top) {
    int count = 0;
    // A list of tools still to visit takes the place of the call stack. The order of visits does
    // not matter for a count.
    for (std::vector<const alPointSelect*> pending{&top}; !pending.empty();) {
        const alPointSelect* tool = pending.back();
        pending.pop_back();
        if (const MultiPointSelect* group = asGroup(tool))
            std::ranges::copy(group->getAllSelections(), std::back_inserter(pending));
        else
            ++count;
    }
    return count;
}

/// How deep the saved groups nest, counted without recursion.
int savedDepth(const CvqpImpFilter& element) {
    int depth = 0;
    // Counts the outermost group too, so the result is one more than nestedGroups gives for the
    // same tool.
    for (const CvqpMultiSelection* group = element.slot<CvqpMultiSelection>(); group; ++depth) {
        const std::vector<CvqpMultiSelection*> nested =
            group->slot<CvqpMultiSelectionList>()->list<CvqpMultiSelection>();
        group = nested.empty() ? nullptr : nested.front();
    }
    return depth;
}

TEST(DeepGroup, IsTestedMovedConvertedCopiedSavedAndDestroyedAtAnyDepth) {
    Scene scene; // a state whose system the tools follow
    const VqBox bounds({0, 0, 0}, {1, 1, 1});
    const VqTransform offset = VqTransform::translation({5, -2, 1});
    for (const Nesting nesting : {Nesting::FlattenedRightDeep, Nesting::FlattenedByTurns, Nesting::Direct})
        onSmallStack([&] {
            // Where nothing counts, every walk goes through the whole group; once is enough.
            for (const bool deepestCounts : {true, false}) {
                if (!deepestCounts && nesting != Nesting::Direct)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "nesting " << static_cast<int>(nesting) << ", deepest counts " << deepestCounts);
                // Only the deepest tool can change an answer, so every walk has to reach it.
                Plain::Calls calls;
                // Answers Outside, meets nothing, holds no box and gives no volume, so it cannot
                // hide a walk that stopped early.
                Plain leaf(Outside, false, false, 0, &calls);
                Plain deepest(deepestCounts ? Inside : Outside, deepestCounts, deepestCounts, 1, &calls);
                // The boxes are set before the copies are made, so that the groups have bounds
                // whose move can be checked below.
                leaf.setBoundingBox(bounds);
                deepest.setBoundingBox(bounds);
                const Tool made = deepGroup(nesting, leaf, deepest);
                alPointSelect& top = *made;
                const auto [groups, innermost] = nestedGroups(top);
                ASSERT_GE(groups, groupDepth);

                const FilterResult expected = deepestCounts ? Inside : Outside;
                EXPECT_EQ(top.checkScan({}, nullptr), expected);
                EXPECT_EQ(top.checkVoxelContainer({}, nullptr), expected);
                EXPECT_EQ(top.checkPoint({}, nullptr, false), expected);
                EXPECT_EQ(top.intersects(bounds), deepestCounts);
                EXPECT_EQ(top.intersects(&top), deepestCounts);
                EXPECT_EQ(top.pointInLimitBox({}), deepestCounts);
                EXPECT_EQ(top.boxTestsHoldForPoints(), !deepestCounts);
                EXPECT_EQ(top.isBoundDefinitelyInside(bounds, nullptr), deepestCounts);
                // The deepest tool bears mark 1 in both rounds, so its volume is expected even
                // where it counts for no other answer.
                EXPECT_EQ(volumeMarks(top), std::vector<double>{1});

                {
                    // The block makes the copy go here, on the small stack, so that destroying it
                    // is tested at this depth as well.
                    const Tool copy(top.copy());
                    EXPECT_EQ(nestedGroups(*copy).first, groups);
                    EXPECT_EQ(copy->checkPoint({}, nullptr, false), expected);
                }
                {
                    CvqpImpFilter element;
                    top.onSave(&element);
                    EXPECT_EQ(savedDepth(element), groups + 1);
                }

                const int tools = toolsIn(top);
                EXPECT_TRUE(top.updateSelectionVolumesByOffset(offset));
                // Equal counts mean that each tool was moved once: none was left out, and none was
                // moved a second time through an outer group.
                EXPECT_EQ(calls.placed, tools);
                EXPECT_EQ(innermost->getBoundingBox(), bounds.getTransformed(offset));
                EXPECT_TRUE(top.updateVolumes(&scene));
                EXPECT_EQ(calls.converted, tools);
                EXPECT_TRUE(top.followCoordinateSystem(&scene, L""));
                EXPECT_EQ(calls.followed, tools);
            }
        });
}

TEST(DeepGroup, IsCommittedBesideALockedRegionMovedAndUndone) {
    Scene scene;
    scene.addTwoScans(25);
    scene.loadEverything();
    scene.addRegions(1);
    // The probe can be told apart from every tool of the group but the deepest, so the overlap is sought to the end.
    const Tool apart = scene.tool(Kind::Rectangle, {30, 30, 0}, 1);
    apart->setPointCloudEditTrees({}); // so that its points are ruled out at once
    // Spans 0.5 to 3.5 in x and y, and the probe below 2 to 4, so they share some points and each
    // can hold others alone.
    const Tool deepest = scene.tool(Kind::Rectangle, {2, 2, 0}, 1.5);
    const Tool probe = scene.tool(Kind::Rectangle, {3, 3, 0}, 1);
    std::vector<alPointSelect*> list;
    deepTree(Side::Right, *apart, *deepest, groupDepth + 1).convertToSelectionList(&scene, list);
    const std::vector<Tool> owners(list.begin(), list.end());
    ASSERT_EQ(list.size(), 2u);

    onSmallStack([&] {
        scene.commit(*apart, 1); // so that the commit beside the region asks the group whether it may overlap
        scene.commit(*list[1], 1);
        scene.region(1).setLayerLocked(true);
        // Has to find what the locked region shares with the probe, down to the deepest tool of
        // the group.
        scene.commit(*probe, DELETION_LAYER);
        scene.editing().updateSelectionVolumes({});
        scene.apply();
    });
    const std::vector<int> inGroup = scene.heldBy(*deepest), inProbe = scene.heldBy(*probe);
    ASSERT_TRUE(isMixed(inGroup));
    std::vector<int> expected;
    // A point that both hold stays in the locked region 1; only one that the probe alone holds
    // goes to the deletion layer.
    for (std::size_t i = 0; i < inGroup.size(); ++i)
        expected.push_back(inGroup[i] ? 1 : inProbe[i] ? DELETION_LAYER : 0);
    // Without points held by the probe alone, the comparison would say nothing of the commit to
    // the deletion layer.
    ASSERT_NE(std::ranges::count(expected, DELETION_LAYER), 0);
    EXPECT_EQ(differences(scene.each(&PointState::region), expected), 0u);

    onSmallStack([&] { scene.undo(*probe, DELETION_LAYER); });
    EXPECT_TRUE(scene.deletion().getImpOperationTree()->isEmpty());
}

TEST(DeepGroup, IsLoadedFromARecordNestedAtAnyDepth) {
    onSmallStack([] {
        // Each record holds the next, and the deepest one misses one of its two members.
        MultiSelectionNode record;
        MultiSelectionNode* node = &record;
        for (int level = 0; level < groupDepth; ++level) {
            node->childCount = 1;
            node = &node->multiSelections.emplace_back();
            node->parentIndex = 0;
        }
        // Announces two members but supplies just the one with index 1, so index 0 stays empty and
        // the innermost group is incomplete.
        node->childCount = 2;
        node->spheres.emplace_back().parentIndex = 1;

        // Copying the record goes through the whole nesting, and the group is loaded from the
        // copy, which leaves the original for the move below.
        MultiSelectionNode copied = record;
        MultiPointSelect group;
        group.onLoad(nullptr, &copied);
        const auto [groups, innermost] = nestedGroups(group);
        EXPECT_EQ(groups, groupDepth);
        EXPECT_EQ(toolsIn(group), 1);
        EXPECT_TRUE(innermost->isIncomplete());
        EXPECT_TRUE(group.isIncomplete()) << "a group whose member is incomplete is incomplete itself";

        // The source lies inside the record being assigned to, so its contents must be taken over
        // before the old ones are destroyed. The outermost level falls away, which leaves one
        // nesting fewer.
        record = std::move(record.multiSelections.front());
        int depth = 0;
        for (const MultiSelectionNode* nested = &record; !nested->multiSelections.empty(); ++depth)
            nested = &nested->multiSelections.front();
        EXPECT_EQ(depth, groupDepth - 1);
    });
}

/// A square that counts how often it is asked whether it meets another tool.
class CountingSquare : public alRectanglePointSelect {
public:
    // Takes a copy of the given tool, which must be a rectangle, as the cast to a reference throws
    // otherwise. The counter is borrowed and has to outlive the square.
    CountingSquare(const alPointSelect& square, int& asked)
        : alRectanglePointSelect(dynamic_cast<const alRectanglePointSelect&>(square)), m_asked(asked) {}

    using alRectanglePointSelect::intersects;
    // Declaring this overload would hide the inherited one for boxes, which the using declaration
    // above keeps within reach.
    bool intersects(const alPointSelect* other) const override {
        ++m_asked;
        return alRectanglePointSelect::intersects(other);
    }

private:
    int& m_asked;
};

TEST(TreeOverlap, ACommitAsksAboutEachToolOfALockedRegionOnceWhateverItsShape) {
    constexpr int leaves = 400, locked = 1, target = 2;
    for (const Shape shape : {Shape::LeftDeep, Shape::RightDeep, Shape::ZigZag}) {
        SCOPED_TRACE(static_cast<int>(shape));
        Scene scene;
        scene.addRegions(2);
        const Tool overlapping = scene.tool(Kind::Rectangle, {0, 0, 0}, 1);
        const Tool apart = scene.tool(Kind::Rectangle, {10, 0, 0}, 1);
        // Only the deepest square meets the commit, so that each join on the way down to it is passed.
        auto below = std::make_unique<OperationTreeNode>(*overlapping);
        for (int level = 1; level < leaves; ++level) {
            auto join = std::make_unique<OperationTreeNode>(Flag::Union);
            const bool goesOnLeft = shape == Shape::LeftDeep || (shape == Shape::ZigZag && level % 2 == 0);
            auto beside = std::make_unique<OperationTreeNode>(*apart);
            join->setLeftChild(goesOnLeft ? below.release() : beside.release());
            join->setRightChild(goesOnLeft ? beside.release() : below.release());
            below = std::move(join);
        }
        scene.region(locked).mergeSelectionNode(treeOf(std::move(below)), Flag::Union);
        scene.region(locked).setLayerLocked(true);

        int asked = 0;
        CountingSquare square(*overlapping, asked);
        const std::vector<int> layers{locked, target};
        ASSERT_TRUE(scene.editing().addSelectionNode(&square, Flag::Union, target, &layers));
        // The square itself and the one overlapping tool that it spares: the 399 others must have
        // been dropped on the way down.
        EXPECT_EQ(scene.region(target).getOperationTree()->getTools().size(), 2u);
        // One question for each tool at the most. Asking anew at each join about everything below
        // it could take some 80,000 questions for 400 tools.
        EXPECT_LE(asked, leaves);
    }
}

} // namespace
} // namespace edit_test
