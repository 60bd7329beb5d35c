/*
 * Fuzzes the loading of colour ramps from XML. Each input goes into a reset ramp; whether or not
 * it is accepted, the ramp must then save in two forms that read back, and survive being queried
 * and edited.
 */
#include <support/saved_state.h>
#include <tests/fuzz/targets.h>
#include <vistrane/scene/color_ramp.h>
#include <vistrane/state/color_ramp_elements.h>

#include <tinyxml2.h>

namespace fuzz {
namespace {

using namespace Calvenor::Vistrane::Engine;

/// Leaves nothing of an earlier input in the process-wide preset.
alColorRamp freshRamp() {
    alColorRamp ramp(L"Hue");
    ramp.reset();
    ramp.clearLabels();
    ramp.createDefaultHue();
    return ramp;
}

std::string save(const alColorRamp& ramp) {
    tinyxml2::XMLDocument document;
    ramp.onSave(document.InsertEndChild(document.NewElement("Ramp"))->ToElement());
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

// The parse result is not checked: after an error tinyxml2 has no root element, so onLoad is
// handed null and has to refuse it.
bool load(alColorRamp& ramp, std::string_view xml) {
    tinyxml2::XMLDocument document;
    document.Parse(xml.data(), xml.size());
    return ramp.onLoad(document.RootElement());
}

std::vector<std::string> seeds() {
    alColorRamp ramp = freshRamp();
    const std::string smooth = save(ramp);
    // Gives the second seed an extra node, another range and the banded width, so mutations start
    // from those too.
    ramp.addColorNode(10, 20, 30, true, 0.25f);
    ramp.sort();
    ramp.setRangeMinMax(-5, 50);
    ramp.setRampWidth(alColorRamp::bandedRampWidth);
    return {smooth, save(ramp)};
}

void use(alColorRamp& ramp) {
    for (const float t : {0.0f, 0.4f, 1.0f})
        ramp.getColorAt(t);
    for (int label = 0; label < ramp.getNumLabels(); ++label)
        ramp.getLabelValue(label);
    // Labels 1 and 0 are set whatever their number, so a ramp without them is exercised as well.
    ramp.setLabelNodeValue(1, 20);
    ramp.setLabelNodeValue(0, 10);
    ramp.setIsElevationMode(!ramp.isElevationMode());
    ramp.removeColorNode(0);
    require(ramp.getTextureWidth() > 0 && ramp.getTextureWidth() <= alColorRamp::rampWidthLimit,
            "a ramp always has a usable texture");
}

bool run(std::string_view input) {
    alColorRamp ramp = freshRamp();
    const bool accepted = load(ramp, input);
    require(load(ramp, save(ramp)), "a saved preset file loads");

    CvqpActiveColorRamp element;
    ramp.onSave(&element);
    require(support::readColorRamp(support::toXml(element)).has_value(), "a saved ramp can be read");
    use(ramp);
    return accepted;
}

} // namespace

const Target colorRamp{"color_ramp", Format::Xml, seeds, run};

} // namespace fuzz
