#pragma once

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/octree_structure.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/state/clip_records.h>

#include <cstdint>
#include <memory>

namespace Calvenor::Vistrane::Engine {

/// A scan that a tool applies to, and where it stood when the tool was made.
struct SimpleTreeNode {
    std::wstring fileId;
    bool visible = true;
    VqVector3d position;
    VqVector3d rotation;
    VqVector3d scale;
};

/// What the records of all selection tools share.
struct SelectionNode {
    SelectionNode() = default;
    SelectionNode(const SelectionNode&) = default;
    SelectionNode(SelectionNode&&) = default;
    SelectionNode& operator=(const SelectionNode&) = default;
    SelectionNode& operator=(SelectionNode&&) = default;
    virtual ~SelectionNode() = default;

    /// Assigns the shared fields and leaves those of the derived record alone.
    void copyFrom(const SelectionNode& other) { *this = other; }

    int selectionType = -1;
    VqBox boundingBox;
    int layerIndex = 0;
    int selectionSource = 0;
    int selectionId = 0;
    int selectionCounter = 0; ///< Tools made after loading get ids from here on.
    std::array<XoGePlane, 6> limitBoxPlanes;
    std::vector<SimpleTreeNode> treeList;
    bool inverted = false;
    bool limitBoxEnabled = false;
    VqTransform worldToGlobal;
    bool coordinateSystemChanged = false;
    std::wstring coordinateSystem;
    ClipManagerNode clipManager; ///< Without clip nodes, the tool keeps the clip copy it has.
    int parentIndex = -1;        ///< The position among the members of a multi-selection.
};

struct RectangleSelectionNode : SelectionNode {
    std::array<alTriangleSelectionVolume, 2> volumes;
};

struct LassoSelectionNode : SelectionNode {
    std::vector<alTriangleSelectionVolume> volumes;
    int volumeCount = 0; ///< How many of them count: see `firstVolumes`.
};

struct PlaneSelectionNode : SelectionNode {
    XoGePlane plane;
    double thickness = 0; ///< Half the slab's width.
};

struct MultiPlaneSelectionNode : SelectionNode {
    std::vector<XoGePlane> planes;
};

struct OctreeSelectionNode : SelectionNode {
    OctreeSelectionNode() = default;
    OctreeSelectionNode(const OctreeSelectionNode& other);
    OctreeSelectionNode(OctreeSelectionNode&&) = default;
    OctreeSelectionNode& operator=(const OctreeSelectionNode& other);
    OctreeSelectionNode& operator=(OctreeSelectionNode&&) = default;

    std::unique_ptr<VqOctreeStructureVec> octree; ///< May be null. Loading takes it out of the record.
};

struct SphereSelectionNode : SelectionNode {
    std::vector<alSphereSelectionVolume> spheres;
};

/// Each member goes to the position that its `parentIndex` names. Groups may nest to any depth: copying and
/// destroying go through the nested groups without recursion.
struct MultiSelectionNode : SelectionNode {
    MultiSelectionNode() = default;
    MultiSelectionNode(const MultiSelectionNode& other);
    MultiSelectionNode(MultiSelectionNode&&) = default;
    MultiSelectionNode& operator=(const MultiSelectionNode& other);
    MultiSelectionNode& operator=(MultiSelectionNode&&) = default;
    ~MultiSelectionNode() override;

    int childCount = 0;
    std::vector<RectangleSelectionNode> rectangles;
    std::vector<LassoSelectionNode> lassos;
    std::vector<PlaneSelectionNode> planes;
    std::vector<MultiPlaneSelectionNode> multiPlanes;
    std::vector<OctreeSelectionNode> octrees;
    std::vector<SphereSelectionNode> spheres;
    std::vector<MultiSelectionNode> multiSelections;
};

/// A node of an operation tree. Trees of any depth can be copied, moved and destroyed.
struct OperationTreeNodeIntermNode {
    OperationTreeNodeIntermNode() = default;
    OperationTreeNodeIntermNode(const OperationTreeNodeIntermNode& other);
    OperationTreeNodeIntermNode(OperationTreeNodeIntermNode&&) = default;
    /// Returns a copy of the assigned record.
    OperationTreeNodeIntermNode operator=(const OperationTreeNodeIntermNode& other);
    /// `other` may be part of this tree.
    OperationTreeNodeIntermNode& operator=(OperationTreeNodeIntermNode&& other) noexcept;
    ~OperationTreeNodeIntermNode();

    TreeOperation operationFlag = TreeOperation::None;
    std::unique_ptr<SelectionNode> leaf; ///< Of any kind, and copied as that kind. A leaf's children are ignored.
    std::unique_ptr<OperationTreeNodeIntermNode> leftChild;
    std::unique_ptr<OperationTreeNodeIntermNode> rightChild;
    /// Numbers this subtree for the nodes that stand for it; -1 for none.
    std::int32_t sharedPart = -1;
    /// The number of the subtree that this node stands for, from any tree of the same document; -1 for none. Such a
    /// node's other fields are ignored.
    std::int32_t sameAsPart = -1;
};

/// The root of a tree. With no operation and no leaf, as it is made, it stands for an empty tree.
struct OperationTreeIntermNode : OperationTreeNodeIntermNode {};

} // namespace Calvenor::Vistrane::Engine
