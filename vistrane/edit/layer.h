#pragma once

#include <vistrane/edit/operation_tree.h>

#include <string>

namespace Calvenor::Vistrane::Engine {

class CvqpLayer;
struct LayerNode;

/// A region: a named, coloured set of points, defined by an operation tree. Its points carry its layer index.
class alLayer {
public:
    /// Visible and empty, with a new id and layer index -1.
    alLayer();
    /// The copy's tree refers to the parts that the region's tree shares with other regions and with deletion, so that
    /// a region copied back after each commit saves no more than the region that it was copied from. Changing either
    /// never changes the other, but an offset update places the tools of a shared part for both. The copy has the
    /// region's id and its tree's.
    alLayer(const alLayer& other);
    /// The same; the region keeps its tree's id.
    alLayer& operator=(const alLayer& other);
    virtual ~alLayer();

    /// A plain `alLayer`, owned by the caller.
    virtual alLayer* clone() const;
    /// Hovered and selected are not saved. False, with `element` as it was, when the tree holds a tool that is never
    /// saved, which a host can only have linked in by hand (see `SharedPartsOnSave::holdsToolNeverSaved`); true for a
    /// null element.
    virtual bool onSave(CvqpLayer* element) const;
    /// The same, as one of the trees that `parts` has counted; false too when one of those holds such a tool.
    bool onSave(CvqpLayer* element, SharedPartsOnSave& parts) const;
    /// Takes the saved state; hovered, selected and the changed coordinate system stay. If memory runs out, throws
    /// `std::bad_alloc` and leaves the region as it was.
    virtual void onLoad(VqEngineState* state, LayerNode* record);
    /// Joins a copy of `tool` to the region; nothing for a null tool or one that does not read back (see
    /// `alPointSelect::readsBack`).
    virtual void addToLayer(alPointSelect* tool, OperationTreeNode::OperationFlag flag);
    /// Carries the tools into the project's current coordinate system. False when one of them was made in a system
    /// other than `originalSystem` or cannot be converted.
    /// The regions that follow one change together pass the same `parts` (see `OperationTree::followCoordinateSystem`).
    virtual bool updateAfterChangeCS(VqEngineState* state, const std::wstring& originalSystem,
                                     PartsFollowingASystem& parts);
    /// Places the tools by a new world-to-global transform.
    virtual void updataSelectionVolumesByOffset(const VqTransform& offset);

    /// Joins a copy of `other` to the region. False, with the region as it was, for a tree that holds a tool that is
    /// never saved (see `OperationTree::mergeTree`).
    bool mergeSelectionNode(const OperationTree& other, OperationTreeNode::OperationFlag flag);
    /// The same for the nodes of `other`, which is left empty unless the merge is refused.
    bool mergeSelectionNode(OperationTree&& other, OperationTreeNode::OperationFlag flag);
    /// See `OperationTree::sharePartWithin`.
    OperationTree sharePartWithin(const alPointSelect& tool) { return m_tree.sharePartWithin(tool); }
    void popSelectionNode() { m_tree.popNode(); }
    /// Undoes the last commit to this region; see `OperationTree::popCommit`.
    void popCommit() { m_tree.popCommit(); }
    /// See `OperationTree::ownTopsToPop`.
    void ownTopsToPop(bool forPopCommit = false) { m_tree.ownTopsToPop(forPopCommit); }
    /// Never null.
    const OperationTree* getOperationTree() const { return &m_tree; }

    /// Regions cannot be exported: answers -1.
    int exportLayer(const std::wstring& path);

    /// Visible; not locked, hovered, selected or removed.
    void resetStatus() { m_status = {}; }

    int getLayerIndex() const { return m_layerIndex; }
    void setLayerIndex(int index) { m_layerIndex = index; }
    const VqBox& getBoundingBox() const { return m_bounds; }
    const std::wstring& getLayerName() const { return m_name; }
    void setLayerName(const std::wstring& name) { m_name = name; }
    const std::wstring& getLayerId() const { return m_id; }
    void setLayerId(const std::wstring& id) { m_id = id; }
    /// The components are kept as the host gives them.
    const VqVector3T<float>& getLayerColor() const { return m_color; }
    void setLayerColor(const VqVector3T<float>& color) { m_color = color; }

    bool getLayerVisible() const { return m_status.visible; }
    void setLayerVisible(bool visible) { m_status.visible = visible; }
    bool isLayerLocked() const { return m_status.locked; }
    void setLayerLocked(bool locked) { m_status.locked = locked; }
    bool isLayerRemoved() const { return m_status.removed; }
    void setLayerRemoved(bool removed) { m_status.removed = removed; }
    bool getLayerHovered() const { return m_status.hovered; }
    void setLayerHovered(bool hovered) { m_status.hovered = hovered; }
    bool getLayerSelected() const { return m_status.selected; }
    void setLayerSelected(bool selected) { m_status.selected = selected; }
    bool getCoordinateSystemHasChanged() const { return m_status.coordinateSystemChanged; }

    /// Whether a commit may take this region's points: it is visible and not locked.
    bool isTakeable() const { return m_status.visible && !m_status.locked; }

private:
    friend class PointRegionManager;

    /// Exchanges every value and the nodes of the trees; each tree keeps its own id.
    void swap(alLayer& other) noexcept;
    /// Takes what `onLoad` sets from `loaded`, which gets this region's former values.
    void takeLoaded(alLayer& loaded) noexcept;
    /// `onLoad`, with the parts that the tree refers to found by `parts.resolve()`.
    void load(VqEngineState* state, LayerNode& record, SharedPartsOnLoad& parts);

    struct Status {
        bool visible = true;
        bool locked = false;
        bool hovered = false;
        bool selected = false;
        bool removed = false;
        bool coordinateSystemChanged = false;
    };

    int m_layerIndex = -1;
    VqBox m_bounds;
    std::wstring m_name;
    VqVector3T<float> m_color;
    std::wstring m_id;
    Status m_status;
    OperationTree m_tree;
};

/// The points that no user region holds: layer value 0.
class UnassignedPointRegion : public alLayer {
public:
    UnassignedPointRegion();
};

} // namespace Calvenor::Vistrane::Engine
