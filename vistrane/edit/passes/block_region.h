#pragma once

#include <vistrane/edit/operation_tree.h>

#include <unordered_map>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// What is left of an operation tree within one block, ready for a loop over the block's points.
///
/// A leaf that holds all of the block or none of it is answered here, once. Each of the others becomes a step that
/// names the next step for either answer, so a point meets only the tools that cross its block, newest first.
class BlockRegion {
public:
    /// `box` bounds the block's points. The tree must outlive this.
    BlockRegion(const OperationTree& tree, const VoxelContainer& block, const VqBox& box);

    bool isEmpty() const { return m_first == outside; }

    bool contains(const VqVector3d& point) const {
        if (!m_partStarts.empty())
            return containsWithParts(point);
        int next = m_first;
        while (next >= 0) {
            const Step& step = m_steps[next];
            const FilterResult result = step.filter->checkPoint(point, m_block, step.skipCommonChecks);
            next = result == FilterResult::Outside ? step.ifOutside : step.ifInside;
        }
        return next == inside;
    }

private:
    static constexpr int inside = -1;
    static constexpr int outside = -2;

    struct Step {
        const EngineSpatialFilter* filter; ///< Null where the step asks a shared part.
        int ifInside;
        int ifOutside;
        bool skipCommonChecks;
        int part = -1;
    };

    /// A shared part that many places of the tree refer to is a program of its own, which a point runs once.
    bool containsWithParts(const VqVector3d& point) const;
    /// Compiles each shared part once, each after those that it refers to.
    void addSharedParts(const OperationTreeNode& root);
    /// Both return where the test of that subtree or leaf begins.
    int addSubtree(const OperationTreeNode& node, int ifInside, int ifOutside);
    int addLeaf(const OperationTreeNode& leaf, int ifInside, int ifOutside);
    /// Where the test of a shared part begins, for the given answers.
    int addPart(const OperationTreeNode& part, int ifInside, int ifOutside);

    const VoxelContainer* m_block;
    VqBox m_box;
    std::vector<Step> m_steps;
    std::unordered_map<const OperationTreeNode*, int> m_parts; ///< The index of each shared part's start.
    std::vector<int> m_partStarts;
    int m_first = outside;
};

} // namespace Calvenor::Vistrane::Engine
