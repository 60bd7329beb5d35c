#pragma once

#include <vistrane/state/element.h>

#include <array>
#include <string>
#include <utility>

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
    explicit CvqpRampLabel(std::size_t index) : CxmlElement(L"label_0" + std::to_wstring(index)) {}

    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Value", Value}}); }

    double Value = 0;
};

/// The kind of the colour or label at one position.
template <typename Entry, std::size_t Index>
class NumberedRampEntry : public Entry {
public:
    NumberedRampEntry() : Entry(Index) {}
};

// CvqpColor_00 to CvqpColor_049 and CvqpLabel_00 to CvqpLabel_049, numbered as their elements are.
// clang-format off
#define VISTRANE_RAMP_ENTRY(n) \
    using CvqpColor_0##n = NumberedRampEntry<CvqpRampColor, (n)>; \
    using CvqpLabel_0##n = NumberedRampEntry<CvqpRampLabel, (n)>;
#define VISTRANE_TEN_RAMP_ENTRIES(tens) \
    VISTRANE_RAMP_ENTRY(tens##0) VISTRANE_RAMP_ENTRY(tens##1) VISTRANE_RAMP_ENTRY(tens##2) \
    VISTRANE_RAMP_ENTRY(tens##3) VISTRANE_RAMP_ENTRY(tens##4) VISTRANE_RAMP_ENTRY(tens##5) \
    VISTRANE_RAMP_ENTRY(tens##6) VISTRANE_RAMP_ENTRY(tens##7) VISTRANE_RAMP_ENTRY(tens##8) \
    VISTRANE_RAMP_ENTRY(tens##9)
VISTRANE_TEN_RAMP_ENTRIES()
VISTRANE_TEN_RAMP_ENTRIES(1)
VISTRANE_TEN_RAMP_ENTRIES(2)
VISTRANE_TEN_RAMP_ENTRIES(3)
VISTRANE_TEN_RAMP_ENTRIES(4)
#undef VISTRANE_TEN_RAMP_ENTRIES
#undef VISTRANE_RAMP_ENTRY
// clang-format on

template <ElementName Name, typename Entry, typename Positions = std::make_index_sequence<maxSavedRampEntries>>
class RampEntriesElement;

/// An element with a slot for the entry at each position.
template <ElementName Name, typename Entry, std::size_t... Positions>
class RampEntriesElement<Name, Entry, std::index_sequence<Positions...>>
    : public Element<Name, NumberedRampEntry<Entry, Positions>...> {
public:
    /// Adds the kind for that position. Throws `std::out_of_range` from `maxSavedRampEntries` on.
    Entry& addAt(std::size_t index) {
        constexpr std::array makers{&makeEntry<Positions>...};
        Entry* entry = makers.at(index)();
        this->addChild(entry);
        return *entry;
    }

private:
    template <std::size_t Index>
    static Entry* makeEntry() {
        return new NumberedRampEntry<Entry, Index>;
    }
};

class CvqpColors : public RampEntriesElement<L"Colors", CvqpRampColor> {};
class CvqpLabels : public RampEntriesElement<L"Labels", CvqpRampLabel> {};

/// The top element that a host hands to the colour ramp's `onSave`.
class CvqpActiveColorRamp
    : public Element<L"ActiveColorRamp", CvqpInterpolation, CvqpWidth, CvqpName, CvqpNumColors, CvqpColors,
                     CvqpNumLabels, CvqpLabels, CvqpLabelRounding, CvqpIntensityRangeStart, CvqpIntensityRangeEnd,
                     CvqpElevationRangeStart, CvqpElevationRangeEnd, CvqpElevationUpdateMode, CvqpRangeMax,
                     CvqpRangeMin, CvqpDisplayMode, CvqpIsFixedStyle> {};

} // namespace Calvenor::Vistrane::Engine
