/*
 * Keeps the points of one octree cell at its newest level of detail, with a child reference for
 * each point until the file's leaves are reached. `reset` builds the first level from the cell's
 * own node, and `takeLevel` puts each new level in place of the last while the level count grows.
 */
#include <vistrane/voxel/preview/render_leaf.h>

#include <vistrane/voxel/raw_point_converter.h>

#include <algorithm>
#include <utility>

namespace Calvenor::Vistrane::Engine {

void alSVORenderLeafNode::Level::add(const VqVector3f& millimetres, const VqVector4ub& color, int normal,
                                     const alSVOChildInfo& children) {
    VoxelTerrestialPoint& point = points.emplace_back();
    point.setRawCoord(millimetres);
    point.setRGBA(color);
    point.setNormalIndex(normal);
    childInfos.push_back(children);
}

alSVORenderLeafNode::alSVORenderLeafNode(alSvoTree* tree, const alSVOStorageNode& node, const VqBox& cell, int depth)
    : m_node(node), m_cell(cell), m_depth(depth), m_tree(tree) {
    reset();
}

void alSVORenderLeafNode::reset() {
    // Must come before `takeLevel`, which adds to the loaded-level count and to `m_levelCounts`;
    // both have to start from zero here.
    clear();
    Level first;
    first.add(VqVector3f(RawPointConverter::scanCoordToRawPoint({}, m_cell.getSize() / 2)), m_node.getColor(),
              m_node.getNormal(), alSVOChildInfo(m_node));
    takeLevel(std::move(first));
}

std::uint64_t alSVORenderLeafNode::clear() {
    const std::uint64_t released = getAmountOfBytes();
    // Assigning new vectors gives the memory back, whereas `clear()` on a vector would keep its
    // capacity.
    m_childInfos = std::vector<alSVOChildInfo>();
    m_points = std::vector<VoxelTerrestialPoint>();
    m_levelCounts = std::vector<std::uint32_t>();
    m_flags = 0;
    return released;
}

bool alSVORenderLeafNode::canRefine() const {
    // `maxLevels` is 31, the largest count that the 5-bit `LevelsLoaded` field can hold.
    return !m_node.isLeaf() && !isComplete() && !m_childInfos.empty() && getLevelsLoaded() < maxLevels;
}

void alSVORenderLeafNode::takeLevel(Level level) {
    m_points = std::move(level.points);
    m_childInfos = std::move(level.childInfos);
    m_levelCounts.push_back(static_cast<std::uint32_t>(m_points.size()));
    LevelsLoaded::set(m_flags, getLevelsLoaded() + 1);
    // Counted before a complete leaf drops its child references below, so the count still
    // describes its last level.
    calculateNumberOfChildren();
    if (level.reachedFileLeaves) {
        Complete::set(m_flags, true);
        m_childInfos = std::vector<alSVOChildInfo>();
    }
}

void alSVORenderLeafNode::randomizePoints() {
    for (std::size_t index = 0; index < m_points.size(); ++index) {
        const auto pointsAfter = static_cast<double>(m_points.size() - 1 - index);
        // Picks from the points not yet placed, this one included. With 10 points, index 2 has 7
        // after it, so a random 0.5 gives 2 + 3 = 5; even a random 1 stays at the last index, 9.
        const std::size_t other = index + static_cast<std::size_t>(VqMath::random(0.0f, 1.0f) * pointsAfter);
        std::swap(m_points[index], m_points[other]);
        if (!m_childInfos.empty())
            std::swap(m_childInfos[index], m_childInfos[other]);
    }
}

void alSVORenderLeafNode::calculateNumberOfChildren() {
    m_numberOfChildren = 0;
    for (const alSVOChildInfo& children : m_childInfos)
        m_numberOfChildren += children.getNumChilds();
}

std::uint64_t alSVORenderLeafNode::getAmountOfBytes() const {
    return m_childInfos.size() * sizeof(alSVOChildInfo) + m_points.size() * sizeof(VoxelTerrestialPoint);
}

void alSVORenderLeafNode::lock() {
    m_mutex.lock();
    m_mutexHolder = std::this_thread::get_id();
}

bool alSVORenderLeafNode::try_lock() {
    // The holder is compared first, so a thread that already has the mutex gets false without
    // trying it again.
    if (m_mutexHolder.load() == std::this_thread::get_id() || !m_mutex.tryLock())
        return false;
    m_mutexHolder = std::this_thread::get_id();
    return true;
}

void alSVORenderLeafNode::unlock() {
    if (m_mutexHolder.load() != std::this_thread::get_id())
        return;
    // Cleared while the mutex is still held; afterwards it could wipe out the id that the next
    // holder has just stored.
    m_mutexHolder = std::thread::id();
    m_mutex.unlock();
}

bool alSVORenderLeafNode::removePointCloudSelectionVolume(alPointSelect* tool) {
    const auto found = std::ranges::find(m_selectionVolumes, tool);
    if (found == m_selectionVolumes.end())
        return false;
    m_selectionVolumes.erase(found);
    return true;
}

bool alSVORenderLeafNode::containsPointCloudSelection(const alPointSelect* tool) const {
    return std::ranges::find(m_selectionVolumes, tool) != m_selectionVolumes.end();
}

} // namespace Calvenor::Vistrane::Engine
