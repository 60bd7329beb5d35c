/*
 * Checks the colour ramp through the texels it bakes, the colours it interpolates and the XML it
 * reads and writes. The fixture gives each test the same three hue nodes and no labels, and its
 * helpers turn texture, labels and XML into values that can be compared. Node edits reach the
 * texture when update runs or the width changes. The width itself lives in the GradientPreset
 * singleton that all ramps share, while each ramp keeps its own texture, so some tests change one
 * behind the other's back.
 */
#include <support/matchers.h>
#include <vistrane/scene/color_ramp.h>

#include <tinyxml2.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;
using testing::DoubleNear;
using testing::Pointwise;

constexpr VqVector3d red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), black;

class ColorRamp : public testing::Test {
protected:
    // The order matters: reset brings back the labels 0, 0.33, 0.66 and 1, so they can only be
    // cleared after it. The hue then puts blue at 0, green at 0.5 and red at 1, as nodes 0, 1 and
    // 2.
    void SetUp() override {
        ramp.reset();
        ramp.clearLabels();
        ramp.createDefaultHue();
    }

    VqVector3d texel(int index) const {
        // Starting at 1 rather than 0 shows that an index outside the texture really writes black.
        unsigned char r = 1, g = 1, b = 1;
        ramp.getColorAt(index, r, g, b);
        return VqVector3d(r, g, b);
    }

    void expectLabels(const std::vector<double>& expected) const {
        std::vector<double> labels;
        for (int i = 0; i < ramp.getNumLabels(); ++i)
            labels.push_back(ramp.getLabelPos(i));
        EXPECT_THAT(labels, Pointwise(DoubleNear(1e-6), expected));
    }

    // The compact printer adds no white space, so the result can be compared with a preset file as
    // plain text.
    std::string saveXml() const {
        tinyxml2::XMLDocument document;
        EXPECT_TRUE(ramp.onSave(document.InsertEndChild(document.NewElement("Ramp"))->ToElement()));
        tinyxml2::XMLPrinter printer(nullptr, true);
        document.Print(&printer);
        return printer.CStr();
    }

    // The document is gone on return, so the ramp has to have copied what it needs by then.
    bool loadXml(const std::string& text) {
        tinyxml2::XMLDocument document;
        document.Parse(text.c_str());
        return ramp.onLoad(document.RootElement());
    }

    alColorRamp ramp{L"Hue"};
};

TEST_F(ColorRamp, TheTextureBlendsTheNodesBackwards) {
    EXPECT_EQ(texel(0), red);
    EXPECT_EQ(texel(1023), green);
    EXPECT_EQ(texel(2047), blue);
    EXPECT_EQ(texel(2048), black);
    // Texel 0 belongs to t = 1, so t = 0.25 is compared with texel 0.75 * 2047 = 1535. The
    // tolerance covers rounding to whole texels and bytes.
    for (const float t : {0.1f, 0.25f, 0.5f, 0.8f})
        EXPECT_THAT(ramp.getColorAt(t), IsNear(texel(static_cast<int>((1 - t) * 2047)), 2.0));
    // 0.25 lies midway between blue at 0 and green at 0.5, which gives half of each. Past the last
    // node the colour stays that of the end.
    EXPECT_EQ(ramp.getColorAt(0.25f), VqVector3f(0, 127.5f, 127.5f));
    EXPECT_EQ(ramp.getColorAt(7.0f), VqVector3f(red));
}

TEST_F(ColorRamp, SolidNodesAndTheNarrowWidthGiveBands) {
    // A solid node gives its stretch the colour of the next node up: from 0 to 0.5 all is green,
    // and the blue set here never shows. The stretch above is not solid and still blends.
    ramp.updateColorNode(0, 0, 0, 255, true, -1);
    EXPECT_EQ(texel(2047), green);
    EXPECT_EQ(ramp.getColorAt(0.1f), VqVector3f(green));
    EXPECT_NE(texel(500), red);

    // At 512 texels there is no blending even between nodes that are not solid: red meets green
    // directly at (1 - 0.5) * 511 = 255.
    ramp.setRampWidth(512);
    EXPECT_EQ(texel(254), red);
    EXPECT_EQ(texel(255), green);
    EXPECT_EQ(texel(511), green);
}

TEST_F(ColorRamp, TwoNodesAtOnePositionMakeAHardEdge) {
    // sort has to leave this red node after the green one already at 0.5. In the other order red
    // would fade to green above the edge instead of stopping at it.
    ramp.addColorNode(255, 0, 0, false, 0.5f);
    ramp.sort();
    ramp.update();
    EXPECT_EQ(texel(1022), red);
    EXPECT_EQ(texel(1023), green);
}

TEST_F(ColorRamp, TheRangeTakesUpItsShareOfTheTexture) {
    ramp.setElevationRangeStart(100);
    ramp.setElevationRangeEnd(200);
    ramp.update();
    // The texture spans 0 to 300 here, so 100 falls on 2047 / 3 = 682 and 200 on 1364. The hue is
    // squeezed between them, and the end colours fill the rest.
    EXPECT_EQ(texel(0), red);
    EXPECT_EQ(texel(682), red);
    EXPECT_NE(texel(683), red);
    EXPECT_NE(texel(1363), blue);
    EXPECT_EQ(texel(1364), blue);
    EXPECT_EQ(texel(2047), blue);

    // Outside elevation mode the texture spans 0 to 100. A range from 0 to 50 takes the first
    // half, with green at its middle, texel 511.
    ramp.setIsElevationMode(false);
    ramp.setRangeEnd(50);
    ramp.update();
    EXPECT_EQ(texel(511), green);
    EXPECT_EQ(texel(1023), blue);

    // The empty range is widened to 5 to 6, which also pulls the elevation end down from 200. The
    // second call is refused, so the minimum stays 5.
    ramp.setRangeMinMax(5, 5);
    ramp.setRangeMinMax(-2e6, 0);
    EXPECT_EQ(ramp.getRangeMin(), 5);
    EXPECT_EQ(ramp.getElevationRangeEnd(), 6);
}

TEST_F(ColorRamp, WildRangesAndNodesStayWithinTheTexture) {
    // With a maximum of 0 the range has no length to divide by, yet the texture must still be
    // filled.
    GradientPreset::instance()->setRangeMaximum(0);
    ramp.update();
    EXPECT_EQ(texel(0), red);
    for (const double wild : {1e300, -1e300, std::nan("")}) {
        ramp.setRangeStart(wild);
        ramp.setRangeEnd(-wild);
        // Dividing by 1e270 leaves 1e30, which still fits a float; NaN stays NaN.
        ramp.addColorNode(1e30f, -1e30f, 0, false, static_cast<float>(wild / 1e270));
        ramp.sort();
        ramp.update();
        ramp.getColorAt(0.3f);
        EXPECT_EQ(ramp.getTextureWidth(), 2048);
    }
}

TEST_F(ColorRamp, KeepsToItsOwnTextureWhenAnotherRampChangesTheWidth) {
    ramp.setRampWidth(16);
    for (const int refused : {-1, 1 << 30})
        ramp.setRampWidth(refused);
    EXPECT_EQ(ramp.getRampWidth(), 16);

    // Constructing a second ramp sets the shared width back to 2048, but the first one's texture
    // keeps its 16 texels: 15 is the last, and 2000 lies outside.
    alColorRamp wide(L"Wide");
    EXPECT_EQ(ramp.getRampWidth(), 2048);
    EXPECT_EQ(texel(15), blue);
    EXPECT_EQ(texel(2000), black);
    ramp.clearColors();
    EXPECT_EQ(texel(15), black);

    wide.createDefaultHue();
    ramp = wide;
    EXPECT_EQ(texel(2047), blue);
    EXPECT_NE(ramp.getTextureData(), wide.getTextureData());
}

TEST_F(ColorRamp, OnlyAChangeOfTheWidthUpdates) {
    ramp.setColorNodeValue(2, 0, 0, 255);
    // Neither the node edit nor a width of 0 rebuilds the texture, so the old red is still there.
    ramp.setRampWidth(0);
    EXPECT_EQ(texel(0), red);

    // Changing the preset directly leaves the ramp's texture as it is, but makes the following
    // 2048 count as a change, which rebuilds it with the edited node.
    GradientPreset::instance()->setRampWidth(16);
    ramp.setRampWidth(2048);
    EXPECT_EQ(texel(0), blue);
}

TEST_F(ColorRamp, MovingAnOuterLabelMovesThatEndOfTheRange) {
    // Labels keep their values when the range changes. With the start at 100, 0.66 * 300 = 198
    // moves to 98 / 200 = 0.49, and the label at 99 drops out. Index 4, one past the last, adds a
    // label. The last three cases are refused: a start equal to the end, a value above the range
    // and an index too far.
    const struct {
        int label;
        double value, start, end;
        std::vector<double> labels;
    } cases[] = {
        {0, 100, 100, 300, {0, 0.49, 1}},     {3, 150, 0, 150, {0, 0.66, 1}},
        {1, 30, 0, 300, {0, 0.1, 0.5, 1}},    {4, 150, 0, 300, {0, 0.33, 0.5, 0.66, 1}},
        {0, 300, 0, 300, {0, 0.33, 0.66, 1}}, {3, 301, 0, 300, {0, 0.33, 0.66, 1}},
        {5, 150, 0, 300, {0, 0.33, 0.66, 1}},
    };
    for (const auto& [label, value, start, end, labels] : cases) {
        SCOPED_TRACE(testing::Message() << "label " << label << " to " << value);
        ramp.reset();
        ramp.setLabelNodeValue(label, value);
        EXPECT_EQ(ramp.getRangeStart(), start);
        EXPECT_EQ(ramp.getRangeEnd(), end);
        expectLabels(labels);
    }
}

TEST_F(ColorRamp, HoldsFiftyNodesAndFiftyLabels) {
    for (int i = 0; i < 15; ++i) {
        ramp.createDefaultHue();
        ramp.test();
    }
    EXPECT_EQ(ramp.getNumColors(), 50);
    EXPECT_EQ(ramp.getNumLabels(), 50);
    EXPECT_FALSE(ramp.removeColorNode(50));
    EXPECT_TRUE(ramp.removeColorNode(49));
}

TEST_F(ColorRamp, AnEditIsKeptOrCancelled) {
    ramp.backup();
    ramp.setRampWidth(64);
    // cancel must bring the texture back even if the preset has been restored before it. In the
    // second half, save makes the edit final, so cancel has nothing left to undo.
    GradientPreset::instance()->restore();
    ramp.cancel();
    EXPECT_EQ(ramp.getTextureWidth(), 2048);

    ramp.backup();
    ramp.setRampWidth(64);
    ramp.save();
    ramp.cancel();
    EXPECT_EQ(ramp.getTextureWidth(), 64);
}

TEST_F(ColorRamp, APresetFileLoadsAndSavesUnchanged) {
    // Elements stand in the order onSave writes them. The long label value is the float 0.33
    // printed as a double, so the text only matches if labels are kept as floats.
    const std::string file =
        "<Ramp><Interpolation Value=\"2\"/><Width Value=\"512\"/><Name Value=\"H\xC3\xB6he &amp; mehr\"/>"
        "<NumColors Value=\"2\"/><Colors><color_00 r=\"1.5\" g=\"2\" b=\"3\" solid=\"1\" t=\"0.1\"/>"
        "<color_01 r=\"255\" g=\"0\" b=\"7\" solid=\"0\" t=\"1\"/></Colors><NumLabels Value=\"2\"/>"
        "<Labels><label_00 Value=\"0\"/><label_01 Value=\"0.33000001311302185\"/></Labels>"
        "<LabelRounding Value=\"3\"/><IntensityRangeStart Value=\"10\"/><IntensityRangeEnd Value=\"90\"/>"
        "<ElevationRangeStart Value=\"-1.25\"/><ElevationRangeEnd Value=\"40\"/><ElevationUpdateMode Value=\"1\"/>"
        "<RangeMax Value=\"50\"/><RangeMin Value=\"-5\"/><DisplayMode Value=\"2\"/><IsFixedStyle Value=\"0\"/></Ramp>";
    ASSERT_TRUE(loadXml(file));
    EXPECT_EQ(ramp.getName(), L"H\u00F6he & mehr");
    EXPECT_EQ(ramp.getTextureWidth(), 512);
    EXPECT_EQ(saveXml(), file);
}

TEST_F(ColorRamp, ASparsePresetFileLeavesTheRestAlone) {
    // Element names under Labels don't matter, and the labels end up sorted by position. A file
    // without a width gives 256 texels, not the width in use before.
    ASSERT_TRUE(
        loadXml("<R><RangeMax Value='300.1'/><Labels><a Value='1'/><b Value='0.2'/><c Value='0'/></Labels></R>"));
    EXPECT_EQ(ramp.getTextureWidth(), 256);
    EXPECT_EQ(ramp.getRampType(), 0);
    EXPECT_EQ(ramp.getRangeMax(), 300.1f);
    EXPECT_EQ(ramp.getNumColors(), 3);
    EXPECT_FALSE(ramp.isFixedStyle());
    expectLabels({0, 0.2, 1});

    ASSERT_TRUE(loadXml("<R><Width Value='0'/></R>"));
    EXPECT_TRUE(ramp.isSmoothRamp());
}

TEST_F(ColorRamp, MalformedPresetFilesAreRefusedAndLeaveItUsable) {
    // The last two files start with a valid width, so the load has to fail on a later value and
    // still leave a working ramp.
    for (const char* file : {"<R><Width", "<R><Width Value='-4'/></R>", "<R><Width Value='99999999999'/></R>",
                             "<R><Width Value='wide'/></R>", "<R><Width Value='0'/><RangeMax Value='nan'/></R>",
                             "<R><Width Value='0'/><ElevationRangeEnd Value='1e300'/></R>"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(loadXml(file));
        EXPECT_EQ(ramp.getRampWidth(), 2048);
        EXPECT_EQ(texel(1023), green);
    }
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
