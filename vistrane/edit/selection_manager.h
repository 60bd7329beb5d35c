#pragma once

#include <vistrane/edit/classification_manager.h>
#include <vistrane/edit/clip_manager.h>
#include <vistrane/edit/deletion_manager.h>
#include <vistrane/edit/region_manager.h>
#include <vistrane/edit/temp_selection_manager.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpPointCloudSegmentList;
struct PointCloudSegmentsNode;

/// A record for the host's own bookkeeping of deletions. The engine neither reads nor writes it.
struct RegionDelete {
    std::uint64_t key = 0;
    std::int32_t value = 0;
};

/// The whole editing state of an engine: clip stack, temporary selection, regions, deletion region and class table.
///
/// Editing takes two steps. A commit or an undo changes only operation trees; `applySelectionEffect` then writes the
/// result into scans, blocks and loaded points, and points that stream in later get the same state from the loader.
/// A scan or block that is uniform carries one value, which overrides those below it.
///
/// Call everything on the host's thread, and never edit while points load: the loader reads the trees without a lock.
///
/// A `layers` argument lists region values (0 the unassigned region, 1 the first user region); null stands for all
/// user regions. A value that names no region is skipped. Every form for one scan or one block does nothing for a
/// null one.
class alPointSelectionManager {
public:
    /// After a commit or an undo, set all four.
    struct SelectionEffectOptions {
        bool includeDeleted = false;     ///< Test single points against the deletion region, and revisit deleted ones.
        bool applyTempSelection = false; ///< Update the temporary selection.
        bool applyLayers = false;        ///< Update regions and deletion.
        bool clearLayerCache = false;    ///< Forget cached layer values first; a cached value wins over the trees.
    };

    explicit alPointSelectionManager(VqEngineState* state);
    alPointSelectionManager(const alPointSelectionManager&) = delete;
    alPointSelectionManager& operator=(const alPointSelectionManager&) = delete;
    ~alPointSelectionManager();

    /// The managers are never null and live as long as this one.
    const PointClipManager* getPointClipManager() const { return &m_clipStack; }
    PointClipManager* getPointClipManager() { return &m_clipStack; }
    const PointTempSelectionManger* getPointTempSelectionManager() const { return &m_tempSelection; }
    PointTempSelectionManger* getPointTempSelectionManager() { return &m_tempSelection; }
    const PointRegionManager* getPointRegionManager() const { return &m_regions; }
    PointRegionManager* getPointRegionManager() { return &m_regions; }
    const PointDeletionManager* getPointDeleteRegionManager() const { return &m_deletion; }
    PointDeletionManager* getPointDeleteRegionManager() { return &m_deletion; }
    const PointClassificationManager* getPointClassificationManager() const { return &m_classes; }
    PointClassificationManager* getPointClassificationManager() { return &m_classes; }

    int getLayerIndexById(const std::wstring& id) const { return m_regions.getLayerIndexById(id); }
    std::wstring getLayerIdByIndex(int position) const { return m_regions.getLayerIdByIndex(position); }

    // Changing the trees

    /// Commits what `tool` selects to the region with the value `layerIndex`, to deletion (`DELETION_LAYER`) or to
    /// no region (`MAX_LAYERS`). Listed regions that are locked or hidden keep their points; the others give them
    /// up. Points of no region are taken even while the unassigned region is hidden or locked.
    /// `flag` is not used. False, with every tree as it was, for a null tool, for one that would save a number that is
    /// not finite (an endless slab or sphere, say), since that would not read back, for one that is never saved (the
    /// tool of unassigned points, or a group that holds one), since the state would read back without it, and when
    /// memory runs out or the tool's cells cannot be compressed.
    bool addSelectionNode(alPointSelect* tool, OperationTreeNode::OperationFlag flag, int layerIndex,
                          const std::vector<int>* layers);
    /// Undoes the last commit, given the same arguments and the regions locked and hidden as they were then. False,
    /// with every tree as it was, for a null tool and when memory runs out.
    bool removeSelectionNode(alPointSelect* tool, int layerIndex, const std::vector<int>* layers);
    void clearDeletionSelections() { m_deletion.clear(); }
    /// Empties everything but the clip stack and the class colours. The argument is not used; the answer is true.
    bool clearAllSelectionsAndLayers(bool);

    /// Places every volume by a new world-to-global transform. Call it after loading, too. A transform without an
    /// inverse (`VqTransform::hasInverse`) is refused with false and moves nothing, since the form of a tool that is
    /// saved is its placed form carried back by that inverse.
    bool updateSelectionVolumes(const VqTransform& offset);

    /// Carries the deletion region and the temporary selection into the project's current coordinate system. One that
    /// cannot follow is emptied, since it would select other points. `parts` is what the regions made of the parts that
    /// they shared as they followed the same change, so that deletion goes on sharing with them what it shared.
    void followCoordinateSystem(PartsFollowingASystem& parts);

    /// The temporary selection is not saved. False when memory runs out or a tool's cells cannot be compressed; the
    /// element then has the children it had before. A null element gives true.
    ///
    /// Every tool and clip node is checked where it enters, but a host can still change one after it entered (through
    /// `getToolsToChange`, say) or link one in by hand. The save leaves out each tool and clip node that would not read
    /// back, so that the rest of the state still does: a tool as an empty region, a clip node whole. A leaf of a tree
    /// whose filter is no selection tool has no record, and is left out as an empty region too. `leftOut`, unless null,
    /// gets how many were left out, 0 after a failed save.
    /// A region or the deletion region that holds a tool that is never saved (the tool of unassigned points, or a
    /// group that holds one, which only a node linked in by hand brings there) is not left out: read back without it,
    /// a region would hold other points and a deletion that spared it would take more. The save then answers false,
    /// with the element as it was, until the host takes that node out again.
    bool onSave(CvqpPointCloudSegmentList* element, std::size_t* leftOut = nullptr) const;
    /// The reset flags empty the deletion region and the clip stack instead of loading them. The regions of the record
    /// are appended to those listed (see `PointRegionManager::onLoad`): to go back to a saved state, load it into a
    /// fresh engine or clear the regions first. A state that needs more memory than the engine can have gives false and
    /// leaves the editing state as it was; nothing is thrown. A null record changes nothing and gives true.
    bool onLoad(PointCloudSegmentsNode* record, bool resetDeletion, bool resetClip);

    // Turning the trees into point state

    /// Whatever lies outside `filter` (which may be null) is left as it is. So are wholly clipped blocks and filtered
    /// and clipped points, except that they stop being deleted; run the pass again after points have been unclipped.
    /// False when memory runs out or a layer cache cannot be inflated, on any of the pass's threads. The trees are
    /// untouched, and each point has either the state it had or the one the pass gives it, so that running the pass
    /// again once there is memory finishes it. The project form goes on with the other scans.
    bool applySelectionEffect(PointCloudProject& project, const EngineSpatialFilter* filter,
                              const std::vector<int>* layers, const SelectionEffectOptions& options) const;
    bool applySelectionEffect(VoxelTreeRunTime* scan, const std::vector<int>* layers, const EngineSpatialFilter* filter,
                              const SelectionEffectOptions& options) const;
    /// For a loader, which holds the buffer mutex and has just appended the points from `firstIndex` on.
    void refineSelectionEffectOnVoxelContainer(VoxelContainer* container, std::size_t firstIndex) const;
    /// Forgets every cached layer value equal to `layer`.
    void invalidateCachedLayer(PointCloudProject& project, int layer);

    /// Hands a scan's uniform region down to its blocks, or a block's to its loaded points.
    static void setScanRegionIndexInvalid(VoxelTreeRunTime* scan);
    static void setVoxelRegionIndexInvalid(VoxelContainer* container);

    // Changing point state directly. Deleted points never change, and no value above `DELETION_LAYER` is written.

    /// Gives `value` to the points of the temporary selection whose region is visible and not locked.
    /// Only the project form hands a scan's uniform state down to its blocks first.
    void changeTempFlagToRegionId(PointCloudProject& project, int value);
    void changeTempFlagToRegionId(VoxelTreeRunTime* scan, unsigned char value);
    void changeTempFlagToRegionId(VoxelContainer* container, unsigned char value);
    /// Renumbers a region's points. Only a scan that lies wholly in a locked or hidden region is spared, and only by
    /// the project form.
    void changeRegionId_Project(PointCloudProject& project, unsigned char from, unsigned char to);
    void changeRegionId_Scan(VoxelTreeRunTime* scan, unsigned char from, unsigned char to);
    void changeRegionId_Voxel(VoxelContainer* container, unsigned char from, unsigned char to);
    /// Takes every point out of the temporary selection. The scan form writes only the blocks.
    void clearTempFlags(PointCloudProject& project);
    void clearTempFlags(VoxelTreeRunTime* scan);

    // Statistics

    /// Fills the statistics of the temporary selection, unless it is empty. Always true.
    bool computeTempSelectionStatistic(PointCloudProject& project);
    /// The same from the bits that the last pass wrote, without asking the tools.
    void collectTempSelectionInfo(PointCloudProject& project);
    /// Adds one scan to the statistics gathered so far.
    void collectTempSelectionInfo(VoxelTreeRunTime* scan);

    /// Reports how complex the selections are: one "selectionStats" event, then a "regionStats" for each region.
    void writeSelectionAnalyticsInfo() const;

private:
    std::vector<int> listedOrAllRegions(const std::vector<int>* layers) const;
    alLayer* targetRegion(int layerIndex);
    std::vector<alLayer*> regionsBesideTarget(int layerIndex, const std::vector<int>* layers);

    VqEngineState* m_state;
    PointClipManager m_clipStack;
    PointTempSelectionManger m_tempSelection;
    PointRegionManager m_regions;
    PointDeletionManager m_deletion;
    PointClassificationManager m_classes;
};

} // namespace Calvenor::Vistrane::Engine
