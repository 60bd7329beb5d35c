/*
 * Builds the part of a saved tool that doesn't depend on the shape of its volume, as a tree of
 * elements under `CvqpCommonProperties`. Simple values are elements of their own, told apart by
 * the name in their template argument, while the selection type and the matrix entries are
 * attributes written by `writeAttributes`. Filling an element writes nothing: output starts when a
 * writer is passed in.
 */
#pragma once

// What every selection tool saves besides its volume.

#include <vistrane/platform/math/transform.h>
#include <vistrane/state/clip_elements.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

using CvqpInverted = UIntElement<L"Inverted">;
using CvqpLayerIndex = UIntElement<L"LayerIndex">;
using CvqpSelectionSource = UIntElement<L"SelectionSource">;
using CvqpSelectionId = UIntElement<L"SelectionId">;
using CvqpLimitBoxEnabled = UIntElement<L"LimitBoxEnabled">;
using CvqpCoordinateSystemChanged = UIntElement<L"CoordinateSystemChanged">;
using CvqpCoordinateSystem = StringElement<L"CoordinateSystem">;
using CvqpLimitBoxPlanes = PlaneListElement<L"LimitBoxPlanes">;

class CvqpSelectionBoundingBox : public GroupElement<L"BoundingBox", CvqpMin, CvqpMax> {};
class CvqpTreeLists : public Element<L"TreeLists", ListOf<CvqpTree>> {};
class CvqpClipFilters : public GroupElement<L"ClipFilters", CvqpMultiSpatialFilter> {};

/// A 4 x 4 matrix, with an attribute "m<row><column>" for each value.
class CvqpGlobalTransform : public Element<L"GlobalTransform"> {
public:
    // In the order of `values`, so entry i stands for row i % 4 + 1 and column i / 4 + 1: entry 6
    // is "m32". Reordering one array without the other would save a transposed or scrambled
    // matrix.
    static constexpr std::array<const wchar_t*, 16> attributeNames = {L"m11", L"m21", L"m31", L"m41", L"m12", L"m22",
                                                                      L"m32", L"m42", L"m13", L"m23", L"m33", L"m43",
                                                                      L"m14", L"m24", L"m34", L"m44"};

    // Leaves all sixteen values zero, which is not the identity matrix.
    CvqpGlobalTransform() = default;
    explicit CvqpGlobalTransform(const VqTransform& transform) { transform.toColumnMajor(values.data()); }

    // The check `readsBack` in xml_element.cpp runs this method too, so one NaN or infinity among
    // the values makes the whole tree fail it.
    void writeAttributes(CxmlWriter* writer) const override {
        for (std::size_t i = 0; i < values.size(); ++i)
            writeDoubleAttribute(writer, attributeNames[i], values[i]);
    }

    std::array<double, 16> values{}; ///< Column by column.
};

class CvqpCommonProperties
    : public Element<L"CommonProperties", CvqpSelectionBoundingBox, CvqpInverted, CvqpLayerIndex, CvqpSelectionSource,
                     CvqpSelectionId, CvqpGlobalTransform, CvqpLimitBoxEnabled, CvqpLimitBoxPlanes, CvqpTreeLists,
                     CvqpCoordinateSystemChanged, CvqpCoordinateSystem, CvqpClipFilters> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"SelectionType", SelectionType}});
    }

    std::uint32_t SelectionType = 0;
};

} // namespace Calvenor::Vistrane::Engine
