// Changing the normals that a sparse voxel octree stores.

#include <vistrane/platform/math/normals.h>
#include <vistrane/voxel/preview/svo_tree.h>
#include <vistrane/voxel/preview/svo_walk.h>

#include <algorithm>
#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

using Step = SvoWalk::Step;

/// The byte steps for a unit of a normal's component, which makes -1 to 1 into 0 to 254.
constexpr float byteStepsPerUnit = 127;

// Index 0 counts as no normal yet, so the first one is taken whole. Later ones are averaged with
// what is stored, which favours the latest: after three normals the weights are about 1/4, 1/4 and
// 1/2.
int blendedNormal(int storedIndex, const VqVector3f& normal) {
    return NormalUtils::indexForNormal(storedIndex == 0 ? normal
                                                        : (NormalUtils::normalForIndex(storedIndex) + normal) * 0.5f);
}

} // namespace

/// Gives every leaf its estimate, batch by batch. None of its walks unloads a slice without writing it.
class alSvoTree::NormalPass {
public:
    NormalPass(alSvoTree& tree, int minimumNeighbours)
        : m_tree(tree), m_minimumNeighbours(minimumNeighbours), m_walk(writingWalk()) {}

    /// True when every leaf was reached and every slice written.
    bool run() {
        m_walk.depthFirst([this](const Step& step) {
            if (step.node.isLeaf())
                m_batch.emplace_back(step.cell.getCenter());
            // Tested after adding, so a batch runs once it holds 10,001 leaves. Slices may be
            // unloaded meanwhile, which the walk survives because its steps hold copies of the
            // nodes.
            if (m_batch.size() > batchSize)
                processBatch(fullBatchGrowth);
            return !hasFailed();
        });
        // The leaves left over must be handled before the slices are written and unloaded, and the
        // result read after that, since the last writes can fail too.
        processBatch(lastBatchGrowth);
        m_walk.unloadSlices();
        return !hasFailed();
    }

private:
    static constexpr std::size_t batchSize = 10'000;
    /// A neighbourhood starts this many leaves wide, and grows by one of the factors before each query.
    static constexpr double firstWidthInLeaves = 4;
    static constexpr double fullBatchGrowth = 4;
    static constexpr double lastBatchGrowth = 2;

    SvoWalk writingWalk() const { return SvoWalk(m_tree, SvoWalk::querySliceLimit, SvoWalk::Unloading::WritesFirst); }
    bool hasFailed() const { return m_queryFailed || m_walk.hasFailed(); }

    // All neighbourhoods of the batch are read before its first normal is inserted, so no estimate
    // depends on the order within the batch. After a failure nothing more is inserted.
    void processBatch(double growth) {
        std::vector<VqVector3f> estimates;
        for (std::size_t index = 0; index < m_batch.size() && !hasFailed(); ++index)
            estimates.push_back(getNormal(m_batch[index], neighboursOf(m_batch[index], growth)));
        for (std::size_t index = 0; index < estimates.size() && !hasFailed(); ++index) {
            m_tree.insertNormalIntoTree(estimates[index], m_batch[index]);
            // m_walk writes the slices before it unloads them, so the normals just inserted are
            // not lost.
            m_walk.keepSliceLimit();
        }
        m_batch.clear();
    }

    /// Widens until there are enough of them, or no more to be had.
    std::vector<alOctreeTraversalNode> neighboursOf(const VqVector3f& center, double growth) {
        const VqBox& bounds = m_tree.getBoundingBox();
        // The walk compares boxes after the tree's transform, so the cube and this box have to be
        // in placed coordinates as well.
        const VqBox everything = bounds.getTransformed(m_tree.getTransform());
        const VqVector3d placedCenter = m_tree.getTransform() * VqVector3d(center);
        // A root 1024 wide with leaves at depth 10 has leaves 1 wide, so this gives 4. The first
        // query of a full batch is then 16 wide and the next 64; for the last batch they are 8 and
        // 16.
        double width = firstWidthInLeaves * std::ldexp(bounds.getSize().x, -m_tree.getLeafDepth());
        for (;;) {
            width *= growth;
            const VqBox cube(placedCenter, width / 2);
            SvoWalk query = writingWalk();
            std::vector<alOctreeTraversalNode> neighbours = query.leavesMeeting(cube);
            m_queryFailed |= query.hasFailed();
            // The width test ends the loop for zero, infinity and NaN. A width of zero would stay
            // zero however often it is multiplied.
            if (std::ssize(neighbours) >= m_minimumNeighbours || cube.contains(everything) || !std::isnormal(width))
                return neighbours;
        }
    }

    // Must stay declared before m_walk: members are initialised in this order, and writingWalk
    // reads m_tree.
    alSvoTree& m_tree;
    int m_minimumNeighbours;
    SvoWalk m_walk;
    std::vector<VqVector3f> m_batch;
    bool m_queryFailed = false;
};

bool alSvoTree::calculateNormalsVoxelBased(int minimumNeighbours) {
    // Compressed slices can't be written back, and since loadFromMedium creates all slices alike,
    // the first speaks for the rest. The flag is set in the file only after the pass succeeded,
    // and in memory only after the file.
    if (m_slices.empty() || m_slices.front()->isCompressed() || !NormalPass(*this, minimumNeighbours).run() ||
        !SvoFile::setFlag(m_fileName, SvoFile::VoxelNormals))
        return false;
    m_header.flags |= SvoFile::VoxelNormals;
    return true;
}

VqVector3f alSvoTree::getNormal(const VqVector3f&, const std::vector<alOctreeTraversalNode>&) {
    return {};
}

// Blends the normal into every node on the way from the root to the position, so coarser nodes
// gather the normals of what lies below them.
bool alSvoTree::insertNormalIntoTree(const VqVector3f& normal, const VqVector3f& position) {
    const auto holdsPosition = [&](const Step& step) { return step.cell.contains(VqVector3d(position)); };
    SvoWalk(*this).descend([&](const Step& step, std::span<const Step> children) {
        // step.node is a copy, good for reading the old normal; the new one has to go through the
        // pointer into the loaded slice.
        getSlice(step.sliceId)->getNodeAtAsPointer(step.slot)->setNormal(blendedNormal(step.node.getNormal(), normal));
        // Takes the first match, so a position on a face shared by two cells goes down one branch
        // only.
        const auto next = std::ranges::find_if(children, holdsPosition);
        return next == children.end() ? nullptr : &*next;
    });
    return true;
}

// The normal (0, 0, 1) becomes 127, 127, 254, and components outside -1 to 1 are clamped to what a
// byte holds.
VqVector4ub alSvoTree::decodeNormal(const VqVector3f& normal) {
    const auto toByte = [](float component) {
        return VqMath::saturate<std::uint8_t>((component + 1) * byteStepsPerUnit);
    };
    return {toByte(normal.x), toByte(normal.y), toByte(normal.z), 0};
}

} // namespace Calvenor::Vistrane::Engine
