#pragma once

// The saved editing state: regions, the deletion region, the clip stack and the class table.

#include <vistrane/state/tool_property_elements.h>

#include <optional>

namespace Calvenor::Vistrane::Engine {

class CvqpLeftChildNode;
class CvqpRightChildNode;

/// A node of an operation tree, wherever it stands: a leaf with its tool, or an operation on up to two children.
class TreeNodeElement : public ParentElement<CvqpLeftChildNode, CvqpRightChildNode, CvqpImpFilter> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"LeafNode", LeafNode}, {L"OperationFlag", OperationFlag}});
        if (Shared)
            writeUIntAttribute(writer, L"Shared", *Shared);
        if (SameAs)
            writeUIntAttribute(writer, L"SameAs", *SameAs);
    }

    std::uint32_t LeafNode = 0;
    std::uint32_t OperationFlag = 0; ///< Stays 0 in a leaf.
    /// Numbers a subtree that later nodes of the same save stand for.
    std::optional<std::uint32_t> Shared;
    /// Makes the node stand for the subtree of that number; it then holds nothing of its own.
    std::optional<std::uint32_t> SameAs;

protected:
    using ParentElement::ParentElement;
};

class CvqpRootNode : public TreeNodeElement {
public:
    CvqpRootNode() : TreeNodeElement(L"RootNode") {}
};

class CvqpLeftChildNode : public TreeNodeElement {
public:
    CvqpLeftChildNode() : TreeNodeElement(L"LeftChildNode") {}
};

class CvqpRightChildNode : public TreeNodeElement {
public:
    CvqpRightChildNode() : TreeNodeElement(L"RightChildNode") {}
};

/// What an operation tree saves into: the base of `CvqpOperationTree` and `CvqpDeleteRegion`.
using TreeHolderElement = ParentElement<CvqpRootNode>;

class CvqpOperationTree : public GroupElement<L"OperationTree", CvqpRootNode> {};
class CvqpDeleteRegion : public GroupElement<L"DeleteRegion", CvqpRootNode> {};
class CvqpDeleteRegionManager : public GroupElement<L"DeleteRegionManager", CvqpDeleteRegion> {};
class CvqpSelectionBounds : public GroupElement<L"SelectionBounds", CvqpMin, CvqpMax> {};

class CvqpLayer : public Element<L"Layer", CvqpColor, CvqpSelectionBounds, CvqpOperationTree> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"Id", Id},
                                    {L"Name", Name},
                                    {L"Index", Index},
                                    {L"Visible", Visible},
                                    {L"Locked", Locked},
                                    {L"Removed", Removed}});
    }

    std::wstring Id, Name;
    std::uint32_t Index = 0, Visible = 0, Locked = 0, Removed = 0;
};

class CvqpRegionArray : public Element<L"RegionArray", ListOf<CvqpLayer>> {};
class CvqpDefaultLayer : public GroupElement<L"DefaultLayer", CvqpLayer> {};
class CvqpRegionManager : public Element<L"RegionManager", CvqpRegionArray, CvqpDefaultLayer> {};

class CvqpClassification : public Element<L"Classification"> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"Id", Id}, {L"Name", Name}, {L"Visible", Visible}, {L"Locked", Locked}});
    }

    std::uint32_t Id = 0;
    std::wstring Name;
    std::uint32_t Visible = 0, Locked = 0;
};

class CvqpClassificationManager : public Element<L"ClassificationManager", ListOf<CvqpClassification>> {};

/// The top element that a host hands to the selection manager's `onSave`.
class CvqpPointCloudSegmentList : public Element<L"PointCloudSegmentList", CvqpRegionManager, CvqpDeleteRegionManager,
                                                 CvqpClipManager, CvqpClassificationManager> {};

} // namespace Calvenor::Vistrane::Engine
