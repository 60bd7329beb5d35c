#pragma once

// Records that the library carries for the host's project reader and never loads itself.

#include <vistrane/platform/namespaces.h>

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// One colour of a ramp.
struct ColorRampIndexNode {
    float r = 0, g = 0, b = 0;
    bool solid = false;
    float t = 0; ///< The position along the ramp.
};

/// The element "ActiveColorRamp", value for value.
struct ColorRampNode {
    int interpolation = 0;
    int width = 0;
    std::wstring name;
    std::vector<ColorRampIndexNode> colors;
    std::vector<double> labels;
    int labelRounding = 0;
    double intensityRangeStart = 0;
    double intensityRangeEnd = 0;
    double elevationRangeStart = 0;
    double elevationRangeEnd = 0;
    int elevationUpdateMode = 0;
    double rangeMax = 0;
    double rangeMin = 0;
    int displayMode = 0;
    bool fixedStyle = false;
};

/// A tree of tag types.
struct TagTypeNode {
    std::wstring name;
    std::list<TagTypeNode> children;
};

struct TagTypesNode : TagTypeNode {
    std::wstring hostText;
};

struct VirtualScanNode {
    std::wstring name;
    std::wstring id;
    std::array<std::uint64_t, 9> values{};
};

} // namespace Calvenor::Vistrane::Engine
