// The queries that list nodes of a sparse voxel octree.

#include <vistrane/voxel/preview/svo_tree.h>
#include <vistrane/voxel/preview/svo_walk.h>

#include <algorithm>
#include <cstdlib>
#include <ranges>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

using Nodes = std::vector<alOctreeTraversalNode>;
using Step = SvoWalk::Step;

constexpr int largestSample = 1'500'000;

/// A breadth-first walk, one depth at a time.
struct Frontier {
    explicit Frontier(alSvoTree& tree) : walk(tree, SvoWalk::querySliceLimit) {
        const auto root = walk.root();
        steps.assign(root.begin(), root.end());
    }

    /// Moves the leaves to `passed`, and replaces the other nodes by their children.
    void advance() {
        // The exchange empties steps first, so the children can be appended while the old depth is
        // still being read.
        for (const Step& step : std::exchange(steps, {})) {
            if (step.node.isLeaf())
                passed.push_back(walk.recordOf(step));
            // This is a view of the walk's own buffer, which the next call overwrites, so the
            // children are copied at once. A leaf has none.
            const auto children = walk.childrenOf(step);
            steps.insert(steps.end(), children.begin(), children.end());
        }
    }

    SvoWalk walk;
    std::vector<Step> steps;
    Nodes passed;
};

} // namespace

// Returns the nodes at the depth together with the leaves above it, so branches that end early are
// still covered. All steps share one depth, so testing the first is enough. A depth that is never
// met, such as a negative one, yields all leaves reached.
Nodes alSvoTree::getPointsOfDepth(int depth) {
    Frontier frontier(*this);
    while (!frontier.steps.empty() && frontier.steps.front().depth != depth)
        frontier.advance();
    unLoadAllSlices();

    Nodes nodes = std::move(frontier.passed);
    for (const Step& step : frontier.steps)
        nodes.push_back(frontier.walk.recordOf(step));
    return nodes;
}

// Goes down until a depth offers more nodes than wanted, then fills up with random ones. For 100
// wanted, 64 nodes at one depth are too few; if the next has 300 and no leaf was passed, 100 draws
// are made from 299 of them.
Nodes alSvoTree::getSpecifiledNumOfPoints(int count) {
    const std::size_t wanted = std::clamp(count, 0, largestSample);
    Frontier frontier(*this);
    // The first node of a depth is neither counted nor drawn, so the leaves alone can exceed what is wanted by one.
    while (!frontier.steps.empty() && frontier.passed.size() + frontier.steps.size() <= wanted + 1)
        frontier.advance();
    unLoadAllSlices();

    Nodes nodes = std::move(frontier.passed);
    nodes.resize(std::min(nodes.size(), wanted));
    const auto candidates = frontier.steps | std::views::drop(1);
    // Nodes are drawn with replacement, so one may appear more than once. Without candidates the
    // result stays shorter than wanted.
    while (nodes.size() < wanted && !candidates.empty())
        nodes.push_back(frontier.walk.recordOf(candidates[std::rand() % std::ssize(candidates)]));
    return nodes;
}

// size is the full width of the cube, so 3 reaches 1.5 each way, and zero or less leaves just the
// point. Without release the slices stay loaded for further queries, and unloading them is up to
// the caller.
Nodes alSvoTree::getNeigbours(const VqVector3f& point, float size, bool release) {
    SvoWalk walk(*this, release ? SvoWalk::querySliceLimit : SvoWalk::noSliceLimit);
    Nodes leaves = walk.leavesMeeting(VqBox(VqVector3d(point), size > 0 ? size / 2.0 : 0.0));
    if (release)
        unLoadAllSlices();
    return leaves;
}

Nodes alSvoTree::getNeigbours(const VqBox& box) {
    Nodes leaves;
    // The walk takes the root as met whatever the box is, so this test spares loading slices for a
    // box that misses the tree.
    if (m_bounds.getTransformed(m_transform).intersectWith(box))
        leaves = SvoWalk(*this, SvoWalk::querySliceLimit).leavesMeeting(box);
    unLoadAllSlices();
    return leaves;
}

// Each child is equally likely at each step, but the leaves are not: beside a leaf under the root,
// 8 leaves in a sibling share its chance of 1/2 and get 1/16 each. A descent that ends before a
// leaf gives an empty node.
alOctreeTraversalNode alSvoTree::getRandomPoint() {
    SvoWalk walk(*this);
    const auto end = walk.descend([](const Step&, std::span<const Step> children) {
        return children.empty() ? nullptr : &children[VqMath::random(0, static_cast<int>(children.size()) - 1)];
    });
    return end && end->node.isLeaf() ? walk.recordOf(*end) : alOctreeTraversalNode();
}

} // namespace Calvenor::Vistrane::Engine
