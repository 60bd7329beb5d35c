/*
 * Walks an octree's nodes across the slices that store them, loading a slice when a link leads
 * there and unloading all once too many are loaded. A walk starts with root and goes on with
 * childrenOf; both return a view of the one m_steps buffer, so callers must use or copy it before
 * the next call. Steps hold copies of nodes and so outlast their slices. Errors collect in
 * m_failed while the walk goes on with what it could read. The guard lets a walk reach each slot
 * once, so looping links can't keep it going.
 */
#include <vistrane/voxel/preview/svo_walk.h>

namespace Calvenor::Vistrane::Engine {

// True only the first time a slot is named; a slice not met before starts with an empty set.
bool LinkGuard::reach(int sliceId, std::uint16_t slot) {
    auto& slots = m_slices[sliceId];
    const bool isNew = !slots[slot];
    slots.set(slot);
    return isNew;
}

alRunTimeSlice* LinkGuard::load(alSvoTree& tree, VqMemoryMapFile* file, int sliceId) {
    // A slice that failed once is remembered, so many links into it cost one attempt.
    alRunTimeSlice* slice = m_unloadable.contains(sliceId) ? nullptr : tree.loadSlice(file, sliceId);
    if (!slice)
        m_unloadable.insert(sliceId);
    return slice;
}

std::span<const SvoWalk::Step> SvoWalk::root() {
    m_steps.clear();
    alRunTimeSlice* slice = load(0);
    const alSVOStorageNode* node = slice ? slice->getNodeAtAsPointer(0) : nullptr;
    if (node && node->isValid() && m_guard.reach(0, 0))
        m_steps.push_back({*node, m_tree.getBoundingBox()});
    // Only a root that can't be read is a failure. One that is not valid just gives an empty walk.
    m_failed |= !node;
    keepSliceLimit();
    return m_steps;
}

std::span<const SvoWalk::Step> SvoWalk::childrenOf(const Step& parent) {
    m_steps.clear();
    const alSVOChildInfo link(parent.node);
    if (parent.node.isLeaf() || link.getNumChilds() == 0)
        return m_steps;

    if (alRunTimeSlice* slice = parent.depth < maxDepth ? load(link.getSliceId()) : nullptr) {
        const auto take = [&](int octant, std::uint16_t slot, const alSVOStorageNode& node) {
            if (m_guard.reach(link.getSliceId(), slot))
                m_steps.push_back({node, boundsForId(parent.cell, octant), parent.depth + 1, link.getSliceId(),
                                   link.getOffsetInSlice(), slot});
        };
        forEachStoredChild(*slice, link.getOffsetInSlice(), link.getChildBits(), m_tree.getFlags(), take);
    }
    // Compares what was taken with what the link promises: 4 steps for 5 children is a failure,
    // whether a slice didn't load, the depth limit was met or a slot had been reached before.
    m_failed |= std::ssize(m_steps) != link.getNumChilds();
    keepSliceLimit();
    return m_steps;
}

std::vector<alOctreeTraversalNode> SvoWalk::leavesMeeting(const VqBox& region) {
    std::vector<alOctreeTraversalNode> leaves;
    depthFirst([&](const Step& step) {
        const alOctreeTraversalNode record = recordOf(step);
        // The root passes untested, so a tree that is a single leaf returns it for any region. For
        // other nodes a miss cuts off the whole branch, whose cells lie inside this one.
        const bool meets = step.depth == 0 || record.m_transformedBounds.intersectWith(region);
        if (meets && step.node.isLeaf())
            leaves.push_back(record);
        return meets;
    });
    return leaves;
}

alOctreeTraversalNode SvoWalk::recordOf(const Step& step) const {
    return {step.node, step.cell, step.cell.getTransformed(m_tree.getTransform()), step.sliceId, step.childOffset};
}

void SvoWalk::keepSliceLimit() {
    if (m_tree.getNumLoadedSlices() > m_sliceLimit)
        unloadSlices();
}

void SvoWalk::unloadSlices() {
    for (int id = 0; m_unloading == Unloading::WritesFirst && id < m_tree.getNumSlices(); ++id) {
        // When a write fails, nothing is unloaded, so the changed nodes stay in memory. In the
        // other mode the loop ends at once.
        if (m_tree.getSlice(id)->getLoaded() && !m_tree.writeSliceToDisk(id)) {
            m_failed = true;
            return;
        }
    }
    m_tree.unLoadAllSlices();
}

} // namespace Calvenor::Vistrane::Engine
