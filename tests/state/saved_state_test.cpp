// The host's writer and reader by themselves. Each object's own round trip stands with that object's tests.

#include <support/address_space.h>
#include <support/random.h>
#include <support/saved_state.h>

#include <vistrane/platform/text/string.h>
#include <vistrane/state/color_ramp_elements.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/scan_elements.h>
#include <vistrane/voxel/bytes/compression.h>

#include <gmock/gmock.h>
#include <tinyxml2.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

namespace {

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using testing::ElementsAre;

// Two 32-bit elements, 8 bytes in all. saveOctree states that length, the element size and the
// count as literals, so they must change together with this vector.
const std::vector<std::uint32_t> lowestOctant = {0x01, VqOctreeStructureVec::includedBit};

// Appends one volume and its matching limit planes to a clip node that must already hold both
// containers, as the slots are dereferenced unchecked. The order is the number of volumes before
// it, so the first call saves order 0 and the third order 2.
void addClipVolume(CvqpClipNode& node, const std::function<void(CvqpGeometryVolumeFilter&)>& save) {
    auto& filters = *node.slot<CvqpAllGeometryVolumeFilters>();
    const auto order = static_cast<std::uint32_t>(filters.children().size());
    auto& filter = filters.add<CvqpGeometryVolumeFilter>();
    filter.GeometryVolumeFilterOrder = order;
    save(filter);
    // The number of limit planes equals the order, so each volume's planes can be told apart: none
    // for the first, which is saved as an empty PlaneList, and two for the third.
    node.slot<CvqpLimitBoxList>()->add<CvqpMultiPlaneFilter>().add<CvqpPlaneList>(std::vector<XoGePlane>(order));
}

void saveClipStack(CvqpMultiSpatialFilter& stack) {
    auto& node = stack.add<CvqpAllSpatialFilters>().add<CvqpClipNode>();
    node.add<CvqpAllGeometryVolumeFilters>();
    node.add<CvqpLimitBoxList>();
    addClipVolume(
        node, [](CvqpGeometryVolumeFilter& filter) { filter.add<CvqpCylinderSelection>().add<CvqpCylinderInfo>(); });
    // This volume info holds no volumes; the reading test expects the rectangle to come back with
    // volumes that intersect nothing.
    addClipVolume(node, [](CvqpGeometryVolumeFilter& filter) { filter.add<CvqpRectangleSelection>().addVolumeInfo(); });
    addClipVolume(node, [](CvqpGeometryVolumeFilter& filter) {
        filter.add<CvqpPlaneSelection>().add<CvqpPlaneInfo>(XoGePlane(), 2);
    });
    node.add<CvqpTreeList>().add<CvqpTree>().add<CvqpFileId>(L"scan");
    node.add<CvqpClipOutSide>(false);
}

void saveOctree(CvqpOctreeInfo& info) {
    std::vector<char> deflated(100);
    // Goes in as the room in the buffer and comes back as the number of bytes written, which is
    // all that gets encoded below.
    std::uint64_t length = deflated.size();
    compressBuffer(lowestOctant.data(), 8, deflated.data(), &length);
    info.Size = 4;
    info.MaxDepth = 1;
    info.ElementNumber = 2;
    info.Data = toWide(encodeBase64(deflated.data(), length));
}

/// A deletion region of one multi-selection, which holds an octree and a lasso and has a clip stack.
std::string editingState() {
    CvqpPointCloudSegmentList top;
    auto& root = top.add<CvqpDeleteRegionManager>().add<CvqpDeleteRegion>().add<CvqpRootNode>();
    // No operation flag is set on this node, and the reader is expected to give
    // TreeOperation::None for it.
    root.LeafNode = 1;
    auto& multi = root.add<CvqpImpFilter>().add<CvqpMultiSelection>();
    auto& members = multi.add<CvqpMultiSelectionList>();
    saveOctree(members.add<CvqpOctreeSelection>().add<CvqpOctreeInfo>());
    auto& lasso = members.add<CvqpLassoSelection>();
    // The octree before it keeps the default order, so the two members are told apart by this
    // value, which returns as the lasso's parentIndex.
    lasso.SelectionOrder = 1;
    const std::array volumes = {alTriangleSelectionVolume::fromCorners({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                                                       {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}})};
    lasso.add<CvqpVolumeInfo>(volumes, CvqpVolumeInfo::Corners::Saved);
    auto& common = multi.add<CvqpCommonProperties>();
    common.add<CvqpLayerIndex>(-1);
    // The reader's counter is expected one past this id, at 42. The refusal test also looks for
    // the literal 41 in the text, so a change here must be made there too.
    common.add<CvqpSelectionId>(41);
    common.add<CvqpGlobalTransform>(VqTransform::translation({1, 2, 3}));
    saveClipStack(common.add<CvqpClipFilters>().add<CvqpMultiSpatialFilter>());
    top.add<CvqpClassificationManager>().add<CvqpClassification>().Id = 6;
    return toXml(top);
}

// Changes the first occurrence only. If part does not occur, find gives npos and replace throws
// std::out_of_range, so a test whose pattern no longer matches fails instead of passing on
// undamaged text.
std::string replaced(std::string text, const std::string& part, const std::string& replacement) {
    return text.replace(text.find(part), part.size(), replacement);
}

TEST(SavedState, SortsToolsAndClipVolumesIntoTheirRecords) {
    const PointCloudSegmentsNode state = readEditingState(editingState()).value();
    EXPECT_FALSE(state.clipManager);
    EXPECT_EQ(state.classificationManager.classifications.at(0).id, 6);
    EXPECT_EQ(state.deletionRegion->operationFlag, TreeOperation::None);

    const auto& multi = dynamic_cast<const MultiSelectionNode&>(*state.deletionRegion->leaf);
    // Two members, a layer index that keeps its sign, and a counter of 41 + 1.
    EXPECT_EQ(std::tuple(multi.childCount, multi.layerIndex, multi.selectionCounter), std::tuple(2, -1, 42));
    EXPECT_EQ(multi.worldToGlobal, VqTransform::translation({1, 2, 3}));
    EXPECT_THAT(multi.octrees.at(0).octree->elements(), testing::ElementsAreArray(lowestOctant));
    EXPECT_EQ(multi.lassos.at(0).parentIndex, 1);
    EXPECT_EQ(multi.lassos.at(0).volumes.at(0).farCorners[1], VqVector3d(1, 0, 1));

    const ClipNode& clip = multi.clipManager.clipNodes.at(0);
    // The count covers all three volumes, although the reader sorts them by kind into separate
    // lists. The plane volume is therefore at index 0 of its own list while its order is still 2,
    // and its two limit planes must have followed it there.
    EXPECT_EQ(std::tuple(clip.entryCount, clip.clipOutside), std::tuple(3, false));
    EXPECT_THAT(clip.scanIds, ElementsAre(L"scan"));
    EXPECT_EQ(clip.planeVolumes.at(0).order, 2);
    EXPECT_EQ(clip.planeLimitPlanes.at(0).planes.size(), 2u);
    for (const alTriangleSelectionVolume& absent : clip.rectangleVolumes.at(0).volumes)
        EXPECT_FALSE(absent.intersects(VqBox({}, 100.0)));
}

// An absent or empty info element means a tool without a volume and is accepted. That differs from
// a plane info that is there but lacks its distance, which the refusal test expects to be turned
// down.
TEST(SavedState, ReadsToolsThatWereNeverGivenAVolume) {
    CvqpImpFilter element;
    auto& members = element.add<CvqpMultiSelection>().add<CvqpMultiSelectionList>();
    members.add<CvqpPlaneSelection>();
    members.add<CvqpOctreeSelection>().add<CvqpOctreeInfo>();
    const std::unique_ptr<SelectionNode> record = readSelection(toXml(element));
    ASSERT_TRUE(record);
    const auto& multi = dynamic_cast<const MultiSelectionNode&>(*record);
    EXPECT_EQ(multi.planes.at(0).thickness, 0);
    EXPECT_FALSE(multi.octrees.at(0).octree);
}

TEST(SavedState, KeepsAwkwardTextLargeCountsAndClassLists) {
    // XML parsers turn a raw carriage return and line feed into a single line feed, so this path
    // comes back whole only if the writer escapes them. The emoji lies outside the basic plane and
    // takes two units where wchar_t has 16 bits.
    const std::wstring path = L"/a \"b\" <c> & d\t\u00e9\U0001F600\r\n";
    CvqpVoxelTreeRunTime scan;
    scan.add<CvqpPath>(path);
    // The largest 64-bit unsigned value, 2^64 - 1, which neither a signed 64-bit integer nor a
    // double can hold exactly.
    scan.add<CvqpNumPoints>(L"18446744073709551615");
    // 300 does not fit in a byte, and the trailing space must not produce a fourth class.
    scan.add<CvqpLidarClassification>(L"2 300 6 ");
    const VoxelTreeNode record = readScan(toXml(scan)).value();
    EXPECT_EQ(record.path, path);
    EXPECT_EQ(record.pointCount, UINT64_MAX);
    EXPECT_THAT(record.lidarClasses, ElementsAre(2, 300, 6));
}

TEST(SavedState, KeepsEveryNameAndTextAsItWasSaved) {
    // What XML 1.0 cannot hold is left out.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"&amp;", L"&amp;"},
        {L"&lt;", L"&lt;"},
        {L"\"", L"\""},
        {L"'", L"'"},
        {L"<>", L"<>"},
        {L"&#38;", L"&#38;"},
        {L"]]>", L"]]>"},
        {L"a&amp;&b", L"a&amp;&b"},
        {L"Fa\u00e7ade \u6771 \U0001F600", L"Fa\u00e7ade \u6771 \U0001F600"},
        {L"a\u0001b", L"ab"}};
    // Several names already look like escapes. A name of the five characters &amp; must come back
    // as those five, so the writer has to escape its ampersand and the reader has to unescape
    // exactly once.
    for (const auto& [name, expected] : cases) {
        CvqpPointCloudSegmentList top;
        auto& regions = top.add<CvqpRegionManager>();
        regions.add<CvqpRegionArray>().add<CvqpLayer>().Name = name;
        regions.add<CvqpDefaultLayer>().add<CvqpLayer>().Id = name;
        top.add<CvqpClassificationManager>().add<CvqpClassification>().Name = name;
        const PointCloudSegmentsNode state = readEditingState(toXml(top)).value();
        EXPECT_EQ(state.regionManager.layers.at(0).name, expected);
        EXPECT_EQ(state.regionManager.defaultLayer->id, expected);
        EXPECT_EQ(state.classificationManager.classifications.at(0).name, expected);

        CxmlElement note(L"Note");
        note.setText(name);
        // Parsing with tinyxml2 directly checks the writer's escaping without the engine's reader.
        // The line feeds around the expected text are there because the writer puts an element's
        // text on a line of its own.
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(toXml(note).c_str()), tinyxml2::XML_SUCCESS) << toUtf8(name);
        EXPECT_EQ(toWide(document.RootElement()->GetText()), L'\n' + expected + L'\n');
    }
}

TEST(SavedState, ReadsTheColoursAndLabelsOfARamp) {
    CvqpActiveColorRamp ramp;
    ramp.add<CvqpRangeMax>(2.5);
    auto& colors = ramp.add<CvqpColors>();
    colors.add<CvqpColor_00>().g = 200;
    // The first colour is added by its type and the second by its index; both must land in the
    // same list, at 0 and 1.
    colors.addAt(1).t = 0.75;
    ramp.add<CvqpLabels>().addAt(0).Value = 0.5;
    const ColorRampNode record = readColorRamp(toXml(ramp)).value();
    EXPECT_EQ(std::tuple(record.rangeMax, record.colors.at(0).g, record.colors.at(1).t), std::tuple(2.5, 200.f, 0.75f));
    EXPECT_THAT(record.labels, ElementsAre(0.5));
}

// Each tree is built and walked by loops, so the test itself needs no deep stack. The three shapes
// matter because code that loops along one side could still recurse along the other.
TEST(SavedState, CarriesATreeFarDeeperThanAParserOrTheStackAllowsOnEitherSide) {
    constexpr std::uint32_t depth = 200'000;
    // Which child each level goes on by: the left, the right, or each by turns.
    const std::function<bool(std::uint32_t)> goesLeft[] = {[](std::uint32_t) { return true; },
                                                           [](std::uint32_t) { return false; },
                                                           [](std::uint32_t level) { return level % 2 == 0; }};
    for (const auto& left : goesLeft) {
        CvqpOperationTree element;
        TreeNodeElement* node = &element.add<CvqpRootNode>();
        for (std::uint32_t level = 0; level < depth; ++level) {
            node->OperationFlag = level % 3;
            // The cast gives both branches of the conditional the common base pointer, without
            // which their types would not match.
            node = left(level) ? static_cast<TreeNodeElement*>(&node->add<CvqpLeftChildNode>())
                               : &node->add<CvqpRightChildNode>();
        }
        const OperationTreeIntermNode tree = readOperationTree(toXml(element)).value();
        std::uint32_t level = 0;
        for (const OperationTreeNodeIntermNode* record = &tree; record->leftChild || record->rightChild; ++level) {
            ASSERT_EQ(record->operationFlag, TreeOperation(level % 3));
            // These have to be ASSERTs: with the wrong child present, the next step would follow a
            // null pointer.
            ASSERT_EQ(bool(record->leftChild), left(level)) << level;
            record = left(level) ? record->leftChild.get() : record->rightChild.get();
        }
        EXPECT_EQ(level, depth);
    }
}

TEST(SavedState, CarriesGroupsNestedFarDeeperThanAParserAllows) {
    constexpr int depth = 5'000;
    // At each level a plane tool and the next group, in turns one before the other.
    CvqpImpFilter top;
    CvqpMultiSelection* group = &top.add<CvqpMultiSelection>();
    for (int level = 0; level < depth; ++level) {
        auto& members = group->add<CvqpMultiSelectionList>();
        const std::uint32_t planeOrder = level % 2;
        if (planeOrder == 0)
            members.add<CvqpPlaneSelection>();
        // From here group is the nested group, so the order and the id below belong to the child,
        // while members still refers to the parent's list. At level 0 the plane is saved first
        // with order 0 and the group has order 1; at level 1 the group is saved first with order 0
        // and the plane has order 1.
        group = &members.add<CvqpMultiSelection>();
        group->SelectionOrder = 1 - planeOrder;
        if (planeOrder == 1)
            members.add<CvqpPlaneSelection>().SelectionOrder = planeOrder;
        group->add<CvqpCommonProperties>().add<CvqpSelectionId>(level);
    }
    // The innermost group gets an empty list and must read back with no children.
    group->add<CvqpMultiSelectionList>();

    const std::unique_ptr<SelectionNode> record = readSelection(toXml(top));
    ASSERT_TRUE(record);
    const auto* read = &dynamic_cast<const MultiSelectionNode&>(*record);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(read->childCount, 2) << level;
        ASSERT_EQ(read->planes.size(), 1u);
        ASSERT_EQ(read->multiSelections.size(), 1u);
        ASSERT_EQ(read->planes[0].parentIndex, level % 2) << level;
        read = &read->multiSelections[0];
        ASSERT_EQ(std::tuple(read->parentIndex, read->selectionId), std::tuple(1 - level % 2, level));
    }
    EXPECT_EQ(read->childCount, 0);
}

TEST(SavedState, RefusesAVolumeThatWouldLoadAsAnotherRegion) {
    // Each pair makes one change that leaves a volume or number in doubt. Examples are a count
    // that disagrees with the two cells in the data, a depth with no level for the second cell, a
    // character outside base64, a plane index that is missing or doubled, a fourth set of limit
    // planes for three volumes, a plane normal of zero length, an id of 2^32 that overflows 32
    // bits, and a document cut off before its last tag.
    const std::pair<std::string, std::string> damages[] = {
        {"ElementNumber=\"2\"", "ElementNumber=\"2000000000\""},
        {"ElementNumber=\"2\"", "ElementNumber=\"-1\""},
        {"ElementNumber=\"2\"", "ElementNumber=\"1\""},
        {"MaxDepth=\"1\"", "MaxDepth=\"0\""},
        {"Data=\"", "Data=\"*"},
        {"<Plane Index=\"4\"", "<Lost Index=\"4\""},
        {"<Plane Index=\"0\" X=\"0\" Y=\"0\" Z=\"1\"", "<Plane Index=\"1\" X=\"0\" Y=\"0\" Z=\"1\""},
        {"NumVolumes=\"1\"", "NumVolumes=\"2\""},
        {"<PlaneList/>", "<PlaneList/></MultiPlaneFilter><MultiPlaneFilter>"},
        {"PlaneZ=\"1\"", "PlaneZ=\"0\""},
        {"distance=\"2\"", "distance=\"nan\""},
        {"distance=\"2\"", "distance=\"2,5\""},
        {"distance=\"2\"", ""},
        {"Value=\"41\"", "Value=\"4294967296\""},
        {"</PointCloudSegmentList>", ""}};
    const std::string sound = editingState();
    // The undamaged text is shown to be readable by the sorting test above; without that, these
    // refusals would prove nothing.
    for (const auto& [part, damage] : damages)
        EXPECT_FALSE(readEditingState(replaced(sound, part, damage))) << damage;
    EXPECT_FALSE(readScan(sound));
    EXPECT_FALSE(readEditingState({}));
}

// Holds two implementations to one answer: readsBack judges the element in memory, and
// readSelection judges the text written from it. A change to the limits of one has to be made in
// the other.
TEST(SavedState, TheEnginesCheckTakesExactlyWhatTheReaderReadsBack) {
    constexpr double huge = 1e200, tiny = 1e-150, subnormal = 1e-310;
    struct Plane {
        VqVector3d normal;
        double d;
        bool readsBack;
    };
    // The values sit where scaling a normal to unit length leaves the range of a double. 1e-150
    // squared is 1e-300 and still representable, while 1e200 squared overflows and 1e-310 squared
    // becomes zero. The distance counts too: 1e200 over a length of 5 is 2e199, but over a length
    // of 1e-150 it would be 1e350, which is infinite.
    const Plane planes[] = {{{0, 0, 1}, -5, true},         {{tiny, 0, 0}, 0, true},    {{3, 4, 0}, huge, true},
                            {{-0.0, 0, 0}, 0, false},      {{0, 0, 0}, 1, false},      {{0, 0, huge}, -huge, false},
                            {{subnormal, 0, 0}, 0, false}, {{tiny, 0, 0}, huge, false}};
    const auto agree = [](const CvqpImpFilter& element, bool expected) {
        EXPECT_EQ(readsBack(element), expected);
        EXPECT_EQ(readSelection(toXml(element)) != nullptr, expected);
    };
    for (const auto& [normal, d, expected] : planes) {
        SCOPED_TRACE(testing::Message() << normal.x << " " << normal.y << " " << normal.z << " " << d);
        // The coefficients as a tool writes them, which a plane built from them would normalise.
        CvqpImpFilter slab;
        auto& info = slab.add<CvqpPlaneSelection>().add<CvqpPlaneInfo>(XoGePlane(), 1);
        std::tie(info.PlaneX, info.PlaneY, info.PlaneZ, info.PlaneDistance) =
            std::tuple(normal.x, normal.y, normal.z, d);
        agree(slab, expected);
        CvqpImpFilter limited; // deep in a group, as a limit plane of a member
        auto& members = limited.add<CvqpMultiSelection>().add<CvqpMultiSelectionList>();
        auto& sphere = members.add<CvqpSphereSelection>();
        sphere.add<CvqpSphereInfo>();
        auto& common = sphere.add<CvqpCommonProperties>();
        common.add<CvqpLimitBoxEnabled>(true);
        // Six sound planes, of which only the one at index 4 is overwritten, so it alone decides
        // the result.
        auto& limit = *common.add<CvqpLimitBoxPlanes>(std::vector(6, XoGePlane(0, 0, 1, 0))).list<CvqpPlane>().at(4);
        std::tie(limit.X, limit.Y, limit.Z, limit.D) = std::tuple(normal.x, normal.y, normal.z, d);
        agree(limited, expected);
    }
    // 2 is the count that saveOctree's data really holds; -1 must be refused by both sides.
    for (const int count : {2, -1}) {
        CvqpImpFilter octree;
        saveOctree(octree.add<CvqpOctreeSelection>().add<CvqpOctreeInfo>());
        octree.slot<CvqpOctreeSelection>()->slot<CvqpOctreeInfo>()->ElementNumber = count;
        agree(octree, count >= 0);
    }
    // The limit is the cell count whose size in bytes still fits in 32 bits: 1,073,741,823 cells
    // of 4 bytes take 4,294,967,292, and one cell more takes exactly 2^32.
    EXPECT_TRUE(octreeCellCountReadsBack(std::numeric_limits<std::uint32_t>::max() / 4));
    EXPECT_FALSE(octreeCellCountReadsBack(std::numeric_limits<std::uint32_t>::max() / 4 + 1));
}

/// An octree tool whose data is `bytes`, deflated, and whose record states `count` cells within `depth`.
std::string octreeTool(const std::vector<std::uint8_t>& bytes, int count, int depth) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::uint64_t room = 0;
    // With no destination this call only reports the room needed. The second call overwrites room
    // with the length really written, so just that much is encoded.
    compressBuffer(bytes.data(), length, nullptr, &room);
    std::vector<std::uint8_t> deflated(room);
    compressBuffer(bytes.data(), length, deflated.data(), &room);
    CvqpImpFilter element;
    auto& info = element.add<CvqpOctreeSelection>().add<CvqpOctreeInfo>();
    info.Size = 4;
    info.MaxDepth = depth;
    // Count and depth are stored as given and not derived from bytes, which lets a caller state
    // false ones.
    info.ElementNumber = count;
    info.Data = toWide(encodeBase64(deflated.data(), room));
    return toXml(element);
}

TEST(SavedState, RefusesOctreeCellsThatItsDataDoesNotHoldBeforeAllocatingThem) {
    // 400 KiB that do not deflate, so that a claim of 400 MB of cells stays within what deflating can shrink.
    Random random;
    std::vector<std::uint8_t> noise(400 << 10);
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>(random.integer(0, 255));
    const std::vector<std::uint8_t> zeros(4 << 20);
    // Up to depth 2 an octree has at most 1 + 8 + 64 = 73 cells. Depth 10 has room for
    // 100,000,000, but the noise is only 409,600 bytes, or 102,400 cells. The zeros are 1,048,576
    // cells where 1,000 are stated.
    const std::string lies[] = {
        octreeTool(noise, 100'000'000, 2),  // more cells than two levels have
        octreeTool(noise, 100'000'000, 10), // data that inflates to far less than the cells it states
        octreeTool(zeros, 1'000, 10),       // data that inflates to more
    };
    const auto refusesAll = [&] {
        return std::ranges::all_of(lies, [](const std::string& xml) { return readSelection(xml) == nullptr; });
    };
    EXPECT_TRUE(refusesAll());

    if constexpr (canCapAddressSpace) { // AddressSanitizer's own reservations exceed any cap
        // The first two records claim 400 MB of cells, which cannot be had within 64 MiB. The
        // uncapped run before this shows that they are refused; this one shows that the refusal
        // comes before the allocation.
        EXPECT_TRUE(runsWithin(64 << 20, refusesAll)) << "the claims themselves were allocated";
    }
}

/// `depth` copies of `opening`, and then as many of `closing`.
std::string nested(std::string_view opening, std::string_view closing, int depth) {
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * (opening.size() + closing.size()));
    for (int i = 0; i < depth; ++i)
        text += opening;
    for (int i = 0; i < depth; ++i)
        text += closing;
    return text;
}

TEST(SavedState, RefusesAnEndlessTreeAndEndlessNesting) {
    // Continued="0" stands for entry 0 of the Continuation element. Here that entry contains a
    // reference to itself, so following it would never end.
    EXPECT_FALSE(readOperationTree(R"(<OperationTree><RootNode><LeftChildNode Continued="0"/></RootNode>
        <Continuation><LeftChildNode><LeftChildNode Continued="0"/></LeftChildNode></Continuation></OperationTree>)"));
    const char* group = "<MultiSelection><MultiSelectionList><MultiSelection Continued=\"0\"/></MultiSelectionList>"
                        "</MultiSelection>";
    EXPECT_FALSE(readSelection(std::string("<ImpFilter><MultiSelection Continued=\"0\"/><Continuation>") + group +
                               "</Continuation></ImpFilter>"));
    // The entry exists but is a plane where a group is continued, so it is refused as well. The
    // next case is the sound form, which shows that the refusals are not due to the notation
    // itself.
    EXPECT_FALSE(readSelection("<ImpFilter><MultiSelection Continued=\"0\"/><Continuation><PlaneSelection/>"
                               "</Continuation></ImpFilter>"));
    EXPECT_TRUE(readSelection("<ImpFilter><MultiSelection Continued=\"0\"/><Continuation><MultiSelection>"
                              "<MultiSelectionList/></MultiSelection></Continuation></ImpFilter>"));
    const std::string groups =
        nested("<MultiSelection><MultiSelectionList>", "</MultiSelectionList></MultiSelection>", 20'000);
    EXPECT_FALSE(readSelection("<ImpFilter>" + groups + "</ImpFilter>"));
    // The same depth reads back when the writer saves it, as tested above; written as directly
    // nested tags it must be refused.
    const std::string rightChildren = nested("<RightChildNode>", "</RightChildNode>", 200'000);
    EXPECT_FALSE(readOperationTree("<OperationTree><RootNode>" + rightChildren + "</RootNode></OperationTree>"));
}

/// `count` attributes more on the first tag that starts with `tag`.
std::string withAttributes(const std::string& xml, std::string_view tag, int count) {
    std::string extra;
    for (int i = 0; i < count; ++i)
        extra += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return replaced(xml, std::string(tag), std::string(tag) + extra);
}

TEST(SavedState, RefusesATagOfMoreAttributesThanAnyRecordBeforeParsingIt) {
    const std::string sound = editingState();
    // The space at the end of the pattern matters: without it the first match would be the
    // ClassificationManager tag. Eight unknown attributes are still tolerated.
    ASSERT_TRUE(readEditingState(withAttributes(sound, "<Classification ", 8)));
    // A parser that takes this would spend a time that grows with the square of the tag.
    EXPECT_FALSE(readEditingState(withAttributes(sound, "<Classification ", 20'000)));
    EXPECT_FALSE(readEditingState(withAttributes(sound, "<PointCloudSegmentList", 100)));

    // Signs that stand in a value, a comment, character data or a declaration are no attributes.
    std::string signs;
    // A hundred equals signs would be too many if counted as attributes, and the > would end the
    // tag early for a scan that ignores quotes, comments or character data.
    for (int i = 0; i < 100; ++i)
        signs += "x=>";
    const std::string quoted = replaced(sound, "<Classification ", "<Classification Note=\"" + signs + "\" ");
    const std::string inComment = replaced(sound, "<Classification ", "<!-- <a " + signs + " --><Classification ");
    const std::string inData = replaced(sound, "<Classification ", "<![CDATA[" + signs + "]]><Classification ");
    const std::string inDeclaration = "<?xml " + signs + "?>" + sound;
    for (const std::string* xml : {&quoted, &inComment, &inData, &inDeclaration})
        EXPECT_TRUE(readEditingState(*xml)) << xml->substr(0, 200);
}

TEST(SavedState, SurvivesRandomDamage) {
    const std::string sound = editingState();
    Random random;
    int accepted = 0;
    constexpr int rounds = 400;
    for (int i = 0; i < rounds; ++i) {
        std::string text = sound;
        // Both ends of the range are included, hence the - 1 that keeps the index inside the text.
        const auto at = static_cast<std::size_t>(random.integer(0, static_cast<int>(text.size()) - 1));
        // Odd rounds overwrite one byte. Even rounds delete the rest of a line, and those not
        // divisible by four put a closing "/>" in its place. If no line feed follows, find gives
        // npos and erase stops at the end of the text.
        if (i % 2)
            text[at] = static_cast<char>(random.integer(0, 255));
        else
            text.erase(at, text.find('\n', at) - at).insert(at, i % 4 ? "/>" : "");
        accepted += readEditingState(text).has_value();
    }
    // Either result is fine for a single round. Some of each must occur, or the damage would be
    // always harmless or always fatal and would exercise little of the reader.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, rounds);
}

} // namespace
