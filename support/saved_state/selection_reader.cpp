/*
 * Reads the selection tools and clip volumes, which share one set of geometry readers. A tool
 * passes from `toolOf` to `readPlainTool`, or to `groupOf` when it holds other tools; a clip
 * volume passes through `volumeOf`, and whole stacks of them through `clipStackOf`, which tools
 * also use for their own clip filters. The geometry readers are templates over the record, so a
 * tool and a clip volume of the same shape are read alike. Counts stated in the XML must agree
 * with what is found, and a mismatch refuses the document.
 */
#include <support/saved_state/saved_element.h>

#include <vistrane/platform/text/string.h>
#include <vistrane/state/tool_property_elements.h>
#include <vistrane/state/volume_elements.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>

namespace support {
namespace saved {
namespace {

// Geometry, which tools and clip volumes save alike.

/// Refuses coefficients that cannot be normalised: the plane would bound nothing, and be saved as not a number.
XoGePlane planeOf(const VqVector3d& normal, double d) {
    require(planeReadsBack(normal, d));
    return {normal.x, normal.y, normal.z, d};
}

std::vector<XoGePlane> planesOf(SavedElement list) {
    std::vector<XoGePlane> planes;
    for (const SavedElement plane : list.children("Plane")) {
        // The index must equal the plane's position, so 0, 1, 2 is accepted, while a gap, a
        // duplicate or another order is refused.
        require(plane.required<std::size_t>("Index") == planes.size());
        planes.push_back(planeOf(plane.vector("X", "Y", "Z"), plane.number("D")));
    }
    return planes;
}

template <std::size_t Count>
void readPlanes(SavedElement list, std::array<XoGePlane, Count>& planes) {
    const std::vector<XoGePlane> found = planesOf(list);
    // The target is a fixed array, so the number must match exactly: fewer would leave planes
    // unset, more would be written past its end.
    require(found.size() == Count);
    std::ranges::copy(found, planes.begin());
}

std::vector<alTriangleSelectionVolume> volumesOf(SavedElement selection) {
    std::vector<alTriangleSelectionVolume> volumes;
    // May be absent at this point; the loop then finds no volumes, and the count required at the
    // end refuses the document.
    const SavedElement info = selection.child("VolumeInfo");
    for (const SavedElement element : info.child("VolumeLists").children("Volume")) {
        alTriangleSelectionVolume& volume = volumes.emplace_back();
        readPlanes(element.child("Planes"), volume.planes);
        const std::vector<SavedElement> corners = element.child("Points").children("Position");
        // The corners are optional, but come as a full set: three near ones, then three far ones.
        require(corners.empty() || corners.size() == 6);
        // Positions 0 to 2 fill the near corners and 3 to 5 the far ones, so position 4 becomes
        // `farCorners[1]`.
        for (std::size_t i = 0; i < corners.size(); ++i)
            (i < 3 ? volume.nearCorners : volume.farCorners)[i % 3] = corners[i].vector("x", "y", "z");
    }
    // Required even when there are no volumes, in which case it must be 0.
    require(info.required<std::size_t>("NumVolumes") == volumes.size());
    return volumes;
}

template <typename Record>
void readRectangle(SavedElement selection, Record& record) {
    std::vector<alTriangleSelectionVolume> volumes = volumesOf(selection);
    const auto holdsNothing = alTriangleSelectionVolume::fromCorners({}, {});
    // Makes the list exactly as long as the record's array, so that the copy fits. Places without
    // a saved volume get the one built from empty corners, and volumes beyond the last place are
    // dropped.
    volumes.resize(record.volumes.size(), holdsNothing);
    std::ranges::copy(volumes, record.volumes.begin());
}

template <typename Record>
void readLasso(SavedElement selection, Record& record) {
    record.volumes = volumesOf(selection);
    // Derived from the list and not read by itself, so that the two cannot disagree.
    record.volumeCount = static_cast<int>(record.volumes.size());
}

template <typename Record>
void readSlab(SavedElement selection, Record& record) {
    const SavedElement info = selection.child("PlaneInfo");
    if (!info)
        return; // A tool that was never given a plane: without thickness, the slab holds nothing.
    record.plane = planeOf(info.vector("PlaneX", "PlaneY", "PlaneZ"), info.number("PlaneDistance"));
    record.thickness = info.number("distance");
}

template <typename Record>
void readPlaneSet(SavedElement selection, Record& record) {
    // The list element must exist, but it may hold no planes.
    record.planes = planesOf(selection.requiredChild("PlaneList"));
}

void readCylinder(SavedElement selection, CylinderGeometryFilterNode& record) {
    const SavedElement info = selection.child("CylinderInfo");
    // A missing "CylinderInfo" needs no check of its own, since `number` refuses an absent
    // element.
    record.cylinder = {info.number("Radius"), info.vector("CenterX", "CenterY", "CenterZ"),
                       info.vector("DirectionX", "DirectionY", "DirectionZ")};
}

void readSpheres(SavedElement selection, SphereSelectionNode& record) {
    const SavedElement info = selection.child("SphereInfo");
    for (const SavedElement sphere : info.child("SphereLists").children("Sphere"))
        record.spheres.push_back({sphere.vector("X", "Y", "Z"), sphere.number("Radius")});
    require(info.required<std::size_t>("NumSpheres") == record.spheres.size());
}

// Decodes without asking for line lengths or padding. Four digits carry three bytes, and a
// character outside the alphabet, white space included, refuses the document.
std::vector<Bytef> decodeBase64(std::string_view text) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // For a text that is empty or all "=", the search gives `npos`, and adding one wraps to 0,
    // which leaves no digits.
    const std::string_view digits = text.substr(0, text.find_last_not_of('=') + 1);
    std::vector<Bytef> bytes;
    // The 2 covers an incomplete last group: 7 digits reserve 1 * 3 + 2 = 5 bytes, and exactly 5
    // come out.
    bytes.reserve(digits.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char digit : digits) {
        const std::size_t value = alphabet.find(digit);
        require(value != std::string_view::npos);
        // Bits already written are not cleared. They move up and out of the word, and the cast to
        // a byte below cuts off the rest.
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            // For "TWE=" the digits are 19, 22 and 4. After the second, `bits` is 1238 with 12
            // bits held, and 1238 >> 4 gives 77. After the third it is 79236 with 10 bits held,
            // and 79236 >> 2 is 19809, whose low byte is 97.
            bytes.push_back(static_cast<Bytef>(bits >> bitCount));
        }
    }
    // Fewer than 8 bits may be left over here; they belong to no byte and are dropped.
    return bytes;
}

/// Whether `deflated` is one zlib stream of exactly `length` bytes. It inflates into a small buffer and keeps
/// nothing, so that a stream which holds less than its record claims costs no memory for the claim.
bool inflatesTo(const std::vector<Bytef>& deflated, std::uint64_t length) {
    z_stream stream{};
    if (const int started = inflateInit(&stream); started != Z_OK) {
        // Lack of memory is kept apart from bad data, although `readDocument` answers both in the
        // same way.
        if (started == Z_MEM_ERROR)
            throw std::bad_alloc();
        require(false);
    }
    std::array<Bytef, 1 << 14> scratch;
    // zlib only reads its input; the cast is there because `next_in` may be declared without
    // `const`.
    stream.next_in = const_cast<Bytef*>(deflated.data());
    // The size fits, because `inflateCells` checks it before calling. Another caller would have to
    // do the same.
    stream.avail_in = static_cast<uInt>(deflated.size());
    std::uint64_t inflated = 0;
    int status = Z_OK;
    // Stops as soon as more than `length` bytes have come out, so a stream that expands without
    // end costs at most one buffer too much. A stream that is cut short ends the loop as well,
    // since `inflate` then reports `Z_BUF_ERROR`.
    while (status == Z_OK && inflated <= length) {
        stream.next_out = scratch.data();
        stream.avail_out = static_cast<uInt>(scratch.size());
        status = inflate(&stream, Z_NO_FLUSH);
        inflated += scratch.size() - stream.avail_out;
    }
    // Must come before the throw below, which would otherwise leak the state that zlib allocated.
    inflateEnd(&stream);
    if (status == Z_MEM_ERROR)
        throw std::bad_alloc();
    return status == Z_STREAM_END && inflated == length;
}

/// The cells are allocated only once the stream has shown that it holds as many as the record states, and that many
/// fit the depth, so a small file cannot claim memory that its data does not fill. No count is refused for its size
/// alone, since the engine saved it and what the engine saves must read back; when an honest stream holds more than the
/// host can give, `std::bad_alloc` refuses the whole document.
std::vector<std::uint32_t> inflateCells(const std::vector<Bytef>& deflated, int count, int maxDepth) {
    constexpr std::size_t bestDeflateRatio = 1032;
    require(octreeCellCountReadsBack(count) &&
            static_cast<std::uint64_t>(count) <= VqOctreeStructureVec::maxElementCount(maxDepth));
    // Widened before the multiplication, which could overflow an `int`.
    const std::uint64_t expected = static_cast<std::uint64_t>(count) * sizeof(std::uint32_t);
    // Cheap refusal before any inflating: 10 bytes of data can give at most 10320 bytes, so a
    // record that states more than 2580 cells with them fails here.
    require(deflated.size() <= std::numeric_limits<uInt>::max() && expected <= deflated.size() * bestDeflateRatio);
    // The compressed data is not looked at when no cells are stated.
    if (count == 0)
        return {};
    require(inflatesTo(deflated, expected));
    std::vector<std::uint32_t> cells(static_cast<std::size_t>(count));
    uLongf length = expected;
    // Inflates a second time, now into the cells. `length` goes in as the room available and comes
    // back as the number of bytes written, hence the comparison after it.
    const int status = uncompress(reinterpret_cast<Bytef*>(cells.data()), &length, deflated.data(), deflated.size());
    require(status == Z_OK && length == expected);
    return cells;
}

void readOctree(SavedElement selection, OctreeSelectionNode& record) {
    const SavedElement info = selection.child("OctreeInfo");
    const std::string_view data = info.requiredText("Data");
    const int count = info.required<int>("ElementNumber");
    // "Size" is looked at only when there are neither data nor cells. An empty structure with a
    // size other than 0 is a real one and goes on to be built, while this early return asks for no
    // depth or corner.
    if (data.empty() && count == 0 && info.number("Size") == 0)
        return; // The tool had no cell structure.
    const int maxDepth = info.required<int>("MaxDepth");
    record.octree = VqOctreeStructureVec::fromElements(info.vector("MinX", "MinY", "MinZ"), info.number("Size"),
                                                       maxDepth, inflateCells(decodeBase64(data), count, maxDepth));
    // `fromElements` can answer with null, and a record without its structure must not pass for a
    // tool that never had one.
    require(record.octree != nullptr);
}

// Clip volumes.

template <typename Record>
Record clipVolumeOf(SavedElement filter, SavedElement selection, void (*readGeometry)(SavedElement, Record&)) {
    // The order and id stand on the filter element, the volume type and the geometry in the
    // selection inside it, so both elements are needed.
    Record record;
    filter.read("GeometryVolumeFilterOrder", record.order);
    filter.read("id", record.id);
    selection.readValue("GeometryVolumeType", record.volumeType);
    readGeometry(selection, record);
    return record;
}

VolumeRecord volumeOf(SavedElement filter) {
    // The name of the first child decides the kind. Further children are ignored.
    const SavedElement selection = filter.child();
    if (selection.name() == "RectangleSelection")
        return clipVolumeOf<RectangleGeometryVolumeFilterNode>(filter, selection, readRectangle);
    if (selection.name() == "LassoSelection")
        return clipVolumeOf<LassoGeometryVolumeFilterNode>(filter, selection, readLasso);
    if (selection.name() == "PlaneSelection")
        return clipVolumeOf<PlaneGeometryVolumeFilterNode>(filter, selection, readSlab);
    if (selection.name() == "MultiPlaneSelection")
        return clipVolumeOf<MultiPlaneFilterNode>(filter, selection, readPlaneSet);
    if (selection.name() == "CylinderSelection")
        return clipVolumeOf<CylinderGeometryFilterNode>(filter, selection, readCylinder);
    // An element of an unknown kind is refused, while a filter without any child is valid and
    // gives `std::monostate`.
    require(!selection);
    return {};
}

ClipNode clipNodeOf(SavedElement node) {
    ClipNode record;
    node.read("guid", record.guid);
    node.readValue("ClipOutSide", record.clipOutside);
    // Adds an entry for each tree before reading it, so one without a "FileId" still counts.
    for (const SavedElement scan : node.child("TreeList").children("Tree"))
        scan.readValue("FileId", record.scanIds.emplace_back());

    const std::vector<SavedElement> filters = node.child("AllGeometryVolumeFilters").children("GeometryVolumeFilter");
    const std::vector<SavedElement> limits = node.child("LimitBoxList").children("MultiPlaneFilter");
    // The two lists run in parallel: the limit planes at position i belong to the filter at
    // position i.
    require(filters.size() == limits.size());
    // Counts the filters as saved. A cylinder or an empty filter is included here, although none
    // of the four calls below files it.
    record.entryCount = static_cast<int>(filters.size());
    for (std::size_t i = 0; i < filters.size(); ++i) {
        VolumeRecord volume = volumeOf(filters[i]);
        // `Kind` follows from the list passed in, and `get_if` is null for any other kind. So at
        // most one of the calls acts on a volume, and it is moved from only once.
        const auto fileUnder = [&]<typename Kind>(std::vector<Kind>& volumes,
                                                  std::vector<MultiPlaneFilterNode>& planes) {
            if (Kind* match = std::get_if<Kind>(&volume)) {
                volumes.push_back(std::move(*match));
                // Pushed together with the volume, which keeps both lists of a kind at the same
                // length and in the same order. The empty filter element leaves the order and id
                // at their defaults.
                planes.push_back(clipVolumeOf<MultiPlaneFilterNode>({}, limits[i], readPlaneSet));
            }
        };
        fileUnder(record.rectangleVolumes, record.rectangleLimitPlanes);
        fileUnder(record.lassoVolumes, record.lassoLimitPlanes);
        fileUnder(record.planeVolumes, record.planeLimitPlanes);
        fileUnder(record.planeSetVolumes, record.planeSetLimitPlanes);
    }
    return record;
}

// Tools.

VqTransform transformOf(SavedElement matrix) {
    // A tool saved without a matrix gets a default transform, but a matrix that is present needs
    // all its attributes, each finite.
    if (!matrix)
        return {};
    std::array<double, 16> values;
    // The values follow the order of `attributeNames`, which therefore has to run column by column
    // and must not hold more than 16 names.
    std::ranges::transform(CvqpGlobalTransform::attributeNames, values.begin(),
                           [&](const wchar_t* name) { return matrix.number(toUtf8(name).c_str()); });
    return VqTransform::fromColumnMajor(values.data());
}

SimpleTreeNode coveredScanOf(SavedElement scan) {
    SimpleTreeNode record;
    scan.readValue("FileId", record.fileId);
    scan.readValue("Visible", record.visible);
    scan.child("CurrentPos").readVector("XYZ", record.position);
    scan.child("CurrentRot").readVector("XYZ", record.rotation);
    scan.child("CurrentScale").readVector("XYZ", record.scale);
    return record;
}

void readCommonProperties(SavedElement common, SelectionNode& record) {
    common.read("SelectionType", record.selectionType);
    record.boundingBox = boundsOf(common.child("BoundingBox"));
    common.readValue("Inverted", record.inverted);
    common.readValue("LayerIndex", record.layerIndex);
    common.readValue("SelectionSource", record.selectionSource);
    common.readValue("SelectionId", record.selectionId);
    // One above the saved id, without overflow: 7 gives 8, and `INT_MAX` gives `INT_MAX` again, as
    // it is lowered by one first.
    record.selectionCounter = std::min(record.selectionId, INT_MAX - 1) + 1;
    record.worldToGlobal = transformOf(common.child("GlobalTransform"));
    common.readValue("LimitBoxEnabled", record.limitBoxEnabled);
    // Enabled limits need their full set of planes. Disabled ones may have none, but a set that
    // has been started must still be complete.
    if (const SavedElement planes = common.child("LimitBoxPlanes"); record.limitBoxEnabled || planes.child())
        readPlanes(planes, record.limitBoxPlanes);
    std::ranges::transform(common.child("TreeLists").children("Tree"), std::back_inserter(record.treeList),
                           coveredScanOf);
    common.readValue("CoordinateSystemChanged", record.coordinateSystemChanged);
    common.readValue("CoordinateSystem", record.coordinateSystem);
    record.clipManager = clipStackOf(common.child("ClipFilters").child("MultiSpatialFilter"));
}

/// Reads a tool of a kind that holds no other tools, and hands `receive` its record and the list in which a group
/// keeps that kind. False for any other element.
template <typename Receive>
bool readPlainTool(SavedElement selection, Receive receive) {
    // `type_identity_t` keeps the function out of the deduction. `Record` is then fixed by the
    // list alone, and a template such as `readRectangle` is instantiated to match.
    const auto readAs = [&]<typename Record>(std::string_view name, std::vector<Record> MultiSelectionNode::*list,
                                             std::type_identity_t<void (*)(SavedElement, Record&)> readGeometry) {
        if (selection.name() != name)
            return false;
        Record record;
        readCommonProperties(selection.child("CommonProperties"), record);
        readGeometry(selection, record);
        receive(std::move(record), list);
        return true;
    };
    // Stops at the first name that matches. Bad content in a matching element throws and does not
    // return false, so it is never tried as another kind.
    return readAs("RectangleSelection", &MultiSelectionNode::rectangles, readRectangle) ||
           readAs("LassoSelection", &MultiSelectionNode::lassos, readLasso) ||
           readAs("PlaneSelection", &MultiSelectionNode::planes, readSlab) ||
           readAs("MultiPlaneSelection", &MultiSelectionNode::multiPlanes, readPlaneSet) ||
           readAs("OctreeSelection", &MultiSelectionNode::octrees, readOctree) ||
           readAs("SphereSelection", &MultiSelectionNode::spheres, readSpheres);
}

/// A "MultiSelection" and the groups among its members, read without recursion: continuations let groups nest to
/// any depth.
MultiSelectionNode groupOf(SavedElement selection, Continuations& continuations) {
    struct OpenGroup {
        MultiSelectionNode record;
        std::vector<SavedElement> members;
        std::size_t next = 0;
    };
    const auto open = [](SavedElement group) {
        OpenGroup opened;
        // The list element is required, but an empty one gives a group without members.
        opened.members = group.requiredChild("MultiSelectionList").children();
        // Room for every nested group at once: a record's move copies it, so a growing list would copy the groups that
        // it held, and a deep one once for each level above it.
        opened.record.multiSelections.reserve(static_cast<std::size_t>(
            std::ranges::count(opened.members, std::string_view("MultiSelection"), &SavedElement::name)));
        readCommonProperties(group.child("CommonProperties"), opened.record);
        return opened;
    };
    std::deque<OpenGroup> groups; // Grows and shrinks at its end without moving the records that it holds.
    groups.push_back(open(selection));
    for (;;) {
        OpenGroup& group = groups.back();
        // Take a group A that holds a sphere and a group B with one lasso. The sphere is filed in
        // A, B is opened and takes the lasso, then B is moved into A, and A is returned with a
        // `childCount` of 2.
        if (group.next == group.members.size()) {
            // Moved out before `pop_back`, which destroys the entry that `group` refers to.
            MultiSelectionNode read = std::move(group.record);
            groups.pop_back();
            if (groups.empty())
                return read;
            groups.back().record.multiSelections.push_back(std::move(read));
            continue;
        }
        // `next` advances before a nested group is opened, so the loop resumes at the following
        // member once that group is done.
        const SavedElement member = continuations.resolve(group.members[group.next++]);
        // Counted here for both branches, while `group` is still the parent.
        ++group.record.childCount;
        if (member.name() == "MultiSelection") {
            groups.push_back(open(member));
            // After the push, the last entry is the nested group. Its place among its siblings
            // comes from the resolved element, not from the reference to it.
            member.read("SelectionOrder", groups.back().record.parentIndex);
            continue;
        }
        // A member that is neither a group nor a known tool refuses the document and is not
        // skipped.
        require(readPlainTool(member, [&](auto tool, auto list) {
            member.read("SelectionOrder", tool.parentIndex);
            (group.record.*list).push_back(std::move(tool));
        }));
    }
}

} // namespace

// An absent element gives a record with defaults and no nodes, so callers need not check for it
// first.
ClipManagerNode clipStackOf(SavedElement element) {
    ClipManagerNode record;
    element.readValue("OperationFlag", record.operationFlag);
    for (const SavedElement node : element.child("AllSpatialFilters").children("ClipNode"))
        record.clipNodes.push_back(clipNodeOf(node));
    return record;
}

std::unique_ptr<SelectionNode> toolOf(SavedElement element, Continuations& continuations) {
    // For an empty "ImpFilter" the absent child passes through `resolve` unchanged and leads to
    // the null below.
    const SavedElement selection = continuations.resolve(element.child());
    if (!selection)
        return nullptr;
    if (selection.name() == "MultiSelection")
        return std::make_unique<MultiSelectionNode>(groupOf(selection, continuations));
    std::unique_ptr<SelectionNode> record;
    // The record is built as the tool's own type and then held through the base pointer. The list
    // argument is unused, since there is no group to file the tool in.
    require(
        readPlainTool(selection, [&](auto tool, auto) { record = std::make_unique<decltype(tool)>(std::move(tool)); }));
    return record;
}

} // namespace saved

// Null has two causes that the caller cannot tell apart: a text that was refused and an
// "ImpFilter" without a tool.
std::unique_ptr<Engine::SelectionNode> readSelection(std::string_view xml) {
    return saved::readDocument(xml, {"ImpFilter"},
                               [](saved::SavedElement top) {
                                   saved::Continuations continuations(top);
                                   return saved::toolOf(top, continuations);
                               })
        .value_or(nullptr);
}

// Here the two cases stay apart: a filter without a child gives a `VolumeRecord` that holds
// `std::monostate`, a refused text gives no value.
std::optional<VolumeRecord> readVolume(std::string_view xml) {
    return saved::readDocument(xml, {"GeometryVolumeFilter"}, saved::volumeOf);
}

} // namespace support
