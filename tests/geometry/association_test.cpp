/*
 * Tests how kernel objects link to one another, pass on news and keep each other alive. Node
 * counts the news it gets and can run a reaction in the middle of a notification. Nodes that are
 * given a `living` set enter it when made and leave it when destroyed, so a test can tell whether
 * a pointer is still good without following it.
 */
#include <tests/geometry/kernel_fixtures.h>

#include <algorithm>
#include <set>
#include <thread>

namespace kernel_test {
namespace {

/// A listens to B and holds it.
constexpr std::string_view oneWay = XoGeAssoc::compositePiece;
/// Each listens to the other and holds it.
constexpr std::string_view bothWays = XoGeAssoc::samplePoints;

class Node final : public XoGeImpObject {
public:
    explicit Node(std::set<Node*>* living = nullptr) : m_living(living) {
        if (living)
            living->insert(this);
    }
    ~Node() override {
        if (m_living)
            m_living->erase(this);
    }

    XoGeEntityType type(bool) const override { return XoGeEntityType::Object; }
    Node* copyForHandle(const void*) const override { return nullptr; }
    Node* copy() const override { return nullptr; }
    void onModified(const XoGeAssocLink&) override {
        ++changes;
        // Runs a copy, because a reaction may delete this node and with it the member. For the
        // same reason nothing of the node is touched afterwards.
        if (const auto act = reaction)
            act();
    }
    void onDeleted(const XoGeAssocLink&) override { ++deaths; }

    int changes = 0;
    int deaths = 0;
    std::function<void()> reaction;

private:
    std::set<Node*>* m_living;
};

TEST(Association, NewsTravelsOnlyToTheListeningSide) {
    Node listener;
    {
        Node source;
        ASSERT_TRUE(listener.link(&source, oneWay));
        listener.notifyModified();
        source.notifyModified();
        source.notifyTransformed({});
        source.notifyBoundsChanged();
        EXPECT_EQ(source.changes, 0);
        // The source sends three notices, of which two arrive as changes. What the listener sent
        // itself reached nobody.
        EXPECT_EQ(listener.changes, 2);

        // A link is undone only from the side that made it and under its own name. An unknown name
        // or a link to oneself is refused as well.
        EXPECT_FALSE(source.unlink(&listener, oneWay));
        EXPECT_FALSE(listener.unlink(&source, bothWays));
        EXPECT_FALSE(listener.link(&source, "Unknown"));
        EXPECT_FALSE(listener.link(&listener, oneWay));
    }
    EXPECT_EQ(listener.deaths, 1);
    EXPECT_EQ(listener.firstLink(), nullptr);
}

TEST(Association, AReleasedObjectLivesUntilItsLastHolderGoes) {
    std::set<Node*> living;
    Node first, second;
    auto* held = new Node(&living);
    first.link(held, oneWay);
    second.link(held, oneWay);
    // False because both holders remain. The object is now released, so the unlink that removes
    // its last holder destroys it.
    EXPECT_FALSE(Node::deleteIfUnreferenced(held));
    EXPECT_TRUE(second.unlink(held, oneWay));
    EXPECT_EQ(living.size(), 1u);
    EXPECT_TRUE(first.unlink(held, oneWay));
    EXPECT_TRUE(living.empty());
}

TEST(Association, HandlersMayRemoveLinksAndDestroyTheSender) {
    std::set<Node*> living;
    Node later, earlier;
    auto* sender = new Node(&living);
    later.link(sender, oneWay);
    earlier.link(sender, oneWay);
    Node::deleteIfUnreferenced(sender);
    // The first news makes the sender notify again from inside its own notification. The second
    // removes both links, and the last unlink destroys the sender while both of its calls are
    // still running. `later` hears nothing, as its link is gone before its turn comes.
    earlier.reaction = [&] {
        if (earlier.changes == 1)
            return sender->notifyModified();
        later.unlink(sender, oneWay);
        earlier.unlink(sender, oneWay);
    };
    sender->notifyModified();
    EXPECT_EQ(later.changes, 0);
    EXPECT_TRUE(living.empty());
}

TEST(Association, RandomSequencesLeaveNothingBehind) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        // `living` has every node that exists, `owned` those that the test still has to delete. A
        // released node leaves `owned` at once but stays in `living` while something holds it.
        std::set<Node*> living;
        std::vector<Node*> made, owned;
        for (int index = 0; index < 8; ++index)
            made.push_back(new Node(&living));
        owned = made;
        const auto pick = [&] { return made[random.integer(0, 7)]; };

        for (int step = 0; step < 50; ++step) {
            Node *a = pick(), *b = pick();
            // `made` keeps the pointers of destroyed nodes, so a pick is looked up by address
            // before it is used.
            if (!living.contains(a) || !living.contains(b))
                continue;
            const std::string_view name = random.integer(0, 2) ? oneWay : bothWays;
            const int action = random.integer(0, 9);
            if (action < 4) {
                a->link(b, name);
            } else if (action == 4) {
                a->unlink(b, name);
            } else if (action == 5) {
                a->notifyModified();
            } else if (action == 6) {
                a->reaction = [a, &owned] {
                    // Taken from the list first, so that the final loop does not delete the node
                    // again.
                    std::erase(owned, a);
                    delete a;
                };
            } else if (std::erase(owned, a)) {
                // Action 7 deletes, 8 and 9 release. The erase in the condition succeeds once per
                // node, so none is released twice.
                action == 7 ? delete a : void(Node::deleteIfUnreferenced(a));
            }
            // Losing its holders must not destroy a node that was never released.
            for (const Node* node : owned)
                ASSERT_TRUE(living.contains(const_cast<Node*>(node)));
        }
        for (const Node* node : owned)
            delete node;
        // Only released objects that hold each other in a ring are left.
        while (!living.empty()) {
            ASSERT_NE((*living.begin())->firstLink(), nullptr);
            // One deletion can free others in the ring, so the loop starts from the set anew each
            // time.
            delete *living.begin();
        }
    }
}

// Each thread starts from the other's target. If link() locked its own end and then the other, the
// two could wait for each other for ever.
TEST(AssociationThreads, OppositeLinksDoNotDeadlock) {
    const Node a, b;
    const auto churn = [](const Node* from, const Node* to) {
        for (int round = 0; round < 2000; ++round)
            ASSERT_TRUE(from->link(to, oneWay) && from->unlink(to, oneWay));
    };
    { const std::jthread forwards(churn, &a, &b), backwards(churn, &b, &a); }
    // The threads have been joined at the end of the block above, so nothing changes the links any
    // more.
    EXPECT_EQ(a.firstLink(), nullptr);
}

} // namespace
} // namespace kernel_test
