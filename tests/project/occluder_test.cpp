/*
 * Exercises occluder textures and the triangles that use them: packing tiles into one atlas,
 * scaling down, writing to PNG and spreading triangles into arrays with an entry per corner.
 * Textures are filled with counting bytes, so a texel's value reveals which tile and position it
 * came from. The atlas and data tests build their input with occluderOf and compare the outcome
 * with numbers worked out by hand. The atlas is read back through libpng itself, apart from the
 * code under test.
 */
#include <support/matchers.h>
#include <support/scratch_folder.h>
#include <vistrane/platform/files/file_system.h>
#include <vistrane/project/occluder.h>

#include <gmock/gmock.h>
#include <png.h>

#include <iterator>
#include <numeric>

using namespace Calvenor::Vistrane::Engine;
using namespace support;
using namespace testing;

namespace {

/// Texels that count up from `first`.
OccluderTexture counting(int width, int height, std::uint8_t first = 0) {
    OccluderTexture texture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height)};
    std::iota(texture.m_texels.begin(), texture.m_texels.end(), first);
    return texture;
}

const OccluderTriangle triangle{{{{0, 0, 0}, {1, 0, 0}, {0, 2, 3}}}, {{{0.5f, 0.5f}, {0, 0}, {1, 1}}}, {7, 0.25f}};

VoxelOccluder occluderOf(const std::vector<OccluderTexture>& textures, int textureIndex = 0) {
    VoxelOccluder occluder;
    for (const OccluderTexture& texture : textures)
        occluder.addTexture(texture);
    occluder.addTriangle(triangle, textureIndex);
    return occluder;
}

OccluderTexture readGreyPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.format, PNG_FORMAT_GRAY);
    OccluderTexture texture{int(image.width), int(image.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, texture.m_texels.data(), 0, nullptr));
    return texture;
}

// The iterator holds a descriptor of its own while it counts. Both calls include it, so a
// difference between two counts is a real change.
auto openFileCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

TEST(OccluderAtlas, HoldsEveryTileWhereItsCoordinatesPointAndReadsBackFromPng) {
    constexpr int side = 100; // 40 to a row, which leaves the atlas short of 4096.
    std::vector<OccluderTexture> tiles;
    for (std::uint8_t tile = 0; tile < 42; ++tile)
        tiles.push_back(counting(side, side, tile));
    // Tile 41 sits in the second row and second column, so the middle of its texture moves to x =
    // 1.5 / 40 and y = 1.5 / 2 = 0.75.
    VoxelOccluder occluder = occluderOf(tiles, 41);
    EXPECT_EQ(occluder.getAmountOfMemory(), 42 * side * side);

    ASSERT_TRUE(occluder.buildTextureAtlas());
    EXPECT_TRUE(occluder.isTextureAtlas());
    EXPECT_THAT(occluder.getTextureIndexList(), IsEmpty());
    ASSERT_EQ(occluder.getAmountOfTextures(), 1);
    const VqVector2f middle = occluder.getTriangleList()[0].m_texCoords[0];
    EXPECT_FLOAT_EQ(middle.x, 1.5f / 40);
    EXPECT_FLOAT_EQ(middle.y, 0.75f);

    const ScratchFolder folder;
    ASSERT_TRUE(occluder.getTextureList()[0].writeToPngFile(VqFileSystem::fromNative(folder / "atlas.png")));
    const OccluderTexture atlas = readGreyPng(folder / "atlas.png");
    ASSERT_EQ(std::pair(atlas.m_width, atlas.m_height), std::pair(4000, 200));
    int wrong = 0;
    for (int y = 0; y < atlas.m_height; ++y) {
        for (int x = 0; x < atlas.m_width; ++x) {
            // For x = 105, y = 102 the tile is 1 * 40 + 1 = 41 and the expected byte 41 + 2 * 100
            // + 5 = 246. Cells past tile 41 must be zero.
            const int tile = y / side * 40 + x / side;
            wrong += atlas.m_texels[y * 4000 + x] != std::uint8_t(tile < 42 ? tile + y % side * side + x % side : 0);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(OccluderAtlas, RefusesWhatItCannotPackAndChangesNothing) {
    const OccluderTexture tile = counting(4, 4);
    const auto blank = [](int side) {
        return OccluderTexture{side, side, std::vector<std::uint8_t>(std::size_t(side) * side)};
    };
    // Pushing straight into the list bypasses addTriangle, leaving two triangles with one texture
    // index.
    VoxelOccluder unindexed = occluderOf({tile});
    unindexed.getTriangleList().push_back(triangle);
    // The limit is 4096 a side. Two tiles of 2049 each need a row of their own, 4098 texels high
    // in all, and the short texture has 3 texels where 16 are due.
    const std::pair<const char*, VoxelOccluder> cases[] = {
        {"no texture", occluderOf({})},
        {"side 0", occluderOf({blank(0)})},
        {"side above the limit", occluderOf({blank(4097)})},
        {"too many rows", occluderOf({blank(2049), blank(2049)})},
        {"unequal", occluderOf({tile, counting(8, 8)})},
        {"not square", occluderOf({counting(4, 2)})},
        {"short", occluderOf({tile, {4, 4, {1, 2, 3}}})},
        {"index too high", occluderOf({tile}, 1)},
        {"negative index", occluderOf({tile}, -1)},
        {"no index", unindexed},
    };
    for (const auto& [name, before] : cases) {
        VoxelOccluder occluder = before;
        EXPECT_FALSE(occluder.buildTextureAtlas()) << name;
        EXPECT_TRUE(occluder == before) << name;
    }
}

TEST(OccluderTexture, ScalesDownOnlyToSmallerPowersOfTwo) {
    OccluderTexture texture = counting(4, 6);
    for (const auto& [width, height] : {std::pair(3, 4), {4, 3}, {0, 2}, {8, 2}, {2, 8}})
        EXPECT_FALSE(texture.scaleDown(width, height)) << width << " x " << height;
    EXPECT_EQ(texture, counting(4, 6));
    EXPECT_FALSE((OccluderTexture{4, 4, {1}}.scaleDown(2, 2)));

    // Each result is the first texel of a 2 by 3 cell, not an average: columns 0 and 2 of rows 0
    // and 3 hold 0, 2, 12 and 14.
    ASSERT_TRUE(texture.scaleDown(2, 2));
    EXPECT_EQ(texture, (OccluderTexture{2, 2, {0, 2, 12, 14}}));
}

TEST(OccluderTexture, ReportsAFailedWriteAndClosesTheFile) {
    const ScratchFolder folder;
    const std::wstring path = VqFileSystem::fromNative(folder / "texture.png");
    const auto filesBefore = openFileCount();
    // The first path lies in a folder that doesn't exist, /dev/full opens but refuses the data,
    // the third texture has 1 texel instead of 15, and the empty one throws instead of returning
    // false. None of these may leave a descriptor open, the exception included.
    EXPECT_FALSE(counting(3, 5).writeToPngFile(path + L"/below"));
    EXPECT_FALSE(counting(3, 5).writeToPngFile(L"/dev/full"));
    EXPECT_FALSE((OccluderTexture{3, 5, {1}}.writeToPngFile(path)));
    EXPECT_THROW(OccluderTexture().writeToPngFile(path), png_exception);
    EXPECT_EQ(openFileCount(), filesBefore);
}

TEST(OccluderData, HasAnEntryForEachCornerAndIsPlacedFromItsLocalCoordinates) {
    VoxelOccluder occluder = occluderOf({counting(3, 2), counting(8, 8)});
    occluder.addTriangle(triangle, 1);
    VoxelOccluderData data(occluder, VqTransform::translation({5, 5, 5}));
    EXPECT_EQ(data.getWorldCoords()[5], VqVector3f(5, 7, 8));
    // The new transform replaces the first one: corner 0 ends at (1, 0, 0), not (6, 5, 5).
    data.transformOccluderData(VqTransform::translation({1, 0, 0}));

    ASSERT_EQ(data.getNumVertices(), 6);
    for (int vertex = 0; vertex < 6; ++vertex) {
        EXPECT_EQ(data.getWorldCoords()[vertex], triangle.m_vertices[vertex % 3] + VqVector3f(1, 0, 0));
        EXPECT_EQ(data.getTexCoords()[vertex], triangle.m_texCoords[vertex % 3]);
        EXPECT_EQ(data.getVoxelInfos()[vertex], triangle.m_voxelInfo);
    }
    // The data carries the occluder's first texture, though the second triangle refers to the
    // other.
    ASSERT_EQ(std::pair(data.getTextureWidth(), data.getTextureHeight()), std::pair(3, 2));
    EXPECT_EQ(data.getTextureData()[5], 5);

    for (const VoxelOccluder& bare : {occluderOf({}), occluderOf({{4, 4, {1}}})}) {
        const VoxelOccluderData untextured(bare, {});
        EXPECT_EQ(untextured.getTextureData(), nullptr);
        EXPECT_EQ(untextured.getTextureWidth(), 0);
    }
}

} // namespace
