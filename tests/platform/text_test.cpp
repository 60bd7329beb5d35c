/*
 * Checks conversions of text that must lose nothing or be refused: between encodings, between
 * numbers and their written form, and between identifiers and theirs. Most tests go there and
 * back, then feed malformed input.
 */
#include <vistrane/platform/text/numbers.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/platform/text/uuid.h>

#include <gmock/gmock.h>

namespace {

using namespace Calvenor::Vistrane::Foundation;

TEST(Text, ConvertsBetweenEncodings) {
    // The four characters take one, two, three and four bytes in UTF-8, and the last takes two
    // units in UTF-16.
    const std::wstring text = L"a\u00E9\u20AC\U0001F600";
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(toUtf8(text), utf8);
    EXPECT_EQ(toWide(utf8), text);
    EXPECT_EQ(toUtf16(text), u"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(fromUtf16(toUtf16(text)), text);
    // The explicit length of 10 brings the NUL and the x into the string; the text that is
    // compared ends before them.
    EXPECT_TRUE(VqString(std::string(" Epsg:1\t\0x", 10)).trim().isEqualTo(L"EPSG:1", true));
    EXPECT_FALSE(VqString("a").isEqualTo("A"));
}

TEST(Text, FileNamesThatAreNotUtf8SurviveTheRoundTrip) {
    for (const std::string name :
         {"caf\xE9.scan", "\xC0\xAF", "\xED\xB2\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80\xFF"}) {
        // Each byte of these names becomes one wide character, so that none is merged, replaced or
        // dropped on the way.
        EXPECT_EQ(toWide(name).size(), name.size());
        EXPECT_EQ(toUtf8(toWide(name)), name);
    }
}

TEST(Numbers, AreWrittenAsInTheCLocaleAndReadStrictly) {
    EXPECT_EQ(formatFixed(-1234.5), "-1234.500000");
    // A sign, 309 digits, the point and 6 decimals make 317 characters.
    EXPECT_EQ(formatFixed(-1.7e308).size(), 317U);
    EXPECT_EQ(formatGeneral(1234567.0), "1.23457e+06");
    EXPECT_EQ(parseNumber<double>(formatShortest(0.1 + 0.2)), 0.1 + 0.2);
    EXPECT_EQ(parseNumber<int>(" +12\n"), 12);
    // The last text is 2^32, which must be refused and not wrap round to 0.
    for (const char* text : {"", "1,5", "+-1", "12x", "4294967296"})
        EXPECT_EQ(parseNumber<int>(text), std::nullopt) << text;
}

TEST(Uuid, IsFreshAndRoundTripsThroughItsText) {
    const VqUUID id;
    EXPECT_NE(id, VqUUID());
    EXPECT_EQ(VqUUID::fromLegacyString(id.toLegacyString()), id);
    EXPECT_EQ(VqUUID::fromLegacyString(L"0123ABCD-4567-89ab-cdef-0123456789AB").toLegacyString(),
              L"{0123abcd-4567-89ab-cdef-0123456789ab}");
    for (const wchar_t* text :
         {L"", L"{}", L"{0123abcd-4567-89ab-cdef-0123456789ag}", L"0123abcd04567-89ab-cdef-0123456789ab"})
        EXPECT_TRUE(VqUUID::fromLegacyString(text).isNil());
}

} // namespace
