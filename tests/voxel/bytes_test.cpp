/*
 * Checks the checksum, zlib compression and Base64 helpers against known results, and compression
 * against its own inverse. Small functions at the top hide the buffers: `deflated` sizes, fills
 * and trims its own, while `inflated` has to be told the length of the text. Errors pass through
 * both as exceptions, which the tests of damaged input and failing memory rely on.
 */
#include <support/failing_allocation.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/bytes/compression.h>

#include <gtest/gtest.h>

#include <functional>

#include <new>
#include <string_view>
#include <vector>

namespace Calvenor::Vistrane::Engine {
namespace {

using namespace std::string_view_literals;

std::uint32_t checksumOf(std::string_view bytes) {
    VqChecksum checksum;
    checksum.writeBytes(bytes.data(), bytes.size());
    return checksum.value();
}

std::string deflated(std::string_view text, bool& shrank) {
    std::uint64_t size = 0;
    // Without a destination the call only sets `size` to the room needed; the second call sets it
    // to the bytes used, where the result is cut.
    EXPECT_TRUE(compressBuffer(text.data(), text.size(), nullptr, &size));
    std::string bytes(size, '\0');
    shrank = compressBuffer(text.data(), text.size(), bytes.data(), &size);
    return bytes.substr(0, size);
}

std::string inflated(std::string_view bytes, std::size_t size) {
    std::string text(size, '\0');
    decompressBuffer(bytes.data(), bytes.size(), text.data(), size);
    return text;
}

TEST(Checksum, IsTheMpeg2Crc) {
    EXPECT_EQ(checksumOf("123456789"), 0x0376E6E7u);
    EXPECT_EQ(checksumOf("abc"), 0x9B73448Cu);
    // No input leaves the start value, all ones, as this CRC has no final inversion.
    EXPECT_EQ(checksumOf(""), 0xFFFFFFFFu);
}

TEST(Checksum, TakesValuesAsLittleEndianBytesAndTextAsUtf16) {
    VqChecksum checksum;
    checksum.writeBool(true);
    checksum.writeDouble(1.0);
    checksum.writeWString(L"");
    checksum.writeWString(L"a\U0001F600");
    // The bool takes four bytes, and each text starts with a 32-bit count of UTF-16 units: the
    // emoji is the pair D83D DE00, so the second text counts 3. The `sv` suffix keeps the zeros,
    // at which a plain pointer would end.
    EXPECT_EQ(checksum.value(), checksumOf("\1\0\0\0"
                                           "\0\0\0\0\0\0\xF0\x3F"
                                           "\0\0\0\0"
                                           "\3\0\0\0a\0\x3D\xD8\x00\xDE"sv));
}

TEST(Compression, RoundTripsWhetherOrNotTheDataShrinks) {
    for (const std::string& text : {std::string(), std::string("abc"), std::string(5000, 'x')}) {
        bool shrank = false;
        EXPECT_EQ(inflated(deflated(text, shrank), text.size()), text);
        // False is no error: the short texts do not shrink, yet must still come back whole.
        EXPECT_EQ(shrank, text.size() == 5000);
    }
}

TEST(Compression, InflatesOnlyToTheExactLength) {
    bool shrank = false;
    const std::string bytes = deflated(std::string(100, 'x'), shrank);
    EXPECT_THROW(inflated(bytes, 99), CompressionError);
    EXPECT_THROW(inflated(bytes, 101), CompressionError);
    testing::internal::CaptureStderr();
    EXPECT_THROW(inflated("no zlib stream", 100), CompressionError);
    // -3 is zlib's Z_DATA_ERROR.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZLIB error: -3\n");
}

// zlib takes its memory where the rest of the library does. When that runs out, either call throws `std::bad_alloc`
// like everything else that runs out of memory, and not the error of a stream that is damaged.
TEST(Compression, MemoryThatRunsOutIsNoDamagedStream) {
    const std::string text(5000, 'x');
    bool shrank = false;
    const std::string bytes = deflated(text, shrank);
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"deflate", [&] { return deflated(text, shrank) == bytes; }},
        {"inflate", [&] { return inflated(bytes, text.size()) == text; }}};
    for (const auto& [name, call] : calls) {
        long failing = 0;
        // Fails allocation 0, then 1, and so on, until a run ends without reaching the failing
        // one. If a call makes three, run 3 ends the loop and `failing` is left at 4, so a count
        // above 1 proves that a failure was met.
        for (bool failed = true; failed; ++failing) {
            SCOPED_TRACE(testing::Message() << name << ", allocation " << failing);
            const support::FailingAllocation fault(failing);
            try {
                EXPECT_TRUE(call());
            } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): what is expected
            } catch (const CompressionError& error) {
                ADD_FAILURE() << error.what();
            }
            failed = fault.hasFailed();
        }
        EXPECT_GT(failing, 1);
    }
}

TEST(Base64, MatchesTheStandardsExamples) {
    // The last case yields the sextets 62, 63, 62, 63, and so both characters that are neither
    // letter nor digit.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(encodeBase64(bytes.data(), bytes.size()), text);
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
