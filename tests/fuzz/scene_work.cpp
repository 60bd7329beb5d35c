#include <tests/fuzz/scene_work.h>

#include <support/saved_state.h>
#include <tests/fuzz/targets.h>
#include <vistrane/access/data_factory.h>
#include <vistrane/state/editing_elements.h>

#include <tinyxml2.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace fuzz {

RequireType allAttributes() {
    RequireType all;
    all.setIfReqNormal(true);
    all.setIfReqLidarClassification(true);
    all.setIfReqPrimitiveClassification(true);
    all.setIfReqColor(true);
    all.setIfReqIntensity(true);
    all.setIfReqTimeStamp(true);
    all.setIfReqSegment(true);
    return all;
}

void streamAndPick(Scene& scene) {
    scene.lookAt({4, -10, 8}, {4, 4, 1});
    scene.runFrame();
    std::vector<IntersectionPixelInformation> hits;
    VqVector3d closest;
    scene.project().getIntersection(scene.view(), 0, 0, scene.viewport().getWidth(), scene.viewport().getHeight(),
                                    scene.visible(), &hits, true);
    scene.project().findClosestPoint(scene.view(), scene.visible(), {}, &closest);
}

std::uint64_t traverse(VoxelTreeRunTime& scan) {
    constexpr unsigned batchSize = 20;
    std::uint64_t total = 0;
    unsigned count = 0;
    VqIPointCloudData* data = nullptr;
    scan.beginPointDataTraversal(allAttributes(), nullptr);
    while (scan.getPointDataTraversal(data, batchSize, count, finestLevel) == VqCode::Success && count > 0)
        total += count;
    scan.endPointDataTraversal();
    PointCloudDataFactory::destroyPointCloudData(data);
    return total;
}

void commitLeftPart(Scene& scene, int region) {
    scene.commit(*scene.leftOf(3), region);
    scene.apply();
}

std::string saveEditing(Scene& scene, std::size_t* leftOut) {
    CvqpPointCloudSegmentList element;
    scene.editing().onSave(&element, leftOut);
    return support::toXml(element);
}

namespace {

/// The line at which two texts part, for a finding's message.
std::string whereTheyPart(std::string_view a, std::string_view b) {
    const std::size_t at = std::ranges::mismatch(a, b).in1 - a.begin();
    const std::size_t line = a.rfind('\n', at) + 1;
    const auto lineOf = [line](std::string_view text) { return text.substr(line, text.find('\n', line) - line); };
    return "saved: " + std::string(lineOf(a)) + "\nagain: " + std::string(lineOf(b));
}

bool isEmptyClipCopy(const tinyxml2::XMLElement& element) {
    const tinyxml2::XMLElement* stack = element.FirstChildElement("MultiSpatialFilter");
    const tinyxml2::XMLElement* nodes = stack ? stack->FirstChildElement("AllSpatialFilters") : nullptr;
    return element.Name() == std::string_view("ClipFilters") && !(nodes && nodes->FirstChildElement("ClipNode"));
}

void keepWhatIsRecorded(tinyxml2::XMLElement* first) {
    for (tinyxml2::XMLElement* element = first; element;) {
        tinyxml2::XMLElement* next = element->NextSiblingElement();
        if (isEmptyClipCopy(*element)) {
            element->Parent()->DeleteChild(element);
        } else {
            if (element->Name() == std::string_view("Layer") && element->BoolAttribute("Removed"))
                element->DeleteAttribute("Id");
            keepWhatIsRecorded(element->FirstChildElement());
        }
        element = next;
    }
}

} // namespace

std::string asRecorded(const std::string& saved) {
    tinyxml2::XMLDocument document;
    document.Parse(saved.data(), saved.size());
    keepWhatIsRecorded(document.RootElement());
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

void requireSameRecord(const std::string& saved, const std::string& again) {
    if (again == saved)
        return;
    const std::string recorded = asRecorded(saved), recordedAgain = asRecorded(again);
    if (recordedAgain != recorded)
        throw std::logic_error("broken promise: the saved editing state reads back as the same state\n" +
                               whereTheyPart(recorded, recordedAgain));
}

} // namespace fuzz
