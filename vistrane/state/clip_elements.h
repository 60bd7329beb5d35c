#pragma once

// A saved clip stack.

#include <vistrane/state/common_elements.h>
#include <vistrane/state/selection_elements.h>

namespace Calvenor::Vistrane::Engine {

using CvqpFileId = StringElement<L"FileId">;
using CvqpCurrentPos = UpperCaseVectorElement<L"CurrentPos">;
using CvqpCurrentRot = UpperCaseVectorElement<L"CurrentRot">;
using CvqpCurrentScale = UpperCaseVectorElement<L"CurrentScale">;
using CvqpClipOutSide = UIntElement<L"ClipOutSide">;
using CvqpOperationFlag = UIntElement<L"OperationFlag">;

/// A scan that a clip node or a tool applies to. A clip node saves the file id alone.
class CvqpTree : public Element<L"Tree", CvqpFileId, CvqpVisible, CvqpCurrentPos, CvqpCurrentRot, CvqpCurrentScale> {
public:
    explicit CvqpTree(std::uint32_t index = 0) : Index(index) {}

    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Index", Index}}); }

    std::uint32_t Index;
};

class CvqpTreeList : public Element<L"TreeList", ListOf<CvqpTree>> {};

/// One volume of a clip node.
class CvqpGeometryVolumeFilter
    : public ChoiceElement<L"GeometryVolumeFilter", CvqpRectangleSelection, CvqpLassoSelection, CvqpPlaneSelection,
                           CvqpMultiPlaneSelection, ReservedSlot, CvqpCylinderSelection> {
public:
    /// The position of the slot that is taken; 6 while none is.
    int getFilterIndex() const { return chosenIndex(); }

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"GeometryVolumeFilterOrder", GeometryVolumeFilterOrder}, {L"id", id}});
    }

    std::uint32_t GeometryVolumeFilterOrder = 0;
    std::wstring id;
};

class CvqpAllGeometryVolumeFilters : public Element<L"AllGeometryVolumeFilters", ListOf<CvqpGeometryVolumeFilter>> {};

class CvqpMultiPlaneFilter : public GroupElement<L"MultiPlaneFilter", CvqpPlaneList, CvqpGeometryVolumeType> {};

/// The limit planes of a clip node's volumes, in the order of the volumes.
class CvqpLimitBoxList : public Element<L"LimitBoxList", ListOf<CvqpMultiPlaneFilter>> {};

class CvqpClipNode
    : public Element<L"ClipNode", CvqpAllGeometryVolumeFilters, CvqpLimitBoxList, CvqpTreeList, CvqpClipOutSide> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        if (!guid.empty())
            writeStringAttribute(writer, L"guid", guid);
    }

    std::wstring guid;
};

class CvqpAllSpatialFilters : public Element<L"AllSpatialFilters", ListOf<CvqpClipNode>> {};
class CvqpMultiSpatialFilter : public GroupElement<L"MultiSpatialFilter", CvqpAllSpatialFilters, CvqpOperationFlag> {};
class CvqpClipManager : public GroupElement<L"ClipManager", CvqpMultiSpatialFilter> {};

} // namespace Calvenor::Vistrane::Engine
