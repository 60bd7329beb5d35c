#pragma once

#include <support/file_bytes.h>
#include <support/matchers.h>
#include <support/random.h>
#include <support/scratch_folder.h>
#include <support/svo_builder.h>
#include <vistrane/voxel/preview/svo_tree.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

namespace svo_test {

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using namespace testing;

/// Leaves of depth 4, and two that end higher up.
inline std::vector<SvoPath> mixedLeaves() {
    std::vector<SvoPath> leaves = randomSvoLeaves(200, 4);
    leaves.insert(leaves.end(), {{5}, {3, 3, 1}});
    return leaves;
}

/// The builder's number for a node, which its colour holds.
inline int numberOf(const VqVector4ub& color) {
    return color.x | color.y << 8 | color.z << 16;
}

inline std::vector<int> numbersOf(const std::vector<alOctreeTraversalNode>& records) {
    std::vector<int> numbers;
    for (const alOctreeTraversalNode& record : records)
        numbers.push_back(numberOf(record.m_node.getColor()));
    return numbers;
}

inline std::vector<int> sorted(std::vector<int> numbers) {
    std::ranges::sort(numbers);
    return numbers;
}

/// A file, and a tree that has loaded it.
struct Svo {
    explicit Svo(const SvoOptions& options = {}, const std::vector<SvoPath>& leaves = mixedLeaves())
        : built(buildSvo(file, leaves, options)) {
        EXPECT_TRUE(reload());
    }

    bool reload() {
        const bool loaded = tree.loadFromMedium(built.path);
        tree.updateAll();
        return loaded;
    }

    /// The numbers of the built nodes that `wanted` accepts, ascending.
    template <class Predicate>
    std::vector<int> where(Predicate wanted) const {
        std::vector<int> numbers;
        for (int number = 0; number < std::ssize(built.nodes); ++number) {
            if (wanted(built.nodes[number]))
                numbers.push_back(number);
        }
        return numbers;
    }
    std::vector<int> leaves() const {
        return where([](const BuiltSvoNode& node) { return node.leaf; });
    }
    /// The nodes of that depth and the leaves above it.
    std::vector<int> cutAt(int depth) const {
        return where([=](const BuiltSvoNode& node) { return node.leaf ? node.depth <= depth : node.depth == depth; });
    }

    ScratchFolder folder;
    std::filesystem::path file = folder / "tree.svo";
    BuiltSvo built;
    alSvoTree tree;
};

} // namespace svo_test
