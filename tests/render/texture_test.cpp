/*
 * Uploads images through alHardwareTextureOGL and reads them back to compare bytes. The images
 * hold the byte sequence 1, 2, 3 and so on, so a shifted row or a lost level shows up as a wrong
 * value. Tests load one subject repeatedly, and a load must replace the texture before it.
 */
#include <tests/render/device_fixture.h>

#include <numeric>
#include <span>

namespace render_test {
namespace {

class Texture : public DeviceTest {
protected:
    // Numbers the bytes of all levels in one run, so up to 255 bytes the last value equals the
    // total size. A depth of 0 asks for a cube map.
    static alImage counting(int format, int width, int height, int depth = 1, int levels = 1) {
        alImage image;
        unsigned char* pixels = image.create(format, width, height, depth, levels, 1);
        std::iota(pixels, pixels + image.getMipMappedSize(0, levels), 1);
        return image;
    }

    static std::vector<unsigned char> bytesOf(const alImage& image) {
        return {image.getPixels(), image.getPixels() + image.getMipMappedSize(0, 1)};
    }

    bool load(const alImage& image) { return subject.loadTextureFromMemory(image, {}); }

    alHardwareTextureOGL subject{L"", &renderer};
};

TEST_F(Texture, OddWidthsSurviveTheRoundTripWhateverThePixelStoreState) {
    // Both settings would spoil a transfer that relied on them: with a pack alignment of 8, a
    // 12-byte row of three RGBA8 pixels is read back padded to 16. They must also be unchanged
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 100);
    using namespace ImageFormat;
    for (const auto& [uploaded, read] : {std::pair(RGB8, RGBA8), {RGBA8, RGBA8}, {RGB16, RGBA16}}) {
        for (const int width : {1, 3, 5}) {
            alImage source = counting(uploaded, width, 3), result;
            result.setFormat(read);
            // The source is converted last, after its original bytes have been uploaded.
            ASSERT_TRUE(load(source) && subject.getImageData(result) && source.convert(read));
            EXPECT_EQ(bytesOf(result), bytesOf(source)) << uploaded << " at width " << width;
        }
    }
    EXPECT_EQ(glInteger(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(glInteger(GL_UNPACK_ROW_LENGTH), 100);
}

TEST_F(Texture, TheImagesShapeChoosesTheKindAndEveryLevelArrives) {
    const struct {
        int height, depth, target, flags, lastFace;
    } cases[] = {{1, 1, GL_TEXTURE_1D, 0, GL_TEXTURE_1D},
                 {2, 1, GL_TEXTURE_2D, 0, GL_TEXTURE_2D},
                 {2, 2, GL_TEXTURE_3D, TextureFlag::Volume, GL_TEXTURE_3D},
                 {2, 0, GL_TEXTURE_CUBE_MAP, TextureFlag::CubeMap, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
    for (const auto& [height, depth, glTarget, flags, lastFace] : cases) {
        // Nine levels are asked for, but a 2 x 2 image ends at level 1: 16 + 4 = 20 bytes, so the
        // last byte to arrive must be 20.
        const alImage image = counting(ImageFormat::RGBA8, 2, height, depth, 9);
        ASSERT_TRUE(load(image));
        EXPECT_EQ(subject.getTextureDimensionsGL(), glTarget);
        EXPECT_EQ(subject.getTextureFlags(), flags);
        EXPECT_EQ(subject.getTextureDepth(), std::max(depth, 1));

        Rgba last{};
        subject.bindTexture();
        glGetTexImage(lastFace, 1, GL_RGBA, GL_UNSIGNED_BYTE, last.data());
        subject.unbindTexture();
        EXPECT_EQ(last[3], image.getMipMappedSize());
        alImage result = image;
        EXPECT_EQ(subject.getImageData(result), glTarget == GL_TEXTURE_2D);
    }
}

TEST_F(Texture, RefusesWhatItCannotUploadAndReleasesWhatItReplaces) {
    alImage freed = counting(ImageFormat::RGBA8, 2, 2), widened = freed, packed = counting(ImageFormat::RGBE8, 2, 2);
    freed.free();
    // Changes the format but not the buffer: 16 bytes are there and RGBA32F would need 64.
    widened.setFormat(ImageFormat::RGBA32F);
    for (alImage* image : {&freed, &widened, &packed})
        EXPECT_EQ(renderer.createTexture(image, {}, true), nullptr);
    EXPECT_EQ(renderer.textureSize(), 0);

    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(load(counting(ImageFormat::RGBA16F, 2, 2)));
    int alive = 0;
    for (GLuint name = 1; name < 100; ++name)
        alive += glIsTexture(name);
    EXPECT_EQ(alive, 2); // With the normal texture.
}

TEST_F(Texture, ReadBackMakesTheBufferFit) {
    const alImage source = counting(ImageFormat::RGBA8, 3, 2);
    ASSERT_TRUE(load(source));
    alImage image = source;
    image.free();
    ASSERT_TRUE(subject.getImageData(image));
    EXPECT_EQ(bytesOf(image), bytesOf(source));

    // The buffer holds 24 bytes and RGBA16 needs 48, so the read has to enlarge it.
    image.setFormat(ImageFormat::RGBA16);
    ASSERT_TRUE(subject.getImageData(image) && image.convert(ImageFormat::RGBA8));
    EXPECT_EQ(bytesOf(image), bytesOf(source));

    image.setFormat(ImageFormat::RGB8);
    EXPECT_FALSE(subject.getImageData(image));
}

TEST_F(Texture, UpdatesFromAnImageOfTheSameShapeOnly) {
    alImage next = counting(ImageFormat::RGBA8, 3, 2), result = next;
    EXPECT_FALSE(subject.updateTexture(next));
    ASSERT_TRUE(load(next));
    // Swaps two channels, so the bytes read back below can only come from the update.
    next.swap(0, 3);
    EXPECT_TRUE(subject.updateTexture(next));
    // The 2 x 3 image has as many bytes as the 3 x 2 one, so comparing byte counts alone would let
    // it through.
    for (const alImage& other :
         {counting(ImageFormat::RGB8, 3, 2), counting(ImageFormat::RGBA8, 2, 3), counting(ImageFormat::RGBA8, 3, 2, 0)})
        EXPECT_FALSE(subject.updateTexture(other));
    ASSERT_TRUE(subject.getImageData(result));
    EXPECT_EQ(bytesOf(result), bytesOf(next));

    // Even at the same size, a texture created empty takes no update from this image.
    ASSERT_TRUE(subject.createEmptyTexture(3, 2, {}));
    EXPECT_FALSE(subject.updateTexture(next));
}

} // namespace
} // namespace render_test
