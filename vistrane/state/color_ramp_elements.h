#pragma once

#include <vistrane/state/element.h>

namespace Calvenor::Vistrane::Engine {

using CvqpInterpolation = UIntElement<L"Interpolation">;
using CvqpWidth = UIntElement<L"Width">;
using CvqpName = StringElement<L"Name">;
using CvqpNumColors = UIntElement<L"NumColors">;
using CvqpNumLabels = UIntElement<L"NumLabels">;
using CvqpLabelRounding = UIntElement<L"LabelRounding">;
using CvqpIntensityRangeStart = DoubleElement<L"IntensityRangeStart">;
using CvqpIntensityRangeEnd = DoubleElement<L"IntensityRangeEnd">;
using CvqpElevationRangeStart = DoubleElement<L"ElevationRangeStart">;
using CvqpElevationRangeEnd = DoubleElement<L"ElevationRangeEnd">;
using CvqpElevationUpdateMode = UIntElement<L"ElevationUpdateMode">;
using CvqpRangeMax = DoubleElement<L"RangeMax">;
using CvqpRangeMin = DoubleElement<L"RangeMin">;
using CvqpDisplayMode = UIntElement<L"DisplayMode">;
using CvqpIsFixedStyle = UIntElement<L"IsFixedStyle">;

/// How many of a ramp's colours, and how many of its labels, are saved.
inline constexpr std::size_t maxSavedRampEntries = 50;

/// One colour of a ramp, named for its position: "color_00" to "color_09", then "color_010" to "color_049".
class CvqpRampColor : public CxmlElement {
public:
    explicit CvqpRampColor(std::size_t index) : CxmlElement(L"color_0" + std::to_wstring(index)) {}

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"r", r}, {L"g", g}, {L"b", b}, {L"solid", solid}, {L"t", t}});
    }

    std::uint32_t r = 0, g = 0, b = 0, solid = 0;
    double t = 0;
};

/// One label of a ramp, named like the colours: "label_00" to "label_049".
class CvqpRampLabel : public CxmlElement {
public:
    explicit CvqpRampLabel(std::size_t index, double position = 0)
        : CxmlElement(L"label_0" + std::to_wstring(index)), Value(position) {}

    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Value", Value}}); }

    double Value;
};

class CvqpColors : public Element<L"Colors", ListOf<CvqpRampColor>> {};
class CvqpLabels : public Element<L"Labels", ListOf<CvqpRampLabel>> {};

/// The top element that a host hands to the colour ramp's `onSave`.
class CvqpActiveColorRamp
    : public Element<L"ActiveColorRamp", CvqpInterpolation, CvqpWidth, CvqpName, CvqpNumColors, CvqpColors,
                     CvqpNumLabels, CvqpLabels, CvqpLabelRounding, CvqpIntensityRangeStart, CvqpIntensityRangeEnd,
                     CvqpElevationRangeStart, CvqpElevationRangeEnd, CvqpElevationUpdateMode, CvqpRangeMax,
                     CvqpRangeMin, CvqpDisplayMode, CvqpIsFixedStyle> {};

} // namespace Calvenor::Vistrane::Engine
