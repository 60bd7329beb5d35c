/*
 * Turns the saved camera, limit boxes, colour ramp and scan into their records. Each public
 * function names its top element and passes one of the local functions to `readDocument`, which
 * calls it with that element. Most values are optional and keep the record's defaults, but the
 * geometry of a limit box must be complete, or the whole document is refused.
 */
#include <support/saved_state/saved_element.h>

#include <vistrane/platform/text/string.h>

#include <sstream>

namespace support {
namespace {

using namespace saved;

ActiveViewportNode cameraOf(SavedElement viewport) {
    // The only element that a viewport must have; the children looked up below may be missing.
    const SavedElement camera = viewport.requiredChild("alArcBallCamera");
    ActiveViewportNode record;
    // Begins as the quaternion without rotation, so a missing "Orientation" turns nothing. The
    // vector is there because `readVector` fills components by index: "x" goes to 0 and "w" to 3.
    VqVector4d orientation(0, 0, 0, 1);
    camera.child("Orientation").readVector("xyzw", orientation);
    record.orientation = {orientation.x, orientation.y, orientation.z, orientation.w};
    camera.child("Center").readVector("XYZ", record.center);
    camera.readValue("Distance", record.distance);
    camera.readValue("Orthographic", record.orthographic);
    camera.readValue("Visible", record.visible);
    camera.readValue("NodeName", record.nodeName);
    camera.readValue("NearPlane", record.nearPlane);
    camera.readValue("FarPlane", record.farPlane);
    camera.readValue("FieldOfView", record.fieldOfView);
    camera.readValue("UpAxis", record.upAxis);
    return record;
}

FaceNode faceOf(SavedElement face) {
    FaceNode record;
    const std::vector<SavedElement> vertices = face.children("Vertex");
    // Must come before the copy, which writes one corner for each vertex found and would run past
    // the fixed array if there were more. Corners keep the order of the document.
    require(vertices.size() == record.corners.size());
    std::ranges::transform(vertices, record.corners.begin(),
                           [](SavedElement vertex) { return vertex.vector("x", "y", "z"); });
    return record;
}

std::vector<LimitBoxNode> limitBoxesOf(SavedElement boxes) {
    std::vector<LimitBoxNode> records;
    for (const SavedElement box : boxes.children("LimitBox")) {
        // The reference holds until the next `emplace_back`, so the box must be filled within this
        // pass of the loop.
        LimitBoxNode& record = records.emplace_back();
        box.read("Visible", record.visible);
        box.read("NodeName", record.nodeName);
        box.read("FirstTime", record.firstTime);
        const std::vector<SavedElement> faces = box.children("Face");
        // Here, too, the check guards a fixed array. A box with a face missing refuses the whole
        // list, not just that box.
        require(faces.size() == record.faces.size());
        std::ranges::transform(faces, record.faces.begin(), faceOf);
    }
    return records;
}

ColorRampNode colorRampOf(SavedElement ramp) {
    ColorRampNode record;
    // Each setting is a child element with its own "Value" attribute, unlike the colours below,
    // which keep their components as attributes of one element.
    ramp.readValue("Interpolation", record.interpolation);
    ramp.readValue("Width", record.width);
    ramp.readValue("Name", record.name);
    ramp.readValue("LabelRounding", record.labelRounding);
    ramp.readValue("IntensityRangeStart", record.intensityRangeStart);
    ramp.readValue("IntensityRangeEnd", record.intensityRangeEnd);
    ramp.readValue("ElevationRangeStart", record.elevationRangeStart);
    ramp.readValue("ElevationRangeEnd", record.elevationRangeEnd);
    ramp.readValue("ElevationUpdateMode", record.elevationUpdateMode);
    ramp.readValue("RangeMax", record.rangeMax);
    ramp.readValue("RangeMin", record.rangeMin);
    ramp.readValue("DisplayMode", record.displayMode);
    ramp.readValue("IsFixedStyle", record.fixedStyle);
    // Children of any name count as colours, and the entries keep the order of the document.
    for (const SavedElement color : ramp.child("Colors").children()) {
        ColorRampIndexNode& entry = record.colors.emplace_back();
        color.read("r", entry.r);
        color.read("g", entry.g);
        color.read("b", entry.b);
        color.read("solid", entry.solid);
        color.read("t", entry.t);
    }
    // The entry is added before the attribute is read, so a label without a "Value" still takes
    // its place and later labels keep their positions.
    for (const SavedElement label : ramp.child("Labels").children())
        label.read("Value", record.labels.emplace_back());
    return record;
}

// Splits a list at white space: "2 5 9" gives the classes 2, 5 and 9, in that order and with
// duplicates kept. A missing or blank list gives no classes, while a word that is not a number
// refuses the document.
std::vector<std::uint16_t> classListOf(SavedElement list) {
    std::wstring text;
    list.read("Value", text);
    std::vector<std::uint16_t> classes;
    std::istringstream words(toUtf8(text));
    for (std::string word; words >> word;)
        classes.push_back(SavedElement::parse<std::uint16_t>(word));
    return classes;
}

VoxelTreeNode scanOf(SavedElement scan) {
    VoxelTreeNode record;
    scan.read("Id", record.id);
    // Attribute names are case-sensitive: positions, rotations and scales use small letters here,
    // the colour capital ones.
    scan.child("Translation").readVector("xyz", record.position);
    scan.child("Rotation").readVector("xyz", record.rotation);
    // Set before the read, so that an axis without a saved scale keeps 1. A scale with only y="2"
    // gives 1, 2, 1.
    record.scale = {1, 1, 1};
    scan.child("Scale").readVector("xyz", record.scale);
    scan.child("Color").readVector("RGB", record.color);
    scan.readValue("Visible", record.visible);
    scan.readValue("Registered", record.registered);
    scan.readValue("Selected", record.selected);
    scan.readValue("NodeName", record.nodeName);
    scan.readValue("Group", record.group);
    scan.readValue("Path", record.path);
    scan.readValue("RelativePath", record.relativePath);
    scan.readValue("NumPoints", record.pointCount);
    scan.readValue("HasRGB", record.hasRGB);
    scan.readValue("HasNormals", record.hasNormals);
    scan.readValue("HasIntensity", record.hasIntensity);
    scan.readValue("NormalizeIntensity", record.normalizeIntensity);
    scan.readValue("MaxIntensity", record.maxIntensity);
    scan.readValue("MinIntensity", record.minIntensity);
    scan.readValue("RangeImageWidth", record.rangeImageWidth);
    scan.readValue("RangeImageHeight", record.rangeImageHeight);
    scan.readValue("IsLidarData", record.isLidarData);
    // The two lists are independent, and nothing here checks one against the other.
    record.lidarClasses = classListOf(scan.child("LidarClassification"));
    record.deletedClasses = classListOf(scan.child("DeletedClassification"));
    return record;
}

} // namespace

std::optional<ActiveViewportNode> readCamera(std::string_view xml) {
    return readDocument(xml, {"ActiveViewport"}, cameraOf);
}

// An empty "LimitBoxes" element gives an empty list; no value at all means that the text was
// refused. Callers must keep the two apart.
std::optional<std::vector<LimitBoxNode>> readLimitBoxes(std::string_view xml) {
    return readDocument(xml, {"LimitBoxes"}, limitBoxesOf);
}

std::optional<ColorRampNode> readColorRamp(std::string_view xml) {
    return readDocument(xml, {"ActiveColorRamp"}, colorRampOf);
}

std::optional<VoxelTreeNode> readScan(std::string_view xml) {
    return readDocument(xml, {"VoxelTreeRunTime"}, scanOf);
}

} // namespace support
