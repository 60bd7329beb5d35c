/*
 * Builds small scans on disk and checks what PreviewImage makes of them: a JPEG of the whole scan,
 * or a binary dump of the points chosen for a view. A JPEG takes startPreviewImage(), addScan()
 * and generatePreviewImage() in that order, while dumpScanData() is a single call. Tests that draw
 * share a host with offscreen graphics and check after each run that the OpenGL state is tidy;
 * those that choose or dump points use a host without graphics. Decoded pictures count their rows
 * from the bottom.
 */
#include <support/file_bytes.h>
#include <support/host.h>
#include <tests/effects/effects_fixture.h>
#include <vistrane/effects/preview_image.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/files/write_hook.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/point_shaders.h>

#include <bit>
#include <climits>
#include <filesystem>

namespace effects_test {
namespace {

using support::valueAt;
using testing::ElementsAre;

constexpr Rgba yellow{255, 255, 0, 255};
constexpr int tolerance = 40;

// Opens inherited members to the tests and overrides nothing, so what runs is PreviewImage's own
// code.
struct OpenPreview : PreviewImage {
    using PreviewImage::beginDeferredUsage;
    using PreviewImage::endDeferredUsage;
    using PreviewImage::getVisibleUmbrellaLeafNodeAndCalculateLOD;
    using PreviewImage::Levels;
    using PreviewImage::loadPointData;
    using PreviewImage::MemJpegFromMem;
    using PreviewImage::openScan;
    using PreviewImage::PreviewImage;
    using PreviewImage::shrink2x2;
    using PreviewImage::shrink3x3;
    using PreviewImage::writeTerrestialPoints;
};

Picture pictureOf(PreviewImage& preview) {
    return support::decodeJpeg({preview.getJPEGData(), static_cast<std::size_t>(preview.getJPEGSize())});
}

/// The mean of 5 x 5 pixels, since points of one pixel leave holes between them.
Rgba around(const Picture& picture, int x, int y) {
    // Channels are summed as numbers up to 255, so dividing by 25 * 255 gives a mean between 0 and
    // 1 for stored() to turn back into bytes. The centre must lie at least two pixels inside the
    // picture.
    VqVector4d sum;
    for (int i = 0; i < 25; ++i)
        sum = sum + VqVector4d(std::bit_cast<VqVector4ub>(picture.at(x - 2 + i % 5, y - 2 + i / 5)));
    return stored(sum / (25 * 255));
}

/// A flat square of 4 m: red and green along its lower edge, blue and yellow along its upper one.
std::vector<support::ScanPoint> quadrants() {
    auto points = support::gridPoints({0, 0, 0}, {101, 101, 1}, 0.04);
    for (support::ScanPoint& point : points) {
        // The two comparisons form an index from 0 to 3. A point at (3, 1) gives 1 + 0, green, and
        // one at (1, 3) gives 0 + 2, blue.
        const Rgba colour = std::array{red, green, blue, yellow}[(point.position.x > 2) + 2 * (point.position.y > 2)];
        point.color = {colour[0], colour[1], colour[2]};
    }
    return points;
}

class Previews : public testing::Test {
protected:
    // Holds for every test of the fixture, so an error, a bound framebuffer or a texture unit that
    // a preview leaves behind fails the test that caused it.
    void TearDown() override {
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(host.getHardwareRenderer()->getTextureUnit(), 0);
    }

    std::wstring build(const char* name, const std::vector<support::ScanPoint>& points,
                       const support::ScanOptions& options = {}) {
        return support::buildScan(host.folder() / name, points, options).path;
    }

    support::Host host{support::Graphics::Offscreen, 16, 16};
};

// The translation puts the scan far from the origin, so the preview has to find its own view of
// it. The scale must not change the size of the result, only how it is reached. At a width of 49 a
// row takes 147 bytes and needs padding to 148. Samples lie 6 pixels either side of (24, 20), well
// within each quadrant.
TEST_F(Previews, ShowEachQuadrantInItsColourAtEveryScale) {
    for (const bool lidar : {false, true}) {
        const auto path =
            build("a.scan", quadrants(), {.lidar = lidar, .blockSize = 1.024, .translation = {70, -30, 5}});
        for (const int scale : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "lidar " << lidar << ", scale " << scale);
            PreviewImage preview(&host);
            ASSERT_TRUE(preview.startPreviewImage(49, 40, scale) && preview.addScan(path) &&
                        preview.generatePreviewImage());
            const Picture shown = pictureOf(preview);
            ASSERT_EQ(std::pair(shown.width, shown.height), std::pair(49, 40));
            EXPECT_THAT(around(shown, 18, 14), IsPixel(red, tolerance));
            EXPECT_THAT(around(shown, 30, 14), IsPixel(green, tolerance));
            EXPECT_THAT(around(shown, 18, 26), IsPixel(blue, tolerance));
            EXPECT_THAT(around(shown, 30, 26), IsPixel(yellow, tolerance));
            EXPECT_THAT(around(shown, 6, 20), IsPixel(black, tolerance));
        }
    }
    EXPECT_EQ(host.project().getAmountOfScans(), 0);
}

// Each of these settings could ruin the image: the scissor would confine drawing to one pixel, the
// blend function would keep the old colour, and the masks would block writes. The preview must
// work in spite of them and then put back the viewport and the switches.
TEST_F(Previews, BorrowTheContextAndAreNotSpoiltByWhatTheHostLeftOn) {
    const auto path = build("a.scan", quadrants());
    glViewport(1, 2, 3, 4);
    glScissor(0, 0, 1, 1);
    glCullFace(GL_FRONT_AND_BACK);
    glBlendFunc(GL_ZERO, GL_ONE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    const std::array<GLenum, 3> switches{GL_SCISSOR_TEST, GL_CULL_FACE, GL_BLEND};
    std::ranges::for_each(switches, glEnable);
    const int textures = liveTextures();
    const GLContext engineContext = currentGLContext();
    {
        // Makes a different context current, so that the preview has to switch to the engine's
        // context when constructed and return to this one when destroyed.
        const support::OffscreenContext other;
        {
            PreviewImage preview(&host);
            EXPECT_EQ(currentGLContext(), engineContext);
            // Leaves an invalid enum error pending in the engine's context. The preview must not
            // take it for its own failure, and TearDown expects it to be gone.
            glEnable(GL_NONE);
            ASSERT_TRUE(preview.startPreviewImage(48, 40, 1) && preview.addScan(path) &&
                        preview.generatePreviewImage());
            EXPECT_THAT(around(pictureOf(preview), 18, 14), IsPixel(red, tolerance));
        }
        EXPECT_EQ(currentGLContext().context, other.context());
    }
    ASSERT_TRUE(makeGLContextCurrent(engineContext));
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_THAT(viewport, ElementsAre(1, 2, 3, 4));
    EXPECT_TRUE(std::ranges::all_of(switches, glIsEnabled));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));
    EXPECT_EQ(liveTextures(), textures);
}

TEST_F(Previews, LidarPointsAreTwoPixelsWideAndDeletedOnesShow) {
    const std::vector<support::ScanPoint> points{{.position{0, 0, 0}}, {.position{3, 3, 0}, .deleted = true}};
    for (const bool lidar : {false, true}) {
        PreviewImage preview(&host);
        ASSERT_TRUE(preview.startPreviewImage(41, 41, 1) &&
                    preview.addScan(build("a.scan", points, {.lidar = lidar})) && preview.generatePreviewImage());
        // Two points of 2 x 2 pixels make 8 bright pixels for lidar, and two of one pixel make 2
        // otherwise. A hidden deleted point would halve either count.
        EXPECT_EQ(std::ranges::count_if(pictureOf(preview).pixels, [](Rgba pixel) { return pixel[0] > 128; }),
                  lidar ? 8 : 2);
    }
}

TEST_F(Previews, ConsumeTheirScansAndSpreadTheBackgroundOverTheWholeHeight) {
    auto& lighting =
        dynamic_cast<LightingShaderOGL&>(*host.getHardwareRenderer()->getShader(ShaderName::pointLighting));
    lighting.beginUse();
    lighting.setVector4h(lighting.topColor, {1, 1, 1, 1});
    lighting.endUse();
    PreviewImage preview(&host);
    ASSERT_TRUE(preview.startPreviewImage(48, 40, 2) && preview.addScan(build("a.scan", quadrants())));
    // The first call uses up the scan, so the second shows the background alone. Column 18 would
    // otherwise cross the red and blue quadrants.
    ASSERT_TRUE(preview.generatePreviewImage() && preview.generatePreviewImage());
    const Picture shown = pictureOf(preview);
    for (int y = 0; y < 40; ++y) {
        // The gradient is taken at pixel centres, from 0.5 / 40 in the bottom row to 39.5 / 40 in
        // the top one. A background fitted to anything but the full height would drift away from
        // it.
        const double grey = (y + 0.5) / 40;
        EXPECT_THAT(shown.at(18, y), IsPixel(stored({grey, grey, grey, 1}), 3)) << y;
    }
}

TEST_F(Previews, FailWithoutAGoodStartOrAScan) {
    OpenPreview preview(&host);
    preview.beginDeferredUsage();
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    preview.endDeferredUsage();
    EXPECT_FALSE(preview.generatePreviewImage());
    // Scales other than 1 to 3 and sides below 1 are refused. The fifth width is 1431655773; times
    // 3 it is 4294967319, which wraps to a harmless looking 23 in 32 bits, so the product must not
    // be trusted unchecked.
    for (const auto& [width, height, scale] : {std::tuple{20, 10, 4},
                                               {20, 10, 0},
                                               {0, 10, 1},
                                               {20, -1, 1},
                                               {INT_MAX / 3 * 2 + 9, 10, 3},
                                               {1 << 20, 10, 1}}) {
        // A good run without any scan comes first, so there is a JPEG that the failed start has to
        // discard.
        ASSERT_TRUE(preview.startPreviewImage(8, 8, 1) && preview.generatePreviewImage());
        EXPECT_FALSE(preview.startPreviewImage(width, height, scale)) << width << " x " << height << " x " << scale;
        EXPECT_FALSE(preview.generatePreviewImage());
        EXPECT_EQ(preview.getJPEGData(), nullptr);
        EXPECT_EQ(preview.getJPEGSize(), 0);
    }
    support::writeFile(host.folder() / "text", std::string(5000, 'x'));
    EXPECT_FALSE(preview.addScan((host.folder() / "text").wstring()));
    EXPECT_FALSE(preview.addScan(L"missing"));

    support::Host withoutGraphics;
    PreviewImage blind(&withoutGraphics);
    EXPECT_FALSE(blind.startPreviewImage(8, 8, 1));
    EXPECT_FALSE(blind.generatePreviewImage());
}

TEST(PreviewPixels, MeansAreTruncatedAndRowsPadded) {
    // Red counts the pixels, green is 255 but for the first one, and blue 255 throughout.
    const auto image = [](int pixels) {
        std::vector<unsigned char> rgba;
        for (int i = 0; i < pixels; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i ? 255 : 254), 255, 9});
        return rgba;
    };
    // The source is 6 x 2 pixels. The first block holds the reds 0, 1, 6 and 7, whose mean of 3.5
    // becomes 3, and its green of 254.75 becomes 254. Alpha is dropped, and the row of 9 bytes is
    // filled with zeros to 12.
    EXPECT_THAT(OpenPreview::shrink2x2(image(6 * 2), 3, 1),
                ElementsAre(3, 254, 255, 5, 255, 255, 7, 255, 255, 0, 0, 0));
    EXPECT_THAT(OpenPreview::shrink3x3(image(3 * 6), 1, 2), ElementsAre(4, 254, 255, 0, 13, 255, 255, 0));

    const std::vector<unsigned char> tooWide(3 * 65'504);
    std::vector<unsigned char> file(5);
    // This width needs no padding, as 3 x 65504 is a multiple of 4, so only the length of the side
    // can be the cause of failure. The old content of the output vector has to go too.
    EXPECT_EQ(OpenPreview::MemJpegFromMem(tooWide.data(), 65'504, 1, tooWide.size(), file), 0);
    EXPECT_TRUE(file.empty());
}

/// Choosing and dumping points need no graphics.
class PreviewPoints : public testing::Test {
protected:
    // Must stay ahead of the other members, which are initialised from it; the preview is also
    // destroyed before the host it points to.
    support::Host host;
    OpenPreview preview{&host};
    const std::filesystem::path scanPath = host.folder() / "a.scan";
    const std::filesystem::path dumpPath = host.folder() / "a.dump";
};

// The level is the number of halvings until the radius is at most one pixel: 8.5 takes four, down
// to 0.53, and 1.01 takes one. Huge radii stop at the block's last level, even 1e300, which no
// integer could hold. A block is seen while its sphere reaches the plane: 66.999 - 3 lies just
// inside 64 and 67.001 - 3 just outside.
TEST_F(PreviewPoints, ALevelHalvesTheProjectedRadiusDownToOnePixel) {
    const auto built = support::buildScan(scanPath, support::randomPoints(3000, VqBox({0, 0, 0}, {4, 4, 4})));
    const auto scan = preview.openScan(built.path);
    VoxelContainer& block = *scan->getVoxelContainerList().at(0);
    alVeyraCamera camera; // One unit is one pixel, and the right plane is x = 64.
    camera.setOrtho(true);
    camera.setDistance(64);
    camera.calcProjection(128, 128);
    camera.calcModelviewMat();
    camera.apply();

    const int last = built.blocks[0].levelCount - 1, unseen = -1;
    for (const auto& [x, radius, expected] : {std::tuple{0.0, 8.5, 4},
                                              {0.0, 1.0, 0},
                                              {0.0, 1.01, 1},
                                              {0.0, 1e9, last},
                                              {0.0, 1e300, last},
                                              {66.999, 3.0, 2},
                                              {67.001, 3.0, unseen}}) {
        // Centre and radius are set by hand, so the result depends on these numbers and not on
        // where the scan's points lie.
        block.setTransformedCenter({x, 0, 0});
        block.setTransformedNodeRadius(radius);
        OpenPreview::Levels levels;
        OpenPreview::getVisibleUmbrellaLeafNodeAndCalculateLOD(&camera, *scan, 1, levels);
        EXPECT_EQ(levels.empty() ? unseen : levels[0].level, expected) << x << ", " << radius;
    }
}

TEST_F(PreviewPoints, ADumpHoldsThePrefixOfEachBlockAsPackedRecords) {
    auto points = support::randomPoints(4000, VqBox({0, 0, 0}, {8, 4, 1}));
    // Pins two opposite corners, so that the bounds in the dump are known exactly in spite of the
    // random points.
    points[0].position = {0, 0, 0};
    points[1].position = {8, 4, 1};
    for (const bool lidar : {false, true}) {
        const auto built = support::buildScan(scanPath, points, {.lidar = lidar, .translation = {10, 20, 30}});
        ASSERT_TRUE(preview.dumpScanData(24, 16, built.path, dumpPath.wstring()));
        const std::string dump = support::readFile(dumpPath);
        // The offsets add up without gaps: 48 bytes of translated bounds, 8 of image size, 8 of
        // range, 4 for the lidar flag, 64 of matrix and 4 for the block count, so the first block
        // starts at 136.
        EXPECT_THAT((valueAt<std::array<double, 6>>(dump, 0)),
                    testing::Pointwise(testing::DoubleNear(1e-9), {10, 20, 30, 18, 24, 31}));
        EXPECT_THAT((valueAt<std::array<int, 2>>(dump, 48)), ElementsAre(24, 16));
        EXPECT_THAT((valueAt<std::array<float, 2>>(dump, 56)), ElementsAre(0.01f, 1000));
        EXPECT_EQ(valueAt<int>(dump, 64), lidar);
        EXPECT_THAT((valueAt<std::array<float, 16>>(dump, 68)),
                    ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1));
        ASSERT_EQ(valueAt<std::uint32_t>(dump, 132), built.blocks.size());

        std::size_t offset = 136;
        for (const support::BuiltBlock& block : built.blocks) {
            const auto origin = valueAt<VqVector3f>(dump, offset);
            // Origins leave out the translation, which the matrix above carries in its last four
            // values.
            EXPECT_EQ(origin, VqVector3f(block.cell.getMin()));
            // Halving 7.6 pixels three times gives 0.95, hence level 3.
            const auto count = valueAt<std::uint32_t>(dump, offset + 12);
            // The cell's 4.096 m, at 6.452 m from an eye that sees 24 pixels over 90 degrees, are 7.6 pixels.
            ASSERT_EQ(count, block.pointsUpToLevel[3]);
            offset += 16;
            for (std::uint32_t i = 0; i < count; ++i, offset += lidar ? 20 : 12) {
                const auto words = valueAt<std::array<std::uint32_t, 2>>(dump, offset);
                // Both formats hold millimetres from the block's origin. Lidar records have three
                // floats; the packed ones have 12 bits an axis, x and y in the first word and z at
                // the bottom of the second. Red follows at byte 12 or 11.
                const VqVector3d raw = lidar ? VqVector3d(valueAt<VqVector3f>(dump, offset))
                                             : VqVector3d(words[0] & 0xFFF, words[0] >> 12 & 0xFFF, words[1] & 0xFFF);
                const support::ScanPoint& point = points[block.pointIndices[i]];
                ASSERT_LT(point.position.distanceTo(block.cell.getMin() + raw / 1000), 1e-6);
                ASSERT_EQ(valueAt<std::uint8_t>(dump, offset + (lidar ? 12 : 11)), point.color[0]);
            }
        }
        EXPECT_EQ(offset, dump.size());
    }
}

// Only levels up to 1 are loaded, yet level 4 is asked for. The count written must be that of the
// loaded points, or a reader would run past the records. With no levels to write the call succeeds
// and the file stays empty.
TEST_F(PreviewPoints, ADumpNeverClaimsMoreThanIsLoaded) {
    const auto built = support::buildScan(scanPath, support::randomPoints(500, VqBox({0, 0, 0}, {4, 4, 4})));
    const auto scan = preview.openScan(built.path);
    VoxelContainer* block = scan->getVoxelContainerList().at(0);
    OpenPreview::loadPointData(*scan, {{block, 1}});
    VqMemoryMapFile file(dumpPath.wstring());
    ASSERT_TRUE(file.createFileHandle(true) && OpenPreview::writeTerrestialPoints(file, *scan, {}));
    EXPECT_EQ(file.size(), 0u);

    ASSERT_TRUE(OpenPreview::writeTerrestialPoints(file, *scan, {{block, 4}}));
    const std::uint32_t loaded = built.blocks[0].pointsUpToLevel[1];
    // Without the 68 bytes that dumpScanData() puts in front, matrix and block count take up the
    // first 68, and the point count follows the 12 bytes of the block's origin.
    EXPECT_EQ(valueAt<std::uint32_t>(support::readFile(dumpPath), 68 + 12), loaded);
    EXPECT_EQ(file.size(), 68 + 16 + 12 * loaded);
}

TEST_F(PreviewPoints, ADumpThatFailsSaysSoAndLeavesTheOldFile) {
    const auto path = support::buildScan(scanPath, support::randomPoints(100, VqBox({0, 0, 0}, {8, 4, 1}))).path;
    EXPECT_FALSE(preview.dumpScanData(24, 16, L"missing", dumpPath.wstring()));
    EXPECT_FALSE(preview.dumpScanData(24, 16, path, (host.folder() / "no/folder").wstring()));
    // A scan may not be dumped onto itself. The loop below still reads it, so the refusal must
    // leave it intact.
    EXPECT_FALSE(preview.dumpScanData(24, 16, path, path));

    support::writeFile(dumpPath, "old");
    // Each round makes the failure strike one step later, until a dump gets through without
    // meeting it. Up to then the old file must survive whole, so a half-written dump may never
    // take its place.
    for (int step = 0;; ++step) {
        const FailingWrite failure(step);
        const bool dumped = preview.dumpScanData(24, 16, path, dumpPath.wstring());
        ASSERT_EQ(dumped, !failure.happened()) << step;
        ASSERT_EQ(support::readFile(dumpPath) == "old", !dumped) << step;
        if (dumped)
            break;
    }
}

// Having no points to write counts as success but creates no file, so a caller cannot infer from
// true that the file exists.
TEST_F(PreviewPoints, AScanBeyondTheFarPlaneIsDumpedAsNoFile) {
    const std::vector<support::ScanPoint> points{{.position{0, 0, 0}}, {.position{1500, 0, 0}}};
    EXPECT_TRUE(preview.dumpScanData(24, 16, support::buildScan(scanPath, points).path, dumpPath.wstring()));
    EXPECT_FALSE(std::filesystem::exists(dumpPath));
}

} // namespace
} // namespace effects_test
