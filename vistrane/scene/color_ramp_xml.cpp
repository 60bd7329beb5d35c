// Colour-ramp presets as XML. Numbers are formatted and parsed here, since tinyxml2 would follow the host's locale.

#include <vistrane/scene/color_ramp.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/platform/text/numbers.h>
#include <vistrane/platform/text/string.h>

#include <tinyxml2.h>

#include <cmath>
#include <limits>
#include <optional>

namespace Calvenor::Vistrane::Engine {
namespace {

using tinyxml2::XMLElement;

// Holds the number or text of single-value elements; colour nodes use one named attribute for each
// field instead.
constexpr const char* valueAttribute = "Value";
// Stands in only when the width is absent. One that is present but refused leaves the current
// width.
constexpr int widthWhenAbsent = 256;

std::string textOf(int value) {
    return std::to_string(value);
}

std::string textOf(float value) {
    return formatGeneral(value, 8);
}

std::string textOf(double value) {
    return formatGeneral(value, 17);
}

// The type of `number` picks the `textOf` overload, which is why callers cast the mode enums to
// `int`.
void setAttribute(XMLElement& element, const char* name, auto number) {
    element.SetAttribute(name, textOf(number).c_str());
}

// The document owns the new element, so the reference lasts as long as the element stays in it,
// and nobody here deletes it.
XMLElement& addChild(XMLElement& parent, const std::string& name) {
    XMLElement* child = parent.GetDocument()->NewElement(name.c_str());
    parent.InsertEndChild(child);
    return *child;
}

// A width of 256, for example, becomes an element `Width` with the attribute `Value="256"`.
void addValue(XMLElement& parent, const std::string& name, auto number) {
    setAttribute(addChild(parent, name), valueAttribute, number);
}

void saveNodes(XMLElement& parent, const std::vector<alColorRampIndex>& nodes) {
    const auto count = static_cast<int>(nodes.size());
    // Loading does not read this count; `loadNodes` goes by the child elements it finds.
    addValue(parent, "NumColors", count);
    XMLElement& colors = addChild(parent, "Colors");
    for (int i = 0; i < count; ++i) {
        const alColorRampIndex& node = nodes[i];
        // The 0 is a fixed prefix, not padding: node 3 is `color_03` and node 10 is `color_010`.
        // Loading goes by the order of the elements and ignores their names.
        XMLElement& color = addChild(colors, "color_0" + textOf(i));
        setAttribute(color, "r", node.r);
        setAttribute(color, "g", node.g);
        setAttribute(color, "b", node.b);
        setAttribute(color, "solid", node.solid ? 1 : 0);
        setAttribute(color, "t", node.t);
    }
}

// Stores the positions of the labels, not their values, which is what `loadLabels` hands back to
// `addLabelNode`.
void saveLabels(XMLElement& parent, const GradientPreset& preset) {
    addValue(parent, "NumLabels", preset.getNumLabels());
    XMLElement& labels = addChild(parent, "Labels");
    for (int i = 0; i < preset.getNumLabels(); ++i)
        addValue(labels, "label_0" + textOf(i), preset.getLabelPos(i));
}

// Intensity and elevation ranges are both written, whichever mode is active.
void saveRangesAndModes(XMLElement& parent, const GradientPreset& preset) {
    addValue(parent, "LabelRounding", preset.getLabelRounding());
    addValue(parent, "IntensityRangeStart", preset.getIntensityRangeStart());
    addValue(parent, "IntensityRangeEnd", preset.getIntensityRangeEnd());
    addValue(parent, "ElevationRangeStart", preset.getElevationRangeStart());
    addValue(parent, "ElevationRangeEnd", preset.getElevationRangeEnd());
    addValue(parent, "ElevationUpdateMode", static_cast<int>(preset.getElevationUpdateMode()));
    addValue(parent, "RangeMax", preset.getRangeMaximum());
    addValue(parent, "RangeMin", preset.getRangeMinimum());
    addValue(parent, "DisplayMode", static_cast<int>(preset.getOutRangePointDisplayMode()));
}

/// Reads attributes, and remembers whether it had to refuse one. An absent element or attribute gives nothing.
class AttributeReader {
public:
    bool refusedNothing() const { return !m_refused; }

    std::optional<float> real(const XMLElement* element, const char* name = valueAttribute) {
        const auto value = number(element, name);
        // The narrowing cannot overflow, since `number` refuses whatever is beyond the range of a
        // float.
        return value ? std::optional(static_cast<float>(*value)) : std::nullopt;
    }

    std::optional<int> integer(const XMLElement* element) {
        const auto value = number(element, valueAttribute);
        // A number accepted as a float can still be far beyond `int`, where a plain cast would be
        // undefined.
        return value ? std::optional(VqMath::saturate<int>(*value)) : std::nullopt;
    }

private:
    // Absence and refusal both give nothing, but only refusal sets the flag. Text that does not
    // parse is refused, as are NaN, infinity and finite numbers too large for a float, such as
    // 1e39.
    std::optional<double> number(const XMLElement* element, const char* name) {
        const char* text = element ? element->Attribute(name) : nullptr;
        if (!text)
            return std::nullopt;
        const auto value = parseNumber<double>(text);
        if (value && std::abs(*value) <= std::numeric_limits<float>::max())
            return value;
        m_refused = true;
        return std::nullopt;
    }

    // Never cleared: one reader serves a whole load, so a single refusal is enough to make
    // `onLoad` return false.
    bool m_refused = false;
};

void loadNodes(const XMLElement& colors, AttributeReader& read, alColorRamp& ramp) {
    // The old nodes go first, so a `Colors` element without children leaves the ramp with none.
    ramp.clearColors();
    for (const XMLElement* node = colors.FirstChildElement(); node; node = node->NextSiblingElement()) {
        // A missing or refused field counts as 0 and the node is still added, so the number of
        // nodes does not depend on bad fields.
        const auto field = [&](const char* name) { return read.real(node, name).value_or(0.0f); };
        // `solid` bypasses the reader: when it is missing or unreadable it is false, and that is
        // not counted as a refusal.
        ramp.addColorNode(field("r"), field("g"), field("b"), node->BoolAttribute("solid"), field("t"));
    }
}

void loadLabels(const XMLElement& labels, AttributeReader& read, GradientPreset& preset) {
    preset.clearLabels();
    for (const XMLElement* label = labels.FirstChildElement(); label; label = label->NextSiblingElement()) {
        // Unlike a colour field, a bad position drops the whole label instead of placing it at 0.
        if (const auto position = read.real(label))
            preset.addLabelNode(*position);
    }
}

void loadRangesAndModes(const XMLElement& parent, AttributeReader& read, GradientPreset& preset) {
    // Calls the setter only when there is a value, so a missing or refused number leaves the
    // preset's own.
    const auto loadReal = [&](const char* name, void (GradientPreset::*set)(double)) {
        if (const auto value = read.real(parent.FirstChildElement(name)))
            (preset.*set)(*value);
    };
    loadReal("IntensityRangeStart", &GradientPreset::setIntensityRangeStart);
    loadReal("IntensityRangeEnd", &GradientPreset::setIntensityRangeEnd);
    loadReal("ElevationRangeStart", &GradientPreset::setElevationRangeStart);
    loadReal("ElevationRangeEnd", &GradientPreset::setElevationRangeEnd);
    loadReal("RangeMax", &GradientPreset::setRangeMaximum);
    loadReal("RangeMin", &GradientPreset::setRangeMinimum);

    if (const auto rounding = read.integer(parent.FirstChildElement("LabelRounding")))
        preset.setLabelRounding(*rounding);
    if (const auto mode = read.integer(parent.FirstChildElement("ElevationUpdateMode")))
        preset.setElevationUpdateMode(ElevationUpdateMode{*mode});
    // Differs from the settings above: once the element is there, a missing or refused value
    // selects mode 0. Only a missing element keeps the current mode.
    if (const XMLElement* mode = parent.FirstChildElement("DisplayMode"))
        preset.setOutRangePointDisplayMode(OUT_RANGE_POINT_DISPLAY_MODE{read.integer(mode).value_or(0)});
}

} // namespace

bool alColorRamp::onSave(XMLElement* parent) const {
    if (!parent)
        return false;

    addValue(*parent, "Interpolation", m_interpolation);
    // The preset's width at this moment, which can differ from that of the texture.
    addValue(*parent, "Width", getRampWidth());
    // tinyxml2 copies the text, so the temporary string may go at the end of the statement.
    addChild(*parent, "Name").SetAttribute(valueAttribute, toUtf8(m_name).c_str());
    saveNodes(*parent, m_nodes);
    saveLabels(*parent, preset());
    saveRangesAndModes(*parent, preset());
    addValue(*parent, "IsFixedStyle", isFixedStyle() ? 1 : 0);
    return true;
}

// Settings take effect one by one as they are read, and a false result undoes none of them. The
// texture is rebuilt once, at the end, when nodes, ranges and width are all in place.
bool alColorRamp::onLoad(const XMLElement* parent) {
    if (!parent)
        return false;

    AttributeReader read;
    m_interpolation = read.integer(parent->FirstChildElement("Interpolation")).value_or(0);
    if (const XMLElement* name = parent->FirstChildElement("Name"); name && name->Attribute(valueAttribute))
        m_name = toWide(name->Attribute(valueAttribute));
    if (const XMLElement* colors = parent->FirstChildElement("Colors"))
        loadNodes(*colors, read, *this);
    if (const XMLElement* labels = parent->FirstChildElement("Labels"))
        loadLabels(*labels, read, preset());
    loadRangesAndModes(*parent, read, preset());
    // Placed after the labels and ranges, so that detection runs on the settings just loaded. An
    // unreadable value keeps the present style.
    if (const XMLElement* style = parent->FirstChildElement("IsFixedStyle"))
        setIsFixedStyle(style->BoolAttribute(valueAttribute, isFixedStyle()));
    else
        detectFixedStyle();

    const XMLElement* width = parent->FirstChildElement("Width");
    const bool widthGiven = width && width->Attribute(valueAttribute);
    // A refused number falls back to the current width and is reported through `read`. A readable
    // one that is negative or too large is turned down by `storeWidth` and reported through
    // `widthTaken`.
    const bool widthTaken = storeWidth(widthGiven ? read.integer(width).value_or(getRampWidth()) : widthWhenAbsent);
    // Nodes were appended in the order of the file, while `update` needs them by position.
    sort();
    update();
    return widthTaken && read.refusedNothing();
}

} // namespace Calvenor::Vistrane::Engine
