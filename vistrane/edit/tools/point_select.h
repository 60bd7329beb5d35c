#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/filter/multi_plane_filter.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/text/string.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqSpatialReference;
}

namespace Calvenor::Vistrane::Engine {

class CvqpCommonProperties;
class CvqpImpFilter;
class SystemConversion;
class VqEngineState;
struct SelectionNode;

/// A scan that a tool applies to, as it stood when it was added.
struct alPointEditCloudSave {
    /// Not owned, and never followed: the host may have destroyed it. Null when the scan was missing at load.
    VoxelTreeRunTime* scan = nullptr;
    bool visible = false;
    VqTransform transform;
    std::wstring fileId;
    VqVector3d position;
    VqVector3d rotation;
    VqVector3d scale;
};

/// The base of the selection tools. Whatever its volume, a tool selects only points that pass the common tests: their
/// scan is in its tree list, and they lie inside the limit box and outside what the clip stack hid when it was made.
/// A new tool has an empty tree list, and so selects nothing until `addTree`.
///
/// Geometry is kept twice. The current form, in the global frame, is what the tests use. The original form, in the
/// world frame, is what is saved, and what an offset update rebuilds the current form from.
///
/// A copy keeps both ids and is independent of its source. The tests may run on many threads at once.
class alPointSelect : public EngineSpatialFilter {
public:
    enum class PointSelectName { Rectangle, Lasso, Sphere, Plane, MultiPlane, Multi, Unassigned, Octree };

    /// The selection type of a tool that adds what it encloses. Any other value removes it.
    static constexpr int adding = 0;
    static constexpr std::size_t limitPlaneCount = 6;

    /// The selection id of the next tool. Tools are made on the host's thread only.
    static int m_numCreatedSelection;
    static int GetNumCreatedSelection() { return m_numCreatedSelection; }
    /// Empty for an unknown kind.
    static std::wstring getSelectionName(PointSelectName kind);

    ~alPointSelect() override;

    alPointSelect* copy() const override = 0;
    void free() override { delete this; }
    /// True even without a clip copy.
    bool hasClipManager() const override { return true; }
    const PointClipManager* getClipManager() const override { return m_clipCopy.get(); }

    /// Whether the two volumes meet, for the pairs of kinds that can tell; false for the others and for null.
    /// To learn whether overlap is ruled out, ask `mayOverlap`.
    virtual bool intersects(const alPointSelect* other) const = 0;
    /// Whether the volume meets the box. The common tests play no part.
    virtual bool intersects(const VqBox& box) const = 0;
    virtual bool isBoundDefinitelyInside(const VqBox& box, const VoxelTreeRunTime* scan) const;
    virtual void onSave(CvqpImpFilter* element) const = 0;
    /// Whether what `onSave` writes reads back as this tool (see `readsBack(const CxmlElement&)`): every number is
    /// finite, every plane has a direction, an octree's cells are few enough, no plane tool in it lacks its plane, a
    /// volume tool saves something (a sphere tool without spheres and a rectangle without its volume do not), and
    /// neither it nor a member of it is a tool that is never saved (see `isSaved`).
    /// A committed tool must read back, since a saved state that holds one that does not is unreadable as a whole.
    /// Costs a save of the tool.
    bool readsBack() const;
    /// The same for `saved`, which `onSave` of this tool wrote, without saving the tool again.
    bool readsBackAs(const CvqpImpFilter& saved) const;
    /// Whether the tool may join a selection that is never saved, as the temporary one: it reads back, or would but
    /// that it, or a member of it, is a tool that is never saved. Costs a save of the tool.
    bool readsBackWhereSaved() const;
    /// Whether a save holds the tool. One that is not, the tool of unassigned points, or a group that holds one, may
    /// enter no tree that is saved: read back without it, a region or a deletion would hold other points.
    virtual bool isSaved() const { return true; }
    /// Reads the fields that all tools share. The tool then stands in the world frame until the next offset update.
    virtual void onLoad(VqEngineState* state, SelectionNode* record);
    virtual void setLayerIndex(int index) { m_layerIndex = index; }
    virtual std::wstring getSelectionName() const = 0;
    /// The only test that heeds `getLimitBoxEnabled`.
    virtual bool pointInLimitBox(const VqVector3f& point) const;
    /// Converts the tool from its own coordinate system to the project's current one; the caller then renames its
    /// system. False, with the tool unchanged, when there is nothing to convert or the conversion fails.
    virtual bool updateVolumes(VqEngineState* state);
    /// Places the original form by `offset`, the new world-to-global transform. False when there is no volume to place.
    virtual bool updateSelectionVolumesByOffset(const VqTransform& offset);

    /// Whether loading had to drop a volume of the clip copy or a member, so that the tool may select other points
    /// than the one that was saved.
    bool isIncomplete() const { return m_incomplete; }
    /// Whether "inside" and "outside" for a block's box hold for each of its points.
    virtual bool boxTestsHoldForPoints() const { return true; }
    /// Whether all of `box` passes the common tests, so that they may be skipped for its points.
    bool passesCommonTests(const VqBox& box, const VoxelContainer* container) const;
    /// Converts the tool and renames its system. False when it was made in a system other than `originalSystem`;
    /// an empty name admits any.
    virtual bool followCoordinateSystem(VqEngineState* state, const std::wstring& originalSystem);

    // The tree list

    /// Nothing changes if a scan with the same id is listed.
    void addTree(VoxelTreeRunTime* scan);
    void removeTree(VoxelTreeRunTime* scan);
    /// Whether a visible entry, whose scan was not missing at load, has the id of `scan`.
    bool treeInTreeList(const VoxelTreeRunTime* scan) const;
    void setPointCloudEditTreeVisibility(const VoxelTreeRunTime* scan, bool visible);
    const std::vector<alPointEditCloudSave>& getAllPointCloudEditTrees() const { return m_trees; }
    void setPointCloudEditTrees(const std::vector<alPointEditCloudSave>& trees) { m_trees = trees; }
    std::vector<VqString> getAffectedFiles() const;
    /// Applies the transform that `scan` had when it was added. False if it has no visible entry.
    bool getTransformedPoint(const VqVector3d& point, VoxelTreeRunTime* scan, VqVector3d& out) const;

    // The limit box and the clip copy

    bool getLimitBoxEnabled() const { return m_limitBoxEnabled; }
    /// Never null. A tool that was made for loading has no limit planes yet.
    const MultiPlaneFilter* getLimitBoxeFilter() const { return m_limits.get(); }
    /// In the limit box's face order, with normals that point out.
    std::vector<XoGePlane> getLimitBoxPlanes() const;
    /// Ignores any number of planes but six.
    void setLimitBoxPlanes(const std::vector<XoGePlane>& planes);
    /// Null when the clip stack was empty.
    const PointClipManager* getClipFilter() const { return m_clipCopy.get(); }
    bool isPassedClipFilter(const VqVector3d& point) const;
    /// The part of an offset update that all tools share. Always true.
    bool updateLimitBoxPlanesAndClipByOffset(const VqTransform& offset);
    /// Converts the limit box by its corners. False, with the tool unchanged, when that fails or `reference` is null.
    bool updateLimitBoxPlanes(VqSpatialReference* reference);

    // Plain properties

    /// Stored and saved for the host; no test reads it.
    bool getInverted() const { return m_inverted; }
    void setInverted(bool inverted) { m_inverted = inverted; }
    int getLayerIndex() const { return m_layerIndex; }
    int getSelectionType() const { return m_selectionType; }
    void setSelectionType(int type) { m_selectionType = type; }
    bool isSelectionTye(int type) const { return m_selectionType == type; }
    int getSelectionSource() const { return m_selectionSource; }
    void setSelectionSource(int source) { m_selectionSource = source; }
    int getSelectionId() const { return m_selectionId; }
    /// Only the rectangle, lasso and multi-point tools fill it themselves.
    const VqBox& getBoundingBox() const { return m_bounds; }
    void setBoundingBox(const VqBox& box) { m_bounds = box; }
    /// As it was when the tool was made.
    const VqTransform& getWorldToGlobalTransform() const { return m_worldToGlobal; }
    const std::wstring& getCoordinateSystem() const { return m_coordinateSystem; }
    void setCoordinateSystem(const std::wstring& name);
    bool getCoordinateSystemChanged() const { return m_coordinateSystemChanged; }
    void setCoordinateSystemChanged(bool changed) { m_coordinateSystemChanged = changed; }
    /// The engine never sets these two.
    bool getPreviousHasPointsInTempSelection() const { return false; }
    bool getPreviousHasOverlapWithOtherLayer() const { return false; }

protected:
    /// For loading: no limit planes and no clip copy.
    alPointSelect();
    /// Takes the engine's limit box, clip stack, frame and coordinate system as they are now.
    explicit alPointSelect(VqEngineState* state, int selectionType = adding);
    alPointSelect(const alPointSelect&) = default;
    alPointSelect& operator=(const alPointSelect&) = default;

    FilterResult checkScanCommonTests(const VqBox& box, const VoxelTreeRunTime* scan) const;
    FilterResult checkVoxelContainerCommonTests(const VqBox& box, const VoxelContainer* container) const;
    FilterResult checkPointCommonTests(const VqVector3d& point, const VoxelContainer* container) const;
    /// Whether the block's scan is in the tree list; true for no block.
    bool coversBlock(const VoxelContainer* container) const;

    /// Nothing changes if a scan with the same id is listed.
    void addTreeEntry(const alPointEditCloudSave& entry);
    void populateCommonProperties(CvqpCommonProperties* element) const;

    /// What carries the original form to the current one, and back.
    const VqTransform& toCurrentForm() const { return m_placement; }
    VqTransform toOriginalForm() const { return m_placement.getInverse(); }
    void rebuildOriginalBounds() { m_originalBounds = m_bounds.getTransformed(toOriginalForm()); }
    void placeBounds() { m_bounds = m_originalBounds.getTransformed(m_placement); }

    /// What `updateVolumes` converts by; nothing when there is no conversion to make.
    std::optional<SystemConversion> conversionFor(VqEngineState* state) const;
    /// Converts the limit box and the clip copy, or else changes nothing.
    bool convertCommonParts(const SystemConversion& conversion);
    /// An empty name on either side counts as the same system.
    bool wasMadeIn(const std::wstring& system) const;
    void renameSystemAfterConversion(const VqEngineState& state);
    /// The middle of the limit box, where a conversion is approximated for what has no corners of its own.
    VqVector3d conversionAnchor() const;

    VqBox m_bounds;
    VqBox m_originalBounds;
    VqTransform m_worldToGlobal;
    bool m_incomplete = false;

private:
    bool convertLimitPlanes(const SystemConversion& conversion);

    std::vector<alPointEditCloudSave> m_trees;
    VqTransform m_placement;
    // These three are only ever replaced, so copies share them.
    VqSharedPtr<const MultiPlaneFilter> m_limits;
    VqSharedPtr<const MultiPlaneFilter> m_originalLimits;
    VqSharedPtr<const PointClipManager> m_clipCopy;
    std::wstring m_coordinateSystem;
    std::optional<std::wstring> m_systemMadeIn; ///< Set once `followCoordinateSystem` has renamed the system.
    int m_layerIndex = -1;
    int m_selectionType = adding;
    int m_selectionSource = 0;
    int m_selectionId;
    bool m_inverted = false;
    bool m_limitBoxEnabled = true;
    bool m_coordinateSystemChanged = false;
};

/// A new tool of the record's kind, with no clip copy but the record's. Null for a record of no known kind.
std::unique_ptr<alPointSelect> loadTool(VqEngineState* state, SelectionNode& record);

} // namespace Calvenor::Vistrane::Engine
