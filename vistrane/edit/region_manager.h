#pragma once

#include <vistrane/edit/layer.h>
#include <vistrane/edit/layer_values.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class CvqpRegionManager;
struct RegionManagerNode;

/// The unassigned region and the ordered list of user regions.
///
/// A region is named either by its *position* (-1 the unassigned region, 0 the first user region) or by its *value*,
/// which is the position plus one and is what points carry. Only the values 1 to 60 are ever written to points.
class PointRegionManager {
public:
    PointRegionManager();
    /// The copy holds regions of its own, which refer to the parts that the regions of `other` share, with each other
    /// and with the deletion region, so that a snapshot copied back saves no more than the regions that it was taken
    /// from. Changing either never changes the other, but an offset update places the tools of a shared part for both:
    /// a host that keeps a copy aside places it by its engine's offset when it copies it back.
    PointRegionManager(const PointRegionManager& other);
    PointRegionManager& operator=(const PointRegionManager& other);
    ~PointRegionManager();

    static int getMinRegionIndex() { return unassignedPosition; }
    static int getUnassignedLayerIndex() { return unassignedPosition; }
    /// Red, green and blue from 0 to 255; white for an index outside 0 to 255.
    static VqVector3T<float> getDefaultRegionColorForIndex(int index);

    /// Destroys the user regions and resets the status of the unassigned one.
    void clear();
    /// Takes ownership of `region`. It replaces the first region with the same layer index, or else is appended.
    void addLayer(alLayer* region);
    /// Marks the first region with the same layer index as removed; it stays in the list.
    bool removeLayer(alLayer* region);
    /// The value of the first removed region, or else the next unused one; `MAX_LAYERS` when all 60 are taken.
    int firstAvailableLayerIndex() const;
    /// Gives every region its position plus one as its layer index. A 61st region gets `MAX_LAYERS` instead, since a
    /// commit to its own value would be a deletion.
    void updateAllLayerIndices();

    /// Removed regions count.
    int getNumUserRegions() const { return static_cast<int>(m_layers.size()); }
    /// Removed regions do not count.
    std::size_t getActiveLayerCt() const;
    bool isValidRegionIndex(int position) const;
    /// Null when there is no such region.
    const alLayer* getLayerAt(int position) const;
    alLayer* getLayerAt(int position);
    const alLayer* getLayerByValue(int value) const;
    alLayer* getLayerByValue(int value);
    /// Whether a commit may take points with that value: they are not deleted, and their region is visible and
    /// unlocked.
    bool isTakeable(int value) const;
    /// The position; -1 for the unassigned region and for an unknown id alike.
    int getLayerIndexById(const std::wstring& id) const;
    /// Empty when there is no such region.
    std::wstring getLayerIdByIndex(int position) const;

    alLayer* getCurrentSelectedLayer() const { return m_currentSelectedLayer; }
    /// Not owned. It is forgotten when the manager destroys that region.
    void setCurrentSelectedLayer(alLayer* region) { m_currentSelectedLayer = region; }

    /// Joins `tree` to the region with that value. False when there is none or it is removed, and when a tool of
    /// `tree` does not read back (see `alPointSelect::readsBack`).
    bool addSelectionNodeToLayer(int value, const OperationTree& tree, OperationTreeNode::OperationFlag flag);

    /// Shows only the regions with the given values.
    void isolateLayer(int value);
    void isolateLayers(const int* values, int count);
    bool getUnassignedRegionVisible() const { return m_unassigned.getLayerVisible(); }
    void setUnassignedRegionVisible(bool visible) { m_unassigned.setLayerVisible(visible); }
    /// Decided from the regions' trees, for a point in the global frame that need not be loaded.
    bool isPointHidden(const VoxelContainer* container, const VqVector3T<double>& point) const;

    /// The scans that a region's tools list; an unknown id names the unassigned region.
    std::vector<VoxelTreeRunTime*> getAllRelatedScansByLayerId(const std::wstring& id) const;
    /// The user regions, removed ones apart, whose tools list that scan.
    std::vector<alLayer*> getAllRelatedLayersByScanId(const std::wstring& scanId) const;

    /// Places every region's tools by a new world-to-global transform, the unassigned region's too: its tools are
    /// saved and read back in the same form as the others', so they have to stand in the same frame.
    void updataSelectionVolumesByOffset(const VqTransform& offset);

    /// A removed region is saved as an empty placeholder, so that the others keep their values. False, with `element`
    /// as it was, when a region that is saved holds a tool that is never saved, which a host can only have linked in
    /// by hand (see `SharedPartsOnSave::holdsToolNeverSaved`); true for a null element.
    bool onSave(CvqpRegionManager* element) const;
    /// The same, as a part of a save whose trees `parts` has counted (see `countTrees`); false too when one of those
    /// holds such a tool.
    bool onSave(CvqpRegionManager* element, SharedPartsOnSave& parts) const;
    void countTrees(SharedPartsOnSave& parts) const;
    /// Appends the record's regions to those already listed, and gives the unassigned region the record's one. So a
    /// host that goes back to a saved state loads it into a fresh engine, or calls `clear` first: loaded beside the
    /// regions that it was saved from, the state lists each of them twice, and each further save and load doubles them
    /// again. If memory runs out, throws `std::bad_alloc` and leaves the regions as they were.
    void onLoad(VqEngineState* state, RegionManagerNode* record);

    /// `onLoad` in two steps, for a caller that loads several parts whole or not at all: `stageLoad` makes the regions
    /// and may throw `std::bad_alloc`, leaving the manager as it was; `commitLoad` cannot fail.
    struct StagedLoad {
        std::unique_ptr<alLayer> unassigned; ///< Null when the record has none.
        std::vector<std::unique_ptr<alLayer>> layers;
    };
    /// The parts that the trees refer to are found by `parts.resolve()`, which must run before `commitLoad`.
    StagedLoad stageLoad(VqEngineState* state, const RegionManagerNode& record, SharedPartsOnLoad& parts);
    void commitLoad(StagedLoad& staged) noexcept;

private:
    static constexpr int unassignedPosition = -1;

    void setAllLayersVisible(bool visible);

    alLayer* m_currentSelectedLayer = nullptr;
    UnassignedPointRegion m_unassigned;
    std::vector<std::unique_ptr<alLayer>> m_layers;
};

} // namespace Calvenor::Vistrane::Engine
