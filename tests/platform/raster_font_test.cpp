/*
 * Checks text drawing through properties of the resulting bitmap and not through stored images.
 * One helper draws yellow text on blue, another looks for a row that is yellow from end to end,
 * and the tests combine them with the measured widths and heights. Rows count from the bottom of
 * the bitmap.
 */
#include <vistrane/platform/graphics/raster_font.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Calvenor::Vistrane::Foundation;

// The two are complementary: in a blend of them red equals green, and blue is 255 less that. A
// pixel of 0xC0C03F passes, as 192 + 63 = 255.
constexpr std::uint32_t yellow = 0xFFFF00, blue = 0x0000FF;

TextBitmap draw(const FontDescription& font, std::wstring_view text) {
    return RasterFont(font).rasterise(text, yellow, blue);
}

/// From the bottom; -1 when no row is inked from end to end.
int firstFullRow(const TextBitmap& bitmap) {
    for (int y = 0; y < bitmap.height; ++y) {
        const auto row = bitmap.pixels.begin() + y * bitmap.width;
        if (std::count(row, row + bitmap.width, yellow) == bitmap.width)
            return y;
    }
    return -1;
}

TEST(RasterFont, MeasuresTheCellHeightAndAdvancesThatAddUp) {
    for (const int height : {9, 16, 50}) {
        const RasterFont font({L"No such family", height});
        ASSERT_TRUE(font.isUsable());
        EXPECT_EQ(font.measure(L"")->width, 0);
        EXPECT_EQ(font.measure(L"AV\u00C5")->height, height);
        EXPECT_EQ(font.measure(L"AV\u00C5")->width, font.measure(L"A")->width + font.measure(L"V\u00C5")->width);
        EXPECT_GT(font.measure(L"W")->width, font.measure(L"i")->width);
    }
}

TEST(RasterFont, BlendsTheTwoColoursAndLeavesTheFourthByteZero) {
    const TextBitmap bitmap = draw({L"", 30}, L"Og");
    ASSERT_EQ(std::ssize(bitmap.pixels), bitmap.width * bitmap.height);
    int edges = 0;
    for (const std::uint32_t pixel : bitmap.pixels) {
        ASSERT_EQ(pixel >> 16, pixel >> 8 & 0xFF);
        ASSERT_EQ((pixel >> 16) + (pixel & 0xFF), 255u);
        edges += pixel != yellow && pixel != blue;
    }
    EXPECT_GT(edges, 20);
}

TEST(RasterFont, EachStyleShows) {
    const FontDescription plain{L"", 40};
    FontDescription bold = plain, italic = plain, underlined = plain, struck = plain;
    bold.bold = italic.italic = underlined.underline = struck.strikeOut = true;

    EXPECT_GT(std::ranges::count(draw(bold, L"H").pixels, yellow),
              std::ranges::count(draw(plain, L"H").pixels, yellow));
    // The space leaves a gap in the rows that the letters ink, so a full row can only come from a
    // line drawn across the whole text.
    EXPECT_EQ(firstFullRow(draw(plain, L"H H")), -1);
    EXPECT_NEAR(firstFullRow(draw(underlined, L"H H")), 4, 4);
    EXPECT_NEAR(firstFullRow(draw(struck, L"H H")), 18, 4);

    EXPECT_EQ(RasterFont(plain).overhang(), 0);
    EXPECT_EQ(RasterFont(italic).measure(L"")->width, RasterFont(italic).overhang());
    const TextBitmap stroke = draw(italic, L"I");
    const auto firstInk = [&](int y) {
        const auto row = stroke.pixels.begin() + y * stroke.width;
        return std::find(row, row + stroke.width, yellow) - row;
    };
    // Row 30 lies above row 10, so a stroke that leans to the right starts further right there. In
    // a row without ink the search ends at the width, which the last check rules out.
    EXPECT_GT(firstInk(30), firstInk(10) + 1);
    EXPECT_LT(firstInk(30), stroke.width - 1);
}

} // namespace
