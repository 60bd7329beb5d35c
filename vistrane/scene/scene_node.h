#pragma once

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>
#include <vistrane/scene/visible_item.h>

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace Calvenor::Vistrane::Engine {

class alCamera;
class alFace;
class alHardwareRenderer;

/// The base of everything that lives in the scene: cameras, meshes, lights, the grid and scans.
///
/// Place a node with `setScale`, `setRotation`, `setPosition` and `setAdditionalTransform`, then call `updateAll`:
/// no setter rebuilds the transform. Nodes belong to the host's rendering thread and take no locks.
class alSceneNode : public virtual VqVisibleItem {
public:
    /// The smallest scale a node can have on any axis.
    static constexpr double minimumScale = 0.0001;

    /// A visible node with a random, mid-bright selection colour.
    alSceneNode();
    /// A hidden node below `parent`, which it does not own.
    explicit alSceneNode(alSceneNode* parent);
    /// Copies take everything but the children, which stay with the node that owns them.
    alSceneNode(const alSceneNode&) = default;
    alSceneNode& operator=(const alSceneNode&) = default;
    ~alSceneNode() override;

    /// Components below `minimumScale` are raised to it.
    virtual void setScale(const VqVector3T<double>& scale);
    /// Euler angles in degrees. Whole turns are counted for each axis, so an angle driven across 360 keeps growing
    /// (350, 370) and one driven across 0 goes negative. An angle below 0.001, or not finite, counts as 0.
    virtual void setRotation(const VqVector3T<double>& degrees);
    /// The position in the parent frame. `getTranslation` follows at once.
    virtual void setPosition(const VqVector3T<double>& position);
    virtual void setSelected(bool selected) { m_selected = selected; }
    virtual bool isSelected() const { return m_selected; }
    virtual int onDrawViewport(const alCamera* camera, alHardwareRenderer* renderer, int mode) = 0;
    virtual int onDrawRender(const alCamera* camera, alHardwareRenderer* renderer, int mode) = 0;
    /// A new node of the same class that the caller owns, or null for a class that cannot be copied.
    virtual alSceneNode* onCopy() = 0;
    /// Rebuilds the transform and whatever the class derives from it.
    virtual void updateAll() = 0;
    /// Meets the unbounded line with the sides of the stored bounds. The first side in side order wins, be it
    /// behind the origin or not the nearest. False for a hidden node; `hit` means nothing after a miss.
    virtual bool intersectsRay(const VqVector3T<double>& origin, const VqVector3T<double>& direction,
                               VqVector3T<double>& hit);
    virtual void updateFrame() {}
    /// 1 when the node is visible and its bounds, as stored, may be in the camera's frustum; else 0.
    virtual int isInCameraFrustum(const alCamera* camera) const;
    virtual int getNumFaces() { return 0; }
    virtual alFace* getFaceAt(int /*index*/) { return nullptr; }

    bool isVisible() const override { return m_visible; }
    void setVisible(bool visible) override { m_visible = visible; }

    // Placement

    /// Makes the transform from scale, rotation and position, followed by the additional transform.
    void buildTransform();
    /// Back to the identity placement. The translation and the counted turns keep their values.
    void resetTransforms();
    /// Node to world, as of the last `buildTransform`.
    const VqTransform& getTransform() const { return m_transform; }
    /// The inverse of the transform as it was BEFORE the last `buildTransform`, which carries geometry out of its
    /// previous placement. For the current inverse, invert `getTransform`.
    const VqTransform& getInvTransform() const { return m_invTransform; }
    void setInvTransform(const VqTransform& inverse) { m_invTransform = inverse; }
    /// A parent or world transform applied after the node's own. `getTranslation` follows at once.
    void setAdditionalTransform(const VqTransform& transform);
    const VqTransform& getAdditionalTransform() const { return m_additionalTransform; }
    /// The node's own placement with `offset` taken off its position, without the additional transform.
    VqTransform getRealTransform(const VqVector3T<double>& offset) const;
    const VqVector3T<double>& getPosition() const { return m_position; }
    /// Euler angles in degrees, whole turns included.
    const VqVector3T<double>& getRotation() const { return m_rotation; }
    const VqVector3T<double>& getScale() const { return m_scale; }
    /// The position in the world: the additional transform applied to `getPosition`.
    const VqVector3T<double>& getTranslation() const { return m_translation; }
    int getRevolutionX() const { return m_revolutions[0]; }
    int getRevolutionY() const { return m_revolutions[1]; }
    int getRevolutionZ() const { return m_revolutions[2]; }

    /// In the node's own frame, except for meshes and lights, which keep theirs in the world.
    const VqBox& getBoundingBox() const { return m_bounds; }
    VqBox& getBoundingBox() { return m_bounds; }
    void setBounds(const VqBox& bounds) { m_bounds = bounds; }

    void setCoordinateSystem(const std::wstring& name) { m_coordinateSystem = name; }
    std::wstring getCoordinateSystem() const { return m_coordinateSystem; }
    void setCoordinateSystemChanged(bool changed) { m_coordinateSystemChanged = changed; }
    bool getCoordinateSystemChanged() const { return m_coordinateSystemChanged; }

    // Names and colours

    void setNodeName(std::wstring name) { m_nodeName = std::move(name); }
    const std::wstring& getNodeName() const { return m_nodeName; }
    const std::wstring& getNodeClassName() const { return m_nodeClassName; }
    void setGroupName(const std::wstring& name) { m_groupName = name; }
    const std::wstring& getGroupName() const { return m_groupName; }
    void setNodeColor(const VqVector4T<float>& color) { m_nodeColor = color; }
    const VqVector4T<float>& getNodeColor() const { return m_nodeColor; }
    void setSelectionColor(const VqVector4T<float>& color) { m_selectionColor = color; }
    const VqVector4T<float>& getSelectionColor() const { return m_selectionColor; }

    // Kept for the host, which gives these values their meaning

    alSceneNode* getParent() const { return m_parent; }
    /// The first element of the array of children, or null.
    alSceneNode* getChildren() const { return m_children.first.get(); }
    int getNumChildren() const { return m_children.count; }

    void setTransformType(int bits) { m_transformType = bits; }
    void addTransformType(int bits) { m_transformType |= bits; }
    int getTransformType() const { return m_transformType; }
    /// Those of `bits` that are allowed.
    int isTransformAllowed(int bits) const { return m_transformType & bits; }
    void setSelectionType(int bits) { m_selectionType = bits; }
    void addSelectionType(int bits) { m_selectionType |= bits; }
    int getSelectionType() const { return m_selectionType; }
    /// Those of `bits` that are allowed.
    int isSelectionAllowed(int bits) const { return m_selectionType & bits; }

    void setHovered(bool hovered) { m_hovered = hovered; }
    bool isHovered() const { return m_hovered; }
    void setProcessed(bool processed) { m_processed = processed; }
    bool isProcessed() const { return m_processed; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    bool getDirty() const { return m_dirty; }
    void setRegistered(bool registered) { m_registered = registered; }
    bool getRegistered() const { return m_registered; }
    void setFrozen(bool frozen) { m_frozen = frozen; }
    bool isFrozen() const { return m_frozen; }
    void setDrawMode(int mode) { m_drawMode = mode; }
    int getDrawMode() const { return m_drawMode; }
    void setDistanceFromCam(float distance) { m_distanceFromCam = distance; }
    float getDistanceFromCam() const { return m_distanceFromCam; }

    /// `data` is not owned.
    void setUserData(void* data, int numBytes);
    void* getUserData() const { return m_userData; }
    int getNumBytes() const { return m_userDataBytes; }

    /// A plain counter: nothing is freed when it reaches 0.
    void incRefCount() { ++m_refCount; }
    void decRefCount() { --m_refCount; }
    void setRefCount(int count) { m_refCount = count; }
    int getRefCount() const { return m_refCount; }

protected:
    /// The selection type of nodes that can only be selected as a whole.
    static constexpr int wholeNodeSelection = 2;

    /// The precision in which an angle is judged to have crossed 0 or 360.
    enum class TurnPrecision { Single, Double };

    /// The same copy as assignment.
    void copyFrom(const alSceneNode& source) { *this = source; }
    void setNodeClassName(const std::wstring& name) { m_nodeClassName = name; }
    /// The work of `setRotation`.
    void rotateCountingTurns(const VqVector3T<double>& degrees, TurnPrecision precision);

    /// Takes over an array of `count` children in place of the present ones.
    template <class Node>
    void setChildren(std::unique_ptr<Node[]> children, int count) {
        m_children.first = std::shared_ptr<Node>(children.release(), std::default_delete<Node[]>());
        m_children.count = count;
    }

    VqVector3T<double> m_scale{1.0, 1.0, 1.0};
    VqVector3T<double> m_rotation;
    VqVector3T<double> m_position;
    VqVector3T<double> m_translation;
    VqBox m_bounds;
    VqTransform m_transform;
    VqTransform m_invTransform;
    VqTransform m_additionalTransform;

private:
    /// Has one owner: a copy starts without children, and assignment keeps the target's.
    struct Children {
        Children() = default;
        Children(const Children&) {}
        // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): it takes nothing from the source.
        Children& operator=(const Children&) { return *this; }

        std::shared_ptr<alSceneNode> first; ///< Never shared; it remembers the array's element type.
        int count = 0;
    };

    std::array<int, 3> m_revolutions{};
    std::wstring m_coordinateSystem;
    std::wstring m_nodeName;
    std::wstring m_nodeClassName = L"alSceneNode";
    std::wstring m_groupName;
    VqVector4T<float> m_nodeColor;
    VqVector4T<float> m_selectionColor;
    alSceneNode* m_parent = nullptr;
    Children m_children;
    void* m_userData = nullptr;
    int m_userDataBytes = 0;
    int m_transformType = 0;
    int m_selectionType = 0;
    int m_drawMode = 0;
    int m_refCount = 0;
    float m_distanceFromCam = 0.0f;
    bool m_coordinateSystemChanged = false;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_processed = false;
    bool m_visible = true;
    bool m_dirty = false;
    bool m_registered = false;
    bool m_frozen = false;
};

} // namespace Calvenor::Vistrane::Engine
