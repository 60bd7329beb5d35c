#include <tests/edit/edit_scene.h>
#include <vistrane/edit/annotated_selection.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_records.h>

#include <string>

namespace edit_test {
namespace {

using enum FilterResult;

/// Gives one answer to every test, and writes its name into `log` when asked.
class Fixed : public EngineSpatialFilter {
public:
    explicit Fixed(FilterResult answer, char name = '?', std::string* log = nullptr)
        : name(name), m_answer(answer), m_log(log) {}

    FilterResult checkScan(const VqBox&, const VoxelTreeRunTime*) const override {
        if (m_log)
            *m_log += name;
        return m_answer;
    }
    FilterResult checkVoxelContainer(const VqBox&, const VoxelContainer*) const override { return checkScan({}, {}); }
    FilterResult checkPoint(const VqVector3d&, const VoxelContainer*, bool) const override { return checkScan({}, {}); }
    EngineSpatialFilter* getTransformed(const VqTransform&) const override { return nullptr; }
    EngineSpatialFilter* copy() const override { return new Fixed(*this); }
    void free() override { delete this; }

    char name;

private:
    FilterResult m_answer;
    std::string* m_log;
};

std::string describe(const OperationTreeNode* node) {
    if (!node)
        return "";
    if (node->isLeaf())
        return {static_cast<const Fixed*>(**node)->name};
    return '(' + describe(node->getLeftChild()) + "+-*"[static_cast<int>(node->getOperationFlag())] +
           describe(node->getRightChild()) + ')';
}

/// The rules of the three operations, spelt out and applied recursively.
FilterResult expectedOf(const OperationTreeNode& node) {
    if (node.isLeaf())
        return node.getImpFilter()->checkScan({}, nullptr);
    const FilterResult right = expectedOf(*node.getRightChild());
    const auto left = [&] { return expectedOf(*node.getLeftChild()); };
    switch (node.getOperationFlag()) {
    case Flag::Union:
        return right == Inside || left() == Inside ? Inside : right == Outside ? left() : Intersects;
    case Flag::Subtraction:
        return right == Inside || left() == Outside ? Outside : right == Outside ? left() : Intersects;
    case Flag::Intersection:
        return right == Outside || left() == Outside ? Outside : right == Inside ? left() : Intersects;
    default:
        return Inside;
    }
}

OperationTree randomTree(support::Random& random, int depth) {
    OperationTree tree;
    for (int count = random.integer(1, 4); count > 0; --count) {
        const auto flag = static_cast<Flag>(random.integer(0, 30) / 10);
        if (depth > 0 && random.integer(0, 2) == 0)
            tree.mergeTree(randomTree(random, depth - 1), flag);
        else
            tree.addNode(Fixed(static_cast<FilterResult>(random.integer(0, 2))), flag);
    }
    return tree;
}

TEST(OperationTree, AnswersAsTheRulesAppliedRecursivelyDo) {
    EXPECT_EQ(OperationTree().checkPoint({}, nullptr, false), Outside);
    support::Random random;
    for (int i = 0; i < 1000; ++i) {
        const OperationTree tree = randomTree(random, 2);
        ASSERT_EQ(tree.checkScan({}, nullptr), expectedOf(*tree.getRootNode())) << i;
    }
}

TEST(OperationTree, AsksTheNewestFilterFirstAndStopsWhenThatDecides) {
    const std::tuple<Flag, FilterResult, std::string> cases[] = {
        {Flag::Union, Inside, "b"},         {Flag::Union, Outside, "ba"},       {Flag::Subtraction, Inside, "b"},
        {Flag::Subtraction, Outside, "ba"}, {Flag::Intersection, Outside, "b"}, {Flag::Intersection, Inside, "ba"}};
    for (const auto& [flag, newest, asked] : cases) {
        std::string log;
        OperationTree tree;
        tree.addNode(Fixed(Inside, 'a', &log), flag);
        tree.addNode(Fixed(newest, 'b', &log), flag);
        tree.checkPoint({}, nullptr, false);
        EXPECT_EQ(log, asked);
    }
}

TEST(OperationTree, GrowsAndShrinksAtTheRoot) {
    OperationTree tree;
    tree.popNode();
    tree.addNode(Fixed(Inside, 'a'), Flag::Subtraction);
    tree.addNode(Fixed(Inside, 'b'), Flag::Intersection);
    const OperationTree pair = tree;
    tree.mergeTree(tree, Flag::Subtraction);
    tree.mergeTree({}, Flag::Union);
    EXPECT_EQ(describe(tree.getRootNode()), "((a*b)-(a*b))");
    tree.mergeTreeToMostRightLeafNode(pair, Flag::Union);
    EXPECT_EQ(describe(tree.getRootNode()), "(((a+(a*b))*b)-(a*b))");
    tree.popNode();
    EXPECT_EQ(describe(tree.getBackNode()), "b");
    tree.popNode();
    tree.popLeftNode();
    EXPECT_EQ(describe(tree.getRootNode()), "(a*b)");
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
    deletion.setImpOperationTree(*deletion.getImpOperationTree());
    EXPECT_NE(deletion.getImpOperationTree()->getId(), tree.getId());

    VqAnnotatedSelection annotation;
    annotation.setOperationTree(tree.copy());
    annotation.setOperationTree(nullptr);
    const VqAnnotatedSelection copy = annotation;
    annotation = {};
    EXPECT_EQ(copy.getOperationTree()->getId(), tree.getId());

    *tree.getRootNode() = *tree.getRootNode()->getLeftChild();
    EXPECT_EQ(describe(tree.getRootNode()), "(a+b)");
    EXPECT_EQ(describe(PointDeletionManager(deletion).getImpOperationTree()->getRootNode()), "((a+b)+c)");
    EXPECT_EQ(describe(copy.getOperationTree()->getRootNode()), "((a+b)+c)");
}

TEST(OperationTree, FlattensIntoToolsThatSelectTheSamePoints) {
    Scene scene;
    scene.addTwoScans(200);
    scene.loadEverything();
    OperationTree nested;
    nested.addNode(*scene.tool(Kind::Lasso, {3, 3, 1}, 2), Flag::Union);
    nested.addNode(*scene.tool(Kind::Sphere, {3, 4, 1}, 1), Flag::Subtraction);
    OperationTree tree;
    tree.addNode(*scene.tool(Kind::Rectangle, {4, 4, 1}, 3), Flag::Union);
    tree.mergeTree(nested, Flag::Subtraction);
    tree.addNode(Fixed(Outside), Flag::Union);
    tree.addNode(*scene.tool(Kind::Plane, {4, 1, 1}, 1), Flag::Union);

    std::vector<alPointSelect*> list;
    tree.convertToSelectionList(&scene, list);
    const std::vector<Tool> owners(list.begin(), list.end());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->getSelectionName(), L"MultiSelection");
    EXPECT_EQ(differences(scene.heldBy(MultiPointSelect(&scene, 0, list)), scene.heldBy(tree)), 0u);

    std::vector<VoxelTreeRunTime*> scans{&scene.scan(1)};
    tree.getAllRelatedScans(scans);
    EXPECT_THAT(scans, testing::ElementsAre(&scene.scan(1), &scene.scan(0)));
}

constexpr int chainLength = 100'000;

/// A tool that is cheap to copy and to save, so that the chain's length is what counts.
class Speck : public UnassignedPointSelect {
public:
    Speck() : UnassignedPointSelect(nullptr) {}
    Speck* copy() const override { return new Speck(*this); }
};

TEST(LongChain, IsTestedCopiedListedAndFlattened) {
    Scene scene;
    scene.addScan(support::randomPoints(3, VqBox({0, 0, 0}, {1, 1, 1})));
    scene.loadEverything();
    scene.addRegions(1);
    const Tool ball = scene.tool(Kind::Sphere, scene.points()[0].position, 0.01);
    const alSphereSelect nothing;
    scene.temp().addSelectionNode(*ball, Flag::Union);
    for (int i = 1; i < chainLength; ++i)
        scene.temp().addSelectionNode(nothing, i % 2 ? Flag::Subtraction : Flag::Union);
    const OperationTree& chain = *scene.temp().getImpOperationTree();

    EXPECT_EQ(scene.temp().getSelectionListOperationFlag().size(), chainLength);
    std::vector<alPointSelect*> list;
    chain.convertToSelectionList(&scene, list);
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
    scene.region(1).setLayerLocked(true);
    scene.commit(speck, DELETION_LAYER);
    scene.editing().updateSelectionVolumes({});

    CvqpOperationTree element;
    scene.region(1).getOperationTree()->onSave(&element);
    int depth = 0;
    for (const TreeNodeElement* node = element.slot<CvqpRootNode>(); node; node = node->slot<CvqpLeftChildNode>())
        ++depth;
    EXPECT_EQ(depth, chainLength);
}

TEST(LongChain, IsLoaded) {
    OperationTreeIntermNode record;
    OperationTreeNodeIntermNode* node = &record;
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
    EXPECT_EQ(tree.getTools().size(), chainLength / 10);
}

constexpr int deepLevels = 200'000;

/// The side by which each join of a deep tree goes on: always left, always right, or by turns.
enum class Side { Left, Right, ByTurns };

constexpr bool goesLeft(Side side, int level) {
    return side == Side::Left || (side == Side::ByTurns && level % 2 == 0);
}

/// `deepLevels` unions, each holding a copy of `leaf` on the side by which the tree does not go on, and `deepest` at
/// the bottom. Built node by node, since every way of growing a tree through the tree itself grows the left side.
OperationTree deepTree(Side side, const EngineSpatialFilter& leaf, const EngineSpatialFilter& deepest,
                       int levels = deepLevels) {
    OperationTree tree;
    tree.addNode(leaf, Flag::Union);
    tree.addNode(leaf, Flag::Union);
    OperationTreeNode* join = tree.getRootNode();
    for (int level = 0; level < levels; ++level) {
        auto* deeper = level + 1 < levels ? new OperationTreeNode(Flag::Union) : new OperationTreeNode(deepest);
        if (!deeper->isLeaf()) {
            deeper->setLeftChild(new OperationTreeNode(leaf));
            deeper->setRightChild(new OperationTreeNode(leaf));
        }
        const bool left = goesLeft(side, level);
        const std::unique_ptr<OperationTreeNode> replaced(left ? join->getLeftChild() : join->getRightChild());
        left ? join->setLeftChild(deeper) : join->setRightChild(deeper);
        join = deeper;
    }
    return tree;
}

/// How many joins lie on the tree's way down, counted without recursion.
int depthOf(const OperationTreeNode* node, Side side) {
    int depth = 0;
    for (; node && !node->isLeaf(); ++depth)
        node = goesLeft(side, depth) ? node->getLeftChild() : node->getRightChild();
    return depth;
}

/// The same for a saved tree.
int depthOf(const CvqpOperationTree& element, Side side) {
    int depth = 0;
    for (const TreeNodeElement* node = element.slot<CvqpRootNode>(); node && !node->LeafNode; ++depth) {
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
            const OperationTree tree = deepTree(side, Fixed(Outside, 'o', &asked), Fixed(deepest, 'd', &asked));
            const OperationTree copy = tree;
            EXPECT_EQ(depthOf(copy.getRootNode(), side), deepLevels);
            EXPECT_EQ(copy.checkPoint({}, nullptr, false), deepest);
            if (deepest == Outside) { // A union of answers that are all outside asks every leaf once.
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
    const Tool probe = scene.tool(Kind::Rectangle, {0, 0, 0}, 1), apart = scene.tool(Kind::Rectangle, {9, 0, 0}, 1);
    const Tool touching = scene.tool(Kind::Rectangle, {1.5, 0, 0}, 1);
    OperationTree one;
    one.setRootNode(*apart);
    ASSERT_FALSE(one.getRootNode()->intersect(probe.get())) << "so that every leaf must be asked";
    for (const Side side : everySide) {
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
            if (level % toolEvery == 0)
                aside->leaf = std::make_unique<SphereSelectionNode>();
            auto& deeper = left ? node->leftChild : node->rightChild;
            deeper = std::make_unique<OperationTreeNodeIntermNode>();
            node = deeper.get();
        }
        node->leaf = std::make_unique<SphereSelectionNode>();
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
    const Tool deepest = scene.leftOf(4);
    const std::vector<int> expected = scene.heldBy(*deepest);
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
    Speck leaf, deepest;
    leaf.setSelectionType(ownType);
    leaf.setLayerIndex(leafLayer);
    deepest.setSelectionType(ownType);
    deepest.setLayerIndex(deepestLayer);
    std::vector<alPointSelect*> list;
    deepTree(Side::Right, leaf, deepest).convertToSelectionList(nullptr, list);
    const std::vector<Tool> owners(list.begin(), list.end());
    ASSERT_EQ(list.size(), 2u);
    const Tool copy(list[1]->copy());
    // Each group holds a copy of the leaf with its own type and then the next group, or at last the deepest tool, which
    // joins by the union; all stand in the layer of the outermost group's first tool.
    for (const alPointSelect* outermost : {list[1], copy.get()}) {
        int groups = 0;
        const alPointSelect* tool = outermost;
        for (; const auto* group = dynamic_cast<const MultiPointSelect*>(tool); ++groups) {
            const std::vector<const alPointSelect*> members = group->getAllSelections();
            ASSERT_EQ(members.size(), 2u) << groups;
            ASSERT_EQ(members[0]->getSelectionType(), ownType) << groups;
            ASSERT_EQ(members[0]->getLayerIndex(), leafLayer) << groups;
            ASSERT_EQ(group->getSelectionType(), static_cast<int>(Flag::Union)) << groups;
            ASSERT_EQ(group->getLayerIndex(), leafLayer) << groups;
            tool = members[1];
        }
        EXPECT_EQ(groups, deepLevels - 1);
        EXPECT_EQ(tool->getSelectionType(), static_cast<int>(Flag::Union));
        EXPECT_EQ(tool->getLayerIndex(), leafLayer);
    }
}

} // namespace
} // namespace edit_test
