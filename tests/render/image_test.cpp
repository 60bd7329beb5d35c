/*
 * Checks the half-float type against its bit formula and the image class against small
 * hand-computed pixel arrays. The helpers form a round trip: imageOf loads typed values into an
 * image, converted changes the format of a copy, and valuesOf reads one level of one slice back as
 * typed values. Later tests compare mip levels with separately computed means, and check that
 * refused operations leave an image as it was.
 */
#include <support/random.h>
#include <vistrane/render/half.h>
#include <vistrane/render/image.h>

#include <gmock/gmock.h>

#include <climits>
#include <cstring>

namespace {

using namespace Calvenor::Vistrane::Engine;
using namespace ImageFormat;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// Derives the width from the amount of data: eight R16 values in two rows are 16 bytes, at 2 bytes
// per pixel and 2 rows, so the width is 4. The vector dies on return, so the false passed last has
// to make the image keep its own copy.
template <class T>
alImage imageOf(int format, std::vector<T> values, int height = 1) {
    alImage image;
    const int width = static_cast<int>(values.size() * sizeof(T)) / bytesPerPixel(format) / height;
    EXPECT_TRUE(image.loadFromMemory(values.data(), format, width, height, 1, 1, false));
    return image;
}

// Asks for the size of one level and copies that many bytes, so T must match the channel type for
// the values to make sense.
template <class T = std::uint8_t>
std::vector<T> valuesOf(const alImage& image, int level = 0, int slice = 0) {
    std::vector<T> values(image.getMipMappedSize(level, 1) / sizeof(T));
    std::memcpy(values.data(), image.getPixels(level, slice), values.size() * sizeof(T));
    return values;
}

// Takes the image by value, so the caller's image keeps its format and can be converted again.
template <class T>
std::vector<T> converted(alImage image, int format) {
    EXPECT_TRUE(image.convert(format));
    return valuesOf<T>(image);
}

TEST(Half, EveryValueDecodesByItsFormulaAndEncodesBack) {
    for (unsigned bits = 0; bits < 65536; ++bits) {
        const int exponent = bits >> 10 & 31, mantissa = bits & 1023;
        // Exponent 0 marks subnormals, which have no implicit leading 1; exponent 31 marks
        // infinity, or NaN when the mantissa is not zero. For example 0x3C00 has exponent 15 and
        // mantissa 0, giving 1024 * 2^-10 = 1.
        const double magnitude = exponent == 0    ? std::ldexp(mantissa, -24)
                                 : exponent != 31 ? std::ldexp(1024 + mantissa, exponent - 25)
                                 : mantissa       ? NAN
                                                  : INFINITY;
        const float decoded = std::bit_cast<half>(static_cast<std::uint16_t>(bits));
        // NaN compares unequal to everything, itself included, so it needs its own branch. The
        // sign is checked separately, which also tells -0 from +0.
        ASSERT_TRUE(std::isnan(magnitude) ? std::isnan(decoded) : std::abs(decoded) == magnitude) << bits;
        ASSERT_EQ(std::signbit(decoded), bits >= 0x8000);
        ASSERT_EQ(half(decoded).bits, bits);
    }
}

TEST(Half, RoundsTiesUpAndSaturates) {
    // Half values next to 1 are 2^-10 apart, so 1 + 2^-11 is a tie and goes up to 0x3C01, while
    // the slightly smaller second value stays at 0x3C00. The largest finite half is 65504 and the
    // next step would be 65536, so 65520 is the tie that becomes infinity. A tiny negative value
    // keeps its sign as -0, and a NaN must not turn into infinity.
    const std::pair<float, int> cases[] = {{1 + 0x1p-11f, 0x3C01}, {1 + 0x1.fp-12f, 0x3C00},
                                           {2 - 0x1p-11f, 0x4000}, {0x1p-25f, 1},
                                           {65519, 0x7BFF},        {65520, 0x7C00},
                                           {-1e30f, 0xFC00},       {1e-20f, 0},
                                           {-1e-45f, 0x8000},      {std::bit_cast<float>(0x7F800001), 0x7C01}};
    for (const auto& [value, bits] : cases)
        EXPECT_EQ(half(value).bits, bits) << value;
}

TEST(Image, SizesCountLevelsFacesAndSlices) {
    alImage image;
    image.create(RGBA8, 4, 1, 1, 10, 2);
    // Ten levels are requested, but a width of 4 gives just three: 4, 2 and 1 pixels of 4 bytes,
    // or 16 + 8 + 4 = 28.
    EXPECT_EQ(image.getMipMappedSize(0, 10), 28u);
    // Slices follow one another with all their levels, so level 1 of slice 1 lies one whole slice
    // (28) plus one top level (16) in.
    EXPECT_EQ(image.getPixels(1, 1) - image.getPixels(), 28 + 16);
    for (const auto& [level, slice] : {std::pair(3, 0), {-1, 0}, {0, 2}, {0, -1}})
        EXPECT_EQ(image.getPixels(level, slice), nullptr);
    // A depth of 0 makes a cube map: 8 * 8 pixels * 4 bytes * 6 faces = 1536.
    image.create(RGBA8, 8, 8, 0, 1, 1);
    EXPECT_EQ(image.getMipMappedSize(0, 1), 1536u);
    // Halving rounds down but not below 1, so the levels are 5x3, 2x1 and 1x1.
    image.create(R8, 5, 3, 1, 1, 1);
    EXPECT_EQ(image.getMipMapCountFromDimensions(), 3);
    for (const auto& [format, bytes] : {std::pair(11, 3),
                                        {16, 8},
                                        {19, 6},
                                        {27, 6},
                                        {32, 16},
                                        {33, 2},
                                        {39, 12},
                                        {43, 4},
                                        {45, 2},
                                        {47, 2},
                                        {50, 4},
                                        {51, 0},
                                        {-1, 0}})
        EXPECT_EQ(image.getSliceSize(0, format), 15u * bytes) << format;
}

TEST(Image, RefusalsLeaveItUntouched) {
    alImage image = imageOf(R8, Bytes{1, 2, 3, 4}, 2);
    // The sizes are chosen to overflow: 2^30 * 2^30 * 16 is 2^64, which wraps to 0 in 64 bits and
    // would look like a tiny allocation.
    EXPECT_FALSE(image.create(51, 1, 1, 1, 1, 1) || image.create(R8, -1, 1, 1, 1, 1) ||
                 image.create(RGBA32F, INT_MAX, INT_MAX, INT_MAX, 1, INT_MAX) ||
                 image.create(R8, 1 << 30, 1 << 30, 16, 1, 1) || image.loadFromMemory(nullptr, R8, 1, 1, 1, 1, false));
    EXPECT_FALSE(image.convert(43) || image.convert(9) || image.convert(-1) || image.convert(51));
    EXPECT_FALSE(image.createMipMaps(0) || image.resize(0, 2) || image.resize(2, -1) || image.swap(0, 1));
    EXPECT_TRUE(image.convert(Own));
    EXPECT_EQ(image.getFormat(), R8);
    EXPECT_THAT(valuesOf(image), ElementsAre(1, 2, 3, 4));

    EXPECT_FALSE(imageOf(R8, Bytes{1}).resize(2, 2) || imageOf(R8, Bytes{1, 2, 3}).createMipMaps(2));
    // Relabelled as RGBA8, the 2x2 image would need 16 bytes but holds 4, so operations that touch
    // pixels must refuse. The second round repeats them on a freed image.
    image.setFormat(RGBA8);
    for (int round = 0; round < 2; ++round, image.free())
        EXPECT_FALSE(image.convert(R8) || image.swap(0, 1) || image.resize(3, 3) || image.createMipMaps(2));
}

TEST(Image, CopiesAreIndependentAndSafe) {
    alImage image = imageOf(RG8, Bytes{1, 2});
    image.setName(L"name");
    image.setExtraData(new unsigned char[2]{7, 8}, 2);
    const alImage& same = image;
    // Self-assignment must not release the pixels, name or extra data before copying them.
    image = same;
    const alImage copy = image;
    image.swap(0, 1);
    EXPECT_THAT(valuesOf(image), ElementsAre(2, 1));
    image.free();
    EXPECT_EQ(alImage(image).getPixels(), nullptr);
    EXPECT_THAT(valuesOf(copy), ElementsAre(1, 2));
    EXPECT_EQ(static_cast<unsigned char*>(copy.getExtraData())[1], 8);
    EXPECT_EQ(copy.getName(), L"name");

    auto* adopted = new unsigned char[1]{5};
    // The final true hands the buffer over: the image uses this very pointer, so the test does not
    // delete it.
    ASSERT_TRUE(image.loadFromMemory(adopted, R8, 1, 1, 1, 1, true));
    EXPECT_EQ(image.getPixels(), adopted);
}

TEST(Image, ConvertsBetweenPlainFormats) {
    EXPECT_THAT(converted<std::uint8_t>(imageOf(RGB8, Bytes{1, 128, 254}), RGBA8), ElementsAre(1, 128, 254, 255));
    EXPECT_THAT(converted<std::uint8_t>(imageOf(RGBA8, Bytes{200, 100, 50, 0}), R8), ElementsAre(125));
    // Channels the source lacks are filled in: blue becomes 0 and alpha becomes 255.
    EXPECT_THAT(converted<std::uint8_t>(imageOf(RG8, Bytes{9, 8}), RGBA8), ElementsAre(9, 8, 0, 255));
    // Widening multiplies by 257, so 255 would map to 65535; here 2 becomes 514. A single channel
    // is repeated into all three.
    EXPECT_THAT(converted<std::uint16_t>(imageOf(R8, Bytes{2}), RGB16), ElementsAre(514, 514, 514));
    const alImage floats = imageOf<float>(RGBA32F, {-1, 0.5f, 2, NAN});
    // Values are clamped to 0..1 and rounded: 0.5 * 255 = 127.5 gives 128. NaN becomes 0.
    EXPECT_THAT(converted<std::uint8_t>(floats, RGBA8), ElementsAre(0, 128, 255, 0));
    EXPECT_THAT(converted<std::uint16_t>(floats, RGB16F), ElementsAre(0xBC00, 0x3800, 0x4000));
    EXPECT_THAT(converted<float>(imageOf<std::uint16_t>(RG16F, {0x3800, 0xC000}), RG32F), ElementsAre(0.5f, -2));
}

TEST(Image, PacksSharedExponentsAndTenBitChannels) {
    const alImage floats = imageOf<float>(RGB32F, {3, 1, 0.5f, 0, 0, 0, 1e6f, 1280, -1});
    // The channels share one exponent, biased by 15, with 9-bit mantissas. Exponent 17 makes one
    // step 2^(17 - 15 - 9) = 1/128, so 3, 1 and 0.5 become 384, 128 and 64. In the last pixel 1e6
    // saturates at 511 with exponent 31, where a step is 128, so 1280 becomes 10 and -1 becomes 0.
    EXPECT_THAT(converted<std::uint32_t>(floats, RGB9E5),
                ElementsAre(384 | 128 << 9 | 64 << 18 | 17u << 27, 0, 511 | 10 << 9 | 31u << 27));
    EXPECT_EQ(converted<std::uint32_t>(floats, RGB10A2)[0], 1023u << 22 | 1023 << 12 | 512 << 2 | 3);

    const alImage packed = imageOf(RGBE8, converted<std::uint8_t>(floats, RGBE8));
    // The exponent byte is biased by 128 and the mantissas have 8 bits, so 130 makes one step 1/64
    // and 3 becomes 192. In the last pixel 1e6 needs steps of 4096: it truncates to 244 steps, and
    // 1280 falls below one step and is lost.
    EXPECT_EQ(valuesOf<std::uint32_t>(packed)[0], 192 | 64 << 8 | 32 << 16 | 130u << 24);
    EXPECT_THAT(converted<float>(packed, RGBA32F), ElementsAre(3, 1, 0.5f, 1, 0, 0, 0, 1, 244 * 4096, 0, 0, 1));
    EXPECT_FALSE(alImage(packed).convert(RGB8) || alImage(packed).swap(0, 1));
}

// Fills two slices of a two-channel image with random values and recomputes each mip level from
// the one before it. T must be the channel type of the format, and the largest side must be 8 so
// that four levels result.
template <class T>
void expectPlainMeans(int format, int width, int height, int depth, int largest) {
    support::Random random;
    alImage image;
    auto* values = reinterpret_cast<T*>(image.create(format, width, height, depth, 1, 2));
    std::generate_n(values, 2 * 2 * width * height * depth, [&] { return static_cast<T>(random.integer(0, largest)); });
    const auto finest = valuesOf<T>(image, 0, 1);
    ASSERT_TRUE(image.createMipMaps(100));
    ASSERT_EQ(image.getMipMapCount(), 4);
    EXPECT_EQ(valuesOf<T>(image, 0, 1), finest);

    for (int level = 1; level < 4; ++level) {
        // The expected means start from the stored finer level, truncation included, because
        // averaging level 0 directly could give other results. Slice 1 is read so that a wrong
        // slice offset shows up.
        const auto fine = valuesOf<T>(image, level - 1, 1), coarse = valuesOf<T>(image, level, 1);
        const int w = image.getWidth(level - 1), h = image.getHeight(level - 1);
        std::vector<double> means(coarse.size());
        for (int i = 0; i < std::ssize(fine); ++i) {
            const int x = i / 2 % w, y = i / 2 / w % h, z = i / 2 / w / h;
            // Halves x, y and z to find the coarse pixel and keeps the channel, i % 2. The weight
            // is one over the number of fine pixels per coarse pixel: 1/4 from 8x2 to 4x1, then
            // 1/2 from 4x1 to 2x1.
            means[((z / 2 * image.getHeight(level) + y / 2) * image.getWidth(level) + x / 2) * 2 + i % 2] +=
                fine[i] * static_cast<double>(coarse.size()) / static_cast<double>(fine.size());
        }
        // Building the vector from doubles converts each mean to T, which truncates for the
        // integer formats.
        EXPECT_EQ(coarse, std::vector<T>(means.begin(), means.end())) << format << " level " << level;
    }
}

TEST(Image, MipLevelsAreTruncatedMeans) {
    expectPlainMeans<std::uint8_t>(RG8, 8, 2, 1, 255);
    expectPlainMeans<std::uint16_t>(RG16, 2, 8, 4, 65535);
    expectPlainMeans<float>(RG32F, 4, 4, 8, 100);
}

TEST(Image, ResizeTakesTheNearestPixelAndDropsTheMipLevels) {
    alImage image = imageOf<std::uint16_t>(R16, {1, 2, 3, 4, 500, 600, 700, 800}, 2);
    ASSERT_TRUE(image.createMipMaps(3) && image.resize(2, 3));
    // Source columns are x * 4 / 2, so 0 and 2; source rows are y * 2 / 3, so 0, 0 and 1.
    EXPECT_THAT(valuesOf<std::uint16_t>(image), ElementsAre(1, 3, 1, 3, 500, 700));
    EXPECT_EQ(image.getMipMapCount(), 1);
}

TEST(Image, SwapsWholeChannelsInEveryLevel) {
    alImage image = imageOf<float>(RGB32F, {1, 2, 3, 5, 6, 7});
    ASSERT_TRUE(image.createMipMaps(2) && image.swap(2, 0));
    EXPECT_THAT(valuesOf<float>(image), ElementsAre(3, 2, 1, 7, 6, 5));
    // The mean of the two swapped pixels (3, 2, 1) and (7, 6, 5), so the swap reached level 1 as
    // well.
    EXPECT_THAT(valuesOf<float>(image, 1), ElementsAre(5, 4, 3));
}

} // namespace
