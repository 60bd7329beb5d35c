/*
 * Gives a scan's saved state its element types: most hold one value, three hold x, y and z, and
 * the top element takes them as its kinds of child. The name is a template argument, so aliases
 * that differ only in name are still separate types; `slot` relies on this when it looks for a
 * child by its type. `add` refuses at compile time a kind that the top element's list lacks. Flags
 * are held as 32-bit numbers, so true is stored as 1.
 */
#pragma once

#include <vistrane/state/common_elements.h>

namespace Calvenor::Vistrane::Engine {

using CvqpVoxelTreeTranslation = LowerCaseVectorElement<L"Translation">;
using CvqpVoxelTreeRotation = LowerCaseVectorElement<L"Rotation">;
using CvqpVoxelTreeScale = LowerCaseVectorElement<L"Scale">;
using CvqpRegistered = UIntElement<L"Registered">;
using CvqpSelected = UIntElement<L"Selected">;
using CvqpGroup = StringElement<L"Group">;
using CvqpPath = StringElement<L"Path">;
using CvqpRelativePath = StringElement<L"RelativePath">;
/// Decimal digits, since the count may not fit 32 bits.
using CvqpNumPoints = StringElement<L"NumPoints">;
using CvqpHasRGB = UIntElement<L"HasRGB">;
using CvqpHasNormals = UIntElement<L"HasNormals">;
using CvqpHasIntensity = UIntElement<L"HasIntensity">;
using CvqpNormalizeIntensity = UIntElement<L"NormalizeIntensity">;
using CvqpMaxIntensity = DoubleElement<L"MaxIntensity">;
using CvqpMinIntensity = DoubleElement<L"MinIntensity">;
using CvqpRangeImageWidth = UIntElement<L"RangeImageWidth">;
using CvqpRangeImageHeight = UIntElement<L"RangeImageHeight">;
using CvqpIsLidarData = UIntElement<L"IsLidarData">;
// Class codes in ascending order, each followed by a blank.
using CvqpLidarClassification = StringElement<L"LidarClassification">;
using CvqpDeletedClassification = StringElement<L"DeletedClassification">;

/// The top element that a host hands to a scan's `onSave`.
class CvqpVoxelTreeRunTime
    : public Element<L"VoxelTreeRunTime", CvqpVoxelTreeTranslation, CvqpVoxelTreeRotation, CvqpVoxelTreeScale,
                     CvqpColor, CvqpVisible, CvqpRegistered, CvqpSelected, CvqpNodeName, CvqpGroup, CvqpPath,
                     CvqpRelativePath, CvqpNumPoints, CvqpHasRGB, CvqpHasNormals, CvqpHasIntensity,
                     CvqpNormalizeIntensity, CvqpMaxIntensity, CvqpMinIntensity, CvqpRangeImageWidth,
                     CvqpRangeImageHeight, CvqpIsLidarData, CvqpLidarClassification, CvqpDeletedClassification> {
public:
    // The id is the one value written as an attribute of the scan itself; the others go into child
    // elements.
    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Id", Id}}); }

    std::wstring Id;
};

} // namespace Calvenor::Vistrane::Engine
