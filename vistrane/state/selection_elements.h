#pragma once

// One element for each kind of selection. Tools and clip volumes save into the same ones.

#include <vistrane/state/volume_elements.h>

namespace Calvenor::Vistrane::Engine {

class CvqpCommonProperties;
class CvqpMultiSelectionList;

/// A selection whose geometry is an `Info`. A tool adds its common properties, a clip volume its role.
template <ElementName Name, typename Info>
class SelectionElement : public Element<Name, CvqpCommonProperties, Info, CvqpGeometryVolumeType> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"SelectionOrder", SelectionOrder}});
    }

    std::uint32_t SelectionOrder = 0; ///< The position among the members of a multi-selection.
};

template <ElementName Name>
class ScreenSelectionElement : public SelectionElement<Name, CvqpVolumeInfo> {
public:
    CvqpVolumeInfo& addVolumeInfo() { return this->template add<CvqpVolumeInfo>(); }
};

/// Reads back only with its two volumes: a reader makes two of whatever it holds, which then save otherwise.
class CvqpRectangleSelection : public ScreenSelectionElement<L"RectangleSelection"> {
public:
    static constexpr std::uint32_t volumeCount = 2;

    bool readsBack() const override {
        const CvqpVolumeInfo* info = slot<CvqpVolumeInfo>();
        return info && info->NumVolumes == volumeCount;
    }
};
class CvqpLassoSelection : public ScreenSelectionElement<L"LassoSelection"> {};

class CvqpPlaneSelection : public SelectionElement<L"PlaneSelection", CvqpPlaneInfo> {
public:
    CvqpPlaneInfo& addPlaneInfo() { return add<CvqpPlaneInfo>(); }
};

class CvqpMultiPlaneSelection : public SelectionElement<L"MultiPlaneSelection", CvqpPlaneList> {
public:
    CvqpPlaneList& addPlaneListElement(std::span<const XoGePlane> planes = {}) { return add<CvqpPlaneList>(planes); }
};

class CvqpSphereSelection : public SelectionElement<L"SphereSelection", CvqpSphereInfo> {};
class CvqpMultiSelection : public SelectionElement<L"MultiSelection", CvqpMultiSelectionList> {};
class CvqpOctreeSelection : public SelectionElement<L"OctreeSelection", CvqpOctreeInfo> {};
class CvqpCylinderSelection : public SelectionElement<L"CylinderSelection", CvqpCylinderInfo> {};

/// The members of a multi-selection.
class CvqpMultiSelectionList
    : public Element<L"MultiSelectionList", ListOf<CvqpRectangleSelection>, ListOf<CvqpLassoSelection>,
                     ListOf<CvqpPlaneSelection>, ListOf<CvqpMultiPlaneSelection>, ListOf<CvqpSphereSelection>,
                     ListOf<CvqpMultiSelection>, ListOf<CvqpOctreeSelection>> {};

/// The tool at a leaf of an operation tree.
class CvqpImpFilter
    : public ChoiceElement<L"ImpFilter", CvqpRectangleSelection, CvqpLassoSelection, ReservedSlot, CvqpPlaneSelection,
                           CvqpMultiPlaneSelection, CvqpSphereSelection, CvqpMultiSelection, CvqpOctreeSelection> {
public:
    /// The position of the slot that is taken; 8 while none is.
    int getSelectionIndex() const { return chosenIndex(); }
};

} // namespace Calvenor::Vistrane::Engine
