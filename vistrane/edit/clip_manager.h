#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/platform/code.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpClipFilters;
class CvqpClipManager;
class CvqpMultiSpatialFilter;
class EngineMultiSpatialFilter;
class PointClipNode;
class PointCloudProject;
class SystemConversion;
struct ClipManagerNode;

/// The clip stack, which hides points without deleting them: a point is clipped when any node clips it.
///
/// Changing the stack touches no point. The passes write its verdict into the internal clip flag of each scan and
/// block and, in partly clipped blocks only, into the clipped bit of each loaded point. The stack must not change
/// while a pass runs or points load. Every form for one scan or one block does nothing for a null one.
class PointClipManager {
public:
    PointClipManager();
    PointClipManager(const PointClipManager& other);
    PointClipManager& operator=(const PointClipManager& other);
    ~PointClipManager();

    /// A deep copy, which the caller releases with `free`.
    PointClipManager* clone() const;
    void free();
    void swap(PointClipManager& other) noexcept { m_stack.swap(other.m_stack); }

    /// Pushes a copy of `node`. Follow it with `applyBackClipNodeEffect`. False, and the stack as it was, for a node
    /// whose save would not read back (see `readsBack(const CxmlElement&)`): an endless slab, say, or a plane without
    /// a direction; and when memory runs out or an octree's cells cannot be compressed.
    bool addClipNode(const PointClipNode& node);
    /// Follow these three with `applyClipNodeListEffect`, as clipped points may come back.
    void popBackClipNode();
    void popAllClipNodes();
    /// Removes the volume with that id from the first node that has it, and the node with its last volume.
    /// `Failure` when no node has it.
    VqCode removeSpatialFilterFromClip(const VqUUID& id);

    bool isEmpty() const;
    int getClipNodeNum() const;
    /// Null when the stack is empty.
    const PointClipNode* getBackClipNode() const;
    /// From the oldest to the newest.
    std::vector<const PointClipNode*> getClipNodes() const;

    /// The stack as a filter, for which "outside" means clipped. Never null.
    const EngineMultiSpatialFilter* getImpMultiFilter() const { return m_stack.get(); }
    EngineMultiSpatialFilter* getImpMultiFilter() { return m_stack.get(); }
    const EngineSpatialFilter* getImpFilter() const;
    /// Takes ownership of `stack`; null gives an empty one.
    void setImpMultiFilter(EngineMultiSpatialFilter* stack);

    /// Places every node by a new world-to-global transform.
    void updateSelectionVolumeByOffset(const VqTransform& offset);
    /// Carries every node into another coordinate system. False when one cannot follow; the stack is then of no use.
    bool convert(const SystemConversion& conversion);

    /// Applies the whole stack.
    void applyClipNodeListEffect(PointCloudProject& project) const;
    void applyClipNodeListEffect(VoxelTreeRunTime* scan) const;
    /// The same for a block's points from `firstIndex` on. With `lock` false the caller holds the buffer mutex.
    void applyClipNodeListEffect(VoxelContainer* container, bool lock, std::size_t firstIndex) const;
    /// For a loader, which holds the buffer mutex and has just appended the points from `firstIndex` on.
    void updateClipEffecOnVoxelContainer(VoxelContainer* container, std::size_t firstIndex) const;
    /// Adds what the newest node clips to the state already written.
    void applyBackClipNodeEffect(PointCloudProject& project) const;
    /// Tests the points of the partly clipped blocks again, and keeps every flag.
    void reApplyClipNodeListEffectToPoint(PointCloudProject& project) const;
    /// Clips the points inside the temporary selection, or with `clipSelected` false those outside it, on top of the
    /// state already written. The stack is not changed.
    void changeTempFlagToClip(PointCloudProject& project, bool clipSelected) const;

    /// These three leave out, and count, each node whose save would not read back, which only a stack that the host
    /// set or changed can hold, so that one such node costs no other.
    std::size_t onSave(CvqpClipFilters* element) const;
    std::size_t onSave(CvqpClipManager* element) const;
    std::size_t onSaveInternal(CvqpMultiSpatialFilter* element) const;
    /// Replaces the stack. A node that cannot be restored whole (see `PointClipNode::onLoad`) is left out, so that
    /// `getClipNodeNum` falls short of the record's count of nodes; no point that such a node showed is clipped.
    /// The nodes stand in the world frame until the next offset update. If memory runs out, throws `std::bad_alloc`
    /// and leaves the stack as it was.
    void onLoad(const ClipManagerNode* record);

private:
    std::unique_ptr<EngineMultiSpatialFilter> m_stack;
};

} // namespace Calvenor::Vistrane::Engine
