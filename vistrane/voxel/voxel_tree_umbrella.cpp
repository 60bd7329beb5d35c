/*
 * Rebuilds a linked octree from a scan file's umbrella octree chunk, whose records lie in one flat
 * array, level after level. Reading goes top down: the nodes of one level claim their children
 * from the records of the next. Each parent owns its children, so the returned root keeps the
 * whole tree alive. Nodes refer back to the run time that built them and must not outlive it.
 */
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/voxel/file/scan_file.h>

#include <array>
#include <bit>
#include <span>

namespace Calvenor::Vistrane::Engine {

namespace {

constexpr int octantCount = 8;

} // namespace

class VoxelTreeRunTime::UmbrellaOctreeIntermediateNode final : public IOctreeNodeView {
public:
    using Node = UmbrellaOctreeIntermediateNode;

    UmbrellaOctreeIntermediateNode(const VoxelTreeRunTime& scan, const UmbrellaOctreeData& data, Node* parent,
                                   int octant)
        : m_scan(scan), m_data(data), m_parent(parent), m_octant(octant) {}

    /// Makes nodes of the next level's `records` that this node names and no other parent has taken. Each goes to its
    /// place in `level`.
    void adoptChildren(std::span<const UmbrellaOctreeData> records, std::vector<Node*>& level) {
        // Children are consecutive records in rising octant order, and firstChild counts from the
        // start of the next level. With firstChild 10 and mask bits 0, 2 and 5 set, those octants
        // take records 10, 11 and 12.
        std::uint64_t next = m_data.firstChild;
        for (int octant = 0; octant < octantCount; ++octant) {
            if (!(m_data.childMask >> octant & 1))
                continue;
            // Advances even if the record is then refused, so later octants still match their own
            // records.
            const std::uint64_t index = next++;
            if (index < records.size() && !level[index]) {
                m_children[octant] = std::make_unique<Node>(m_scan, records[index], this, octant);
                level[index] = m_children[octant].get();
            }
        }
    }

    bool hasVoxelContainer() const override { return m_data.blockIndex != UmbrellaOctreeData::noBlock; }
    std::uint32_t getVoxelContainerIndex() const override { return m_data.blockIndex; }
    // Counts mask bits, so a refused child is still included although getChild returns null for
    // it.
    int getChildCount() const override { return std::popcount(static_cast<std::uint8_t>(m_data.childMask)); }
    const UmbrellaOctreeData& getNodeData() const override { return m_data; }
    std::uint16_t getNodeValue() const override { return m_data.nodeValue; }
    const VqBox& getBoundingBox() const override { return m_data.bounds; }
    VqBox getTransformedBoundingBox() const override { return m_data.bounds.getTransformed(m_scan.getTransform()); }
    VqBox getCoordinateSystemBoundingBox() const override {
        const VqBox placed = getTransformedBoundingBox();
        return m_scan.isLidarData() ? m_scan.toTargetSystem(placed) : placed;
    }
    IOctreeNodeView* getChild(int octant) const override {
        return octant >= 0 && octant < octantCount ? m_children[octant].get() : nullptr;
    }
    IOctreeNodeView* getParent() const override { return m_parent; }
    std::string getNodeId() const override {
        // One digit per level from the root: the root is "0" and its child in octant 5 is "05".
        return (m_parent ? m_parent->getNodeId() : std::string()) + static_cast<char>('0' + m_octant);
    }

private:
    const VoxelTreeRunTime& m_scan;
    // A copy, because the decoded records are gone once reading ends.
    UmbrellaOctreeData m_data;
    Node* m_parent;
    int m_octant;
    std::array<std::unique_ptr<Node>, octantCount> m_children;
};

std::unique_ptr<IOctreeNodeView> VoxelTreeRunTime::readUmbrellaOctree(const VqMemoryMapFile& file,
                                                                      std::span<const OctreeFileChunk> table,
                                                                      std::size_t blockCount) const {
    using Node = UmbrellaOctreeIntermediateNode;

    const auto chunk = Engine::findChunk(table, ChunkId::UmbrellaOctree);
    const auto octree = chunk ? ScanFile::readUmbrellaOctree(file, *chunk, blockCount) : std::nullopt;
    if (!octree || octree->nodes.empty())
        return nullptr;

    auto root = std::make_unique<Node>(*this, octree->nodes.front(), nullptr, 0);
    std::vector<Node*> parents{root.get()};
    // Skips the whole first level, of which only the first record becomes a node. Level counts
    // must not add up to more than the records present.
    auto rest = std::span(octree->nodes).subspan(octree->nodesPerLevel.front());
    for (const std::uint32_t count : std::span(octree->nodesPerLevel).subspan(1)) {
        // Slots start null and stay so for records no parent names; their descendants are then
        // dropped too.
        std::vector<Node*> level(count);
        for (Node* parent : parents)
            if (parent)
                parent->adoptChildren(rest.first(count), level);
        parents = std::move(level);
        rest = rest.subspan(count);
    }
    return root;
}

} // namespace Calvenor::Vistrane::Engine
