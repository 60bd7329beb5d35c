/*
 * Checks how the elements of a saved state turn into XML and how they hold their children. Names,
 * attributes and number types are read through a stream that prints a type in place of each
 * number; the values themselves are checked with the ordinary serializer. The remaining tests
 * cover escaping, the folding of text, the slots that give direct access to a child, and the
 * release of a very large tree. The expected strings describe a stored format, so changing one
 * means changing what saved files look like.
 */
#include <support/saved_state.h>

#include <vistrane/geometry/allocation.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/state/camera_elements.h>
#include <vistrane/state/color_ramp_elements.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/limit_box_elements.h>
#include <vistrane/state/scan_elements.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <locale>
#include <memory>

namespace {

using namespace Calvenor::Vistrane::Engine;

/// Shows the type of each put where a number would stand.
class TypeStream : public CxmlStream {
public:
    // Text passes through unchanged, which keeps attribute names and quotes readable, while the
    // overloads for numbers drop the value and add only its type. An attribute that changes from
    // uint to int therefore shows up as a different string.
    CxmlStream* put(const char* characters) override { return append(characters); }
    CxmlStream* put(const double&) override { return append("double"); }
    CxmlStream* put(const std::int32_t&) override { return append("int"); }
    CxmlStream* put(const std::uint32_t&) override { return append("uint"); }
    CxmlStream* put(const std::wstring& characters) override { return append(toUtf8(characters)); }

    std::string text;

private:
    // Hands back the stream itself, as put has to return a stream for the next call.
    CxmlStream* append(const std::string& characters) {
        text += characters;
        return this;
    }
};

/// "Name attribute=value ...", as an XML parser reads it.
std::string parsed(const std::string& xml) {
    // Attributes are listed in document order, so their order is checked along with their names.
    // Text that does not parse is returned whole, which makes the failed comparison show the
    // faulty XML.
    tinyxml2::XMLDocument document;
    if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS)
        return "not XML: " + xml;
    std::string summary = document.RootElement()->Name();
    for (const auto* attribute = document.RootElement()->FirstAttribute(); attribute; attribute = attribute->Next())
        summary += std::string(" ") + attribute->Name() + '=' + attribute->Value();
    return summary;
}

// Only the attributes are written by the element; the tag around them is added here so that the
// parser accepts the result. Children and text play no part.
std::string formOf(const CxmlElement& element) {
    TypeStream stream;
    CxmlWriter writer(&stream);
    element.writeAttributes(&writer);
    return parsed('<' + toUtf8(element.name()) + stream.text + "/>");
}

/// The names of the kinds, after checking that each has just these attributes.
template <typename... Kinds>
std::string namesWith(const std::string& attributes) {
    std::string names;
    // Default-constructs one element of each kind, so optional attributes are unset. Where a form
    // has no space, find gives npos and substr returns the whole string as the name.
    for (const std::string& form : {formOf(Kinds())...}) {
        const std::string name = form.substr(0, form.find(' '));
        EXPECT_EQ(form, attributes.empty() ? name : name + ' ' + attributes);
        names += (names.empty() ? "" : " ") + name;
    }
    return names;
}

TEST(Elements, HaveTheirStoredNamesAttributesAndTypes) {
    // The first string of a row is what the elements write and the second what is expected. A
    // string attribute shows as a bare "Value=", because an empty string adds nothing where a
    // number adds its type. Upper and lower case matter: some kinds store x, y, z and others X, Y,
    // Z. The numbers of colours and labels follow a fixed 0 without padding, so colour 10 is
    // color_010.
    const std::pair<std::string, std::string> table[] = {
        {namesWith<CvqpActiveViewport, CvqpAlArcBallCamera, CvqpLimitBoxes, CvqpFace, CvqpActiveColorRamp, CvqpColors,
                   CvqpLabels>(""),
         "ActiveViewport alArcBallCamera LimitBoxes Face ActiveColorRamp Colors Labels"},
        {namesWith<CvqpImpFilter, CvqpMultiSelectionList, CvqpVolumeLists, CvqpPoints, CvqpPlaneList, CvqpSphereLists,
                   CvqpSelectionBoundingBox, CvqpLimitBoxPlanes, CvqpTreeLists, CvqpClipFilters>(""),
         "ImpFilter MultiSelectionList VolumeLists Points PlaneList SphereLists BoundingBox LimitBoxPlanes TreeLists "
         "ClipFilters"},
        {namesWith<CvqpClipManager, CvqpMultiSpatialFilter, CvqpAllSpatialFilters, CvqpClipNode,
                   CvqpAllGeometryVolumeFilters, CvqpLimitBoxList, CvqpMultiPlaneFilter, CvqpTreeList>(""),
         "ClipManager MultiSpatialFilter AllSpatialFilters ClipNode AllGeometryVolumeFilters LimitBoxList "
         "MultiPlaneFilter TreeList"},
        {namesWith<CvqpPointCloudSegmentList, CvqpRegionManager, CvqpRegionArray, CvqpDefaultLayer, CvqpSelectionBounds,
                   CvqpOperationTree, CvqpDeleteRegionManager, CvqpDeleteRegion, CvqpClassificationManager>(""),
         "PointCloudSegmentList RegionManager RegionArray DefaultLayer SelectionBounds OperationTree "
         "DeleteRegionManager DeleteRegion ClassificationManager"},
        {namesWith<CvqpOrthographic, CvqpVisible, CvqpUpAxis, CvqpInterpolation, CvqpWidth, CvqpNumColors,
                   CvqpNumLabels, CvqpLabelRounding, CvqpElevationUpdateMode, CvqpDisplayMode, CvqpIsFixedStyle>(
             "Value=uint"),
         "Orthographic Visible UpAxis Interpolation Width NumColors NumLabels LabelRounding ElevationUpdateMode "
         "DisplayMode IsFixedStyle"},
        {namesWith<CvqpRegistered, CvqpSelected, CvqpHasRGB, CvqpHasNormals, CvqpHasIntensity, CvqpNormalizeIntensity,
                   CvqpRangeImageWidth, CvqpRangeImageHeight, CvqpIsLidarData>("Value=uint"),
         "Registered Selected HasRGB HasNormals HasIntensity NormalizeIntensity RangeImageWidth RangeImageHeight "
         "IsLidarData"},
        {namesWith<CvqpGeometryVolumeType, CvqpInverted, CvqpLayerIndex, CvqpSelectionSource, CvqpSelectionId,
                   CvqpLimitBoxEnabled, CvqpCoordinateSystemChanged, CvqpOperationFlag, CvqpClipOutSide>("Value=uint"),
         "GeometryVolumeType Inverted LayerIndex SelectionSource SelectionId LimitBoxEnabled CoordinateSystemChanged "
         "OperationFlag ClipOutSide"},
        {namesWith<CvqpDistance, CvqpNearPlane, CvqpFarPlane, CvqpFieldOfView, CvqpIntensityRangeStart,
                   CvqpIntensityRangeEnd, CvqpElevationRangeStart, CvqpElevationRangeEnd, CvqpRangeMax, CvqpRangeMin,
                   CvqpMaxIntensity, CvqpMinIntensity>("Value=double"),
         "Distance NearPlane FarPlane FieldOfView IntensityRangeStart IntensityRangeEnd ElevationRangeStart "
         "ElevationRangeEnd RangeMax RangeMin MaxIntensity MinIntensity"},
        {namesWith<CvqpNodeName, CvqpName, CvqpGroup, CvqpPath, CvqpRelativePath, CvqpNumPoints,
                   CvqpLidarClassification, CvqpDeletedClassification, CvqpFileId, CvqpCoordinateSystem>("Value="),
         "NodeName Name Group Path RelativePath NumPoints LidarClassification DeletedClassification FileId "
         "CoordinateSystem"},
        {namesWith<CvqpVertex, CvqpVoxelTreeTranslation, CvqpVoxelTreeRotation, CvqpVoxelTreeScale, CvqpPosition>(
             "x=double y=double z=double"),
         "Vertex Translation Rotation Scale Position"},
        {namesWith<CvqpCenter, CvqpMin, CvqpMax, CvqpCurrentPos, CvqpCurrentRot, CvqpCurrentScale>(
             "X=double Y=double Z=double"),
         "Center Min Max CurrentPos CurrentRot CurrentScale"},
        {namesWith<CvqpRectangleSelection, CvqpLassoSelection, CvqpPlaneSelection, CvqpMultiPlaneSelection,
                   CvqpSphereSelection, CvqpMultiSelection, CvqpOctreeSelection, CvqpCylinderSelection>(
             "SelectionOrder=uint"),
         "RectangleSelection LassoSelection PlaneSelection MultiPlaneSelection SphereSelection MultiSelection "
         "OctreeSelection CylinderSelection"},
        {namesWith<CvqpVolume, CvqpPlanes, CvqpTree>("Index=uint"), "Volume Planes Tree"},
        {namesWith<CvqpRootNode, CvqpLeftChildNode, CvqpRightChildNode>("LeafNode=uint OperationFlag=uint"),
         "RootNode LeftChildNode RightChildNode"},
        {formOf(CvqpOrientation()), "Orientation x=double y=double z=double w=double"},
        {formOf(CvqpLimitBox()), "LimitBox Visible=uint NodeName= FirstTime=uint"},
        {namesWith<CvqpColor_00, CvqpColor_09, CvqpColor_010, CvqpColor_049>(
             "r=uint g=uint b=uint solid=uint t=double"),
         "color_00 color_09 color_010 color_049"},
        {namesWith<CvqpLabel_00, CvqpLabel_049>("Value=double"), "label_00 label_049"},
        {formOf(CvqpVoxelTreeRunTime()), "VoxelTreeRunTime Id="},
        {formOf(CvqpColor()), "Color R=double G=double B=double"},
        {formOf(CvqpVolumeInfo()), "VolumeInfo NumVolumes=uint"},
        {formOf(CvqpPlane()), "Plane Index=uint X=double Y=double Z=double D=double"},
        {formOf(CvqpPlaneInfo()),
         "PlaneInfo distance=double PlaneX=double PlaneY=double PlaneZ=double PlaneDistance=double"},
        {formOf(CvqpSphereInfo()), "SphereInfo NumSpheres=uint"},
        {formOf(CvqpSphere()), "Sphere X=double Y=double Z=double Radius=double"},
        {formOf(CvqpOctreeInfo()),
         "OctreeInfo MinX=double MinY=double MinZ=double Size=double MaxDepth=int ElementNumber=int Data="},
        {formOf(CvqpCylinderInfo()), "CylinderInfo CenterX=double CenterY=double CenterZ=double DirectionX=double "
                                     "DirectionY=double DirectionZ=double Radius=double"},
        {formOf(CvqpCommonProperties()), "CommonProperties SelectionType=uint"},
        {formOf(CvqpGeometryVolumeFilter()), "GeometryVolumeFilter GeometryVolumeFilterOrder=uint id="},
        {formOf(CvqpLayer()), "Layer Id= Name= Index=uint Visible=uint Locked=uint Removed=uint"},
        {formOf(CvqpClassification()), "Classification Id=uint Name= Visible=uint Locked=uint"},
    };
    for (const auto& [actual, expected] : table)
        EXPECT_EQ(actual, expected);
}

TEST(Elements, WriteTheSameValuesInALocaleWithADecimalComma) {
    // Under this locale a stream would write 1234.5 as 1.234,5, which is no longer a number to
    // whoever reads the file.
    struct DecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes over the new facet and frees it with its last reference. The former global
    // locale is kept so that it can be put back at the end for the tests that follow.
    const std::locale before = std::locale::global(std::locale(std::locale(), new DecimalComma));
    const auto written = [](const CxmlElement& element) { return parsed(support::toXml(element)); };

    // The digits written for a third are enough to read back the same double, and -0.1 is not
    // drawn out into its long binary expansion.
    EXPECT_EQ(written(CvqpCenter({1234.5, -0.1, 1.0 / 3})), "Center X=1234.5 Y=-0.1 Z=0.3333333333333333");
    // The attribute is unsigned, so -1 is written as 2^32 - 1.
    EXPECT_EQ(written(CvqpLayerIndex(-1)), "LayerIndex Value=4294967295");
    EXPECT_EQ(written(CvqpVisible()), "Visible Value=1");
    // The attributes run down the columns, with the row as the first digit: m21 is 4, the start of
    // the second row. The translation 10, 11, 12 stands in the fourth column.
    EXPECT_EQ(written(CvqpGlobalTransform(
                  VqTransform(VqRotationMatrix::fromRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9}), {10, 11, 12}))),
              "GlobalTransform m11=1 m21=4 m31=7 m41=0 m12=2 m22=5 m32=8 m42=0 m13=3 m23=6 m33=9 m43=0 m14=10 m24=11 "
              "m34=12 m44=1");
    CvqpOctreeInfo octree;
    // The depth is one of the signed attributes, so a negative value keeps its sign.
    octree.MaxDepth = -3;
    EXPECT_EQ(written(octree), "OctreeInfo MinX=0 MinY=0 MinZ=0 Size=0 MaxDepth=-3 ElementNumber=0 Data=");
    std::locale::global(before);
}

// An unset guid or end point type is left out entirely, as the table above shows for the default
// elements. Once set, even an unknown kind such as 9 is written, with an empty value.
TEST(Elements, WriteOptionalAttributesOnlyWhenTheyAreSet) {
    CvqpClipNode node;
    node.guid = L"{1}";
    EXPECT_EQ(formOf(node), "ClipNode guid={1}");
    CvqpPosition position;
    for (const auto& [kind, name] : {std::pair{0u, "ENDPOINT_TYPE_COORD"}, {2u, "ENDPOINT_TYPE_CYLINDER"}, {9u, ""}}) {
        position.EndPointType = CvqpPosition::EndPoint{kind};
        EXPECT_EQ(formOf(position), std::string("Position x=double y=double z=double EndPointType=") + name);
    }
}

TEST(Elements, EscapeAttributesButNotText) {
    // Quotes, < and & are replaced, while > and the apostrophe stay. An & that already begins an
    // entity is escaped again, so values are taken as plain characters and not as XML. The control
    // characters, which XML 1.0 forbids, are dropped.
    const std::pair<std::wstring, std::string> cases[] = {{L"a\"b<c&d>e'", "a&quot;b&lt;c&amp;d>e'"},
                                                          {L"&amp;x&amp;", "&amp;amp;x&amp;amp;"},
                                                          {L"\u0001a\u001f", "a"},
                                                          {L"&lt;&amp", "&amp;lt;&amp;amp"},
                                                          {L"", ""}};
    for (const auto& [value, expected] : cases) {
        TypeStream stream;
        CxmlWriter writer(&stream);
        CvqpName element(value);
        element.setText(value);
        element.writeAttributes(&writer);
        element.writeText(&writer);
        // The same string goes out twice, escaped as the attribute and untouched as the text.
        // Whoever sets the text must therefore supply it in a form that is valid XML.
        EXPECT_EQ(stream.text, " Value=\"" + expected + '"' + toUtf8(value));
        EXPECT_EQ(element.hasText(), !value.empty());
    }
}

TEST(Elements, FoldTextAtWhiteSpaceOnly) {
    // Gives count letters with single spaces between them, 2 * count - 1 characters in all.
    const auto words = [](int count) {
        std::wstring text = L"a";
        while (--count > 0)
            text += L" a";
        return text;
    };
    // Leading spaces go, and the run of space, tab and space becomes one space. The carriage
    // return is kept as an ordinary character, and the newline after it turns into a space. In the
    // long case 41 words take 81 characters, so a line breaks at the first space past 80. A long
    // word without spaces is not broken.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"  a \t b\r\n", L"a b\r "},
        {words(91), words(41) + L'\n' + words(41) + L'\n' + words(9)},
        {std::wstring(200, L'x'), std::wstring(200, L'x')}};
    for (const auto& [text, folded] : cases) {
        CxmlElement element(L"Note");
        element.setText(text);
        EXPECT_EQ(element.text(), folded);
    }
}

TEST(Elements, GiveASlotToTheFirstChildOnlyButKeepThemAll) {
    CvqpAlArcBallCamera camera;
    // A null child is ignored: the count below is 3, from the three real ones.
    camera.addChild(nullptr);
    camera.add<CvqpFarPlane>(9);
    camera.add<CvqpNearPlane>(1);
    camera.add<CvqpNearPlane>(2);
    EXPECT_EQ(camera.children().size(), 3u);
    // The slot keeps the first near plane, 1. The second one is still among the children and so is
    // not lost.
    EXPECT_EQ(camera.slot<CvqpNearPlane>()->Value, 1);
    EXPECT_EQ(camera.slot<CvqpCenter>(), nullptr);

    CvqpImpFilter choice;
    // 8 is the answer while nothing has been chosen.
    EXPECT_EQ(choice.getSelectionIndex(), 8);
    const auto& octree = choice.add<CvqpOctreeSelection>();
    // The octree has already settled the choice, so the lasso gets no slot even though it is of
    // another kind. It is still kept as a child.
    choice.add<CvqpLassoSelection>();
    EXPECT_EQ(choice.getSelectionIndex(), 7);
    EXPECT_EQ(choice.slot<CvqpOctreeSelection>(), &octree);
    EXPECT_EQ(choice.slot<CvqpLassoSelection>(), nullptr);
    EXPECT_EQ(choice.children().size(), 2u);
}

TEST(Elements, GiveEachColourOfARampItsOwnSlot) {
    CvqpColors colors;
    const CvqpRampColor& last = colors.addAt(49);
    EXPECT_EQ(colors.slot<CvqpColor_049>(), &last);
    // Colour 4 and colour 49 have names that begin alike, so adding one must not fill the slot of
    // the other.
    EXPECT_EQ(colors.slot<CvqpColor_04>(), nullptr);
    // 49 is the last valid index, and anything beyond it throws instead of being ignored.
    EXPECT_THROW(colors.addAt(50), std::out_of_range);
}

TEST(Elements, GroupsAreEmptyUntilASlotSaysSomething) {
    CvqpDeleteRegionManager manager;
    EXPECT_TRUE(manager.isEmpty());
    auto& region = manager.add<CvqpDeleteRegion>();
    // Only the first region has the slot. The root node inside this second region therefore does
    // not count, and the manager stays empty until the first region gets one.
    manager.add<CvqpDeleteRegion>().add<CvqpRootNode>();
    EXPECT_TRUE(manager.isEmpty());
    region.add<CvqpRootNode>();
    EXPECT_FALSE(manager.isEmpty());
    // Not each group follows this rule: a new region array without children already counts as
    // filled.
    EXPECT_FALSE(CvqpRegionArray().isEmpty());
}

TEST(Elements, ATreeOfAnyDepthAndWidthGoesWholeWhenMemoryHasRunOut) {
    // A tool's tree is one level deep for each tool or group, and may be left to go just when memory has run out.
    constexpr int depth = 100'000, widest = 8;
    auto top = std::make_unique<CxmlElement>(L"Top");
    // Counts the top element, two for each level and the last eight leaves: 1 + 200,000 + 8 =
    // 200,009.
    int elements = 1;
    CxmlElement* element = top.get();
    for (int level = 0; level < depth; ++level, elements += 2) {
        auto* next = new CxmlElement(L"Node");
        // The leaf is added before the next level, so the deep branch is not the first child.
        // Following only first children would miss it.
        element->addChild(new CxmlElement(L"Leaf"));
        element->addChild(next);
        element = next;
    }
    for (int i = 0; i < widest; ++i, ++elements)
        element->addChild(new CxmlElement(L"Leaf"));

    // Static, so that the lambda below can count without capturing anything. It is set to 0
    // separately because a static keeps its value when the test is repeated in the same process.
    static int released;
    released = 0;
    const XoGeMemoryHooks defaults = XoGeMemoryHooks::table;
    // From here on both kinds of allocation through the table fail, so the release of the tree
    // cannot rely on getting a work list or other helper memory from it.
    XoGeMemoryHooks::table.allocate =
        XoGeMemoryHooks::table.allocateArray = [](std::size_t) -> void* { return nullptr; };
    // The memory was obtained through the default hooks and is returned with std::free, so this
    // works only while those defaults allocate in a way that matches it.
    XoGeMemoryHooks::table.release = [](void* memory, std::size_t) {
        ++released;
        std::free(memory);
    };
    // One nested call for each level would mean 100,000 frames on the stack, so the depth tests
    // that as well as the missing memory.
    top.reset();
    // The defaults return before the check, so that a failure message can be built with working
    // allocation.
    XoGeMemoryHooks::table = defaults;
    // At least one release for each element is required. There may be more, as an element can own
    // further blocks.
    EXPECT_GE(released, elements);
}

} // namespace
