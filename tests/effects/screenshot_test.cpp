/*
 * Draws a small known pattern at an offset in an 8 x 8 window, captures it and compares the BMP,
 * the JPEG and the raw pixels with it. The fixture paints the pattern before each test, so a test
 * only has to call capture() and read the results. The last test feeds the JPEG encoder directly,
 * without OpenGL.
 */
#include <support/offscreen_context.h>
#include <support/picture.h>
#include <vistrane/effects/jpeg_encoder.h>
#include <vistrane/effects/screenshot.h>
#include <vistrane/render/gl.h>

#include <gmock/gmock.h>

#include <climits>
#include <random>

namespace {

using namespace Calvenor::Vistrane::Engine;
using Bytes = std::vector<unsigned char>;

struct OpenScreenshot : Screenshot {
    using Screenshot::getImageData32Bit;
};

class Screenshots : public testing::Test {
protected:
    /// The 5 x 3 pixels from (2, 1) on. The hue is the same throughout, since a JPEG thins out colour.
    static support::Rgba pattern(int x, int y) {
        // The same amount is added to each channel, and the largest value, 90 + 40 + 120 = 250,
        // still fits a byte.
        const auto shade = [&](int base) { return static_cast<std::uint8_t>(base + 10 * x + 60 * y); };
        return {shade(90), shade(40), shade(5), 200};
    }

    void SetUp() override {
        std::vector<support::Rgba> pixels;
        for (int i = 0; i < 15; ++i)
            pixels.push_back(pattern(i % 5, i / 5));
        glClear(GL_COLOR_BUFFER_BIT);
        glWindowPos2i(2, 1);
        glDrawPixels(5, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    support::OffscreenContext gl{8, 8};
    OpenScreenshot shot;
};

TEST_F(Screenshots, TheBmpIsRightByteForByte) {
    // With this alignment a row of 5 four-byte pixels would be padded from 20 to 24 bytes, so
    // capture() must not depend on the host's setting.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glEnable(0xFFFF); // Someone else's error.
    ASSERT_TRUE(shot.capture(5, 3, 2, 1));

    Bytes expected{'B', 'M'};
    // These 13 words and the two letters make up the 54 header bytes. The file size of 102 adds
    // three rows of 16 bytes, each 15 of colour and one of padding.
    for (const unsigned word : {102, 0, 54, 40, 5, 3, 24 << 16 | 1, 0, 0, 3780, 3780, 0, 0})
        for (int shift = 0; shift < 32; shift += 8)
            expected.push_back(static_cast<unsigned char>(word >> shift));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            expected.insert(expected.end(), {pattern(x, y)[2], pattern(x, y)[1], pattern(x, y)[0]});
        expected.push_back(0);
    }
    EXPECT_EQ(Bytes(shot.getBMPData(), shot.getBMPData() + shot.getBMPSize()), expected);
}

TEST_F(Screenshots, TheJpegAndTheRawPixelsAreUpright) {
    ASSERT_TRUE(shot.capture(5, 3, 2, 1));
    const auto decoded = support::decodeJpeg({shot.getJPEGData(), static_cast<std::size_t>(shot.getJPEGSize())});
    ASSERT_EQ(decoded.width, 5);
    ASSERT_EQ(decoded.height, 3);
    for (int i = 0; i < 15; ++i) {
        // Raw pixels start with the top row, in the order blue, green, red, alpha, so i = 0
        // belongs to pattern(0, 2).
        const support::Rgba expected = pattern(i % 5, 2 - i / 5);
        const unsigned char* raw = shot.getImageData32Bit() + 4 * i;
        EXPECT_EQ((support::Rgba{raw[2], raw[1], raw[0], raw[3]}), expected);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(decoded.at(i % 5, 2 - i / 5)[channel], expected[channel], 3);
    }
}

// Sizes are checked before anything is discarded. 65536 x 65536 would wrap to 0 in 32 bits. The 58
// bytes are the header and one pixel padded to 4.
TEST_F(Screenshots, ImpossibleSizesKeepThePreviousCapture) {
    ASSERT_TRUE(shot.capture(1, 1, 2, 1));
    for (const auto& [width, height] : {std::pair(0, 100), {5, -1}, {65536, 65536}, {INT_MAX, INT_MAX}})
        EXPECT_FALSE(shot.capture(width, height, 0, 0));
    EXPECT_EQ(shot.getBMPSize(), 58);
    EXPECT_GT(shot.getJPEGSize(), 0);
}

TEST_F(Screenshots, ASideTooLongForJpegFailsWithoutEndingTheProcess) {
    EXPECT_FALSE(shot.capture(65501, 1, 0, 0));
    EXPECT_EQ(shot.getJPEGData(), nullptr);
    // The BMP is there although the JPEG failed. Its row of 196503 bytes has one byte of padding,
    // so this is the last pixel's red.
    EXPECT_EQ(shot.getBMPData()[shot.getBMPSize() - 2], 0);
}

TEST_F(Screenshots, AFailedReadLeavesNoCapture) {
    ASSERT_TRUE(shot.capture(5, 3, 2, 1));
    GLuint withoutAttachments = 0;
    glGenFramebuffers(1, &withoutAttachments);
    // Reading from an incomplete framebuffer fails. Unlike an impossible size, this clears the
    // earlier capture.
    glBindFramebuffer(GL_FRAMEBUFFER, withoutAttachments);
    EXPECT_FALSE(shot.capture(5, 3, 2, 1));
    EXPECT_EQ(shot.getJPEGSize() + shot.getBMPSize(), 0);

    makeGLContextCurrent({});
    EXPECT_FALSE(shot.capture(5, 3, 2, 1));
}

TEST(JpegEncoder, KeepsNoiseThatFillsManyOutputChunks) {
    constexpr int side = 255;
    std::mt19937 random;
    Bytes rows(paddedRgbStride(side) * side);
    // The three channels are equal, so thinned out colour costs nothing and a tolerance of 2
    // suffices. The generator keeps its default seed, which makes the noise the same in each run.
    for (int i = 0; i < side * side; ++i)
        std::fill_n(&rows[i / side * paddedRgbStride(side) + i % side * 3], 3, static_cast<unsigned char>(random()));
    const auto decoded = support::decodeJpeg(encodeJpeg(rows.data(), side, side, paddedRgbStride(side)));
    ASSERT_EQ(decoded.height, side);
    for (int i = 0; i < side * side; ++i)
        ASSERT_NEAR(decoded.pixels[i][1], rows[i / side * paddedRgbStride(side) + i % side * 3], 2);
}

} // namespace
