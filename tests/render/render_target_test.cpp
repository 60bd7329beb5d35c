/*
 * Checks a deferred render target: picking world positions from it, resizing it, nesting its use
 * and replacing its framebuffer. Plotting writes one point's world position into one pixel, and
 * the two search helpers read it back around a given pixel. Most tests finish or repeat with the
 * corner check, which shows that the target still draws and picks after what was done to it.
 */
#include <support/file_bytes.h>
#include <support/matchers.h>
#include <support/scratch_folder.h>
#include <tests/render/device_fixture.h>

#include <climits>
#include <optional>

namespace render_test {
namespace {

using Hit = std::optional<VqVector3d>;
constexpr Hit Miss;

class RenderTarget : public DeviceTest {
protected:
    // Clears the positions so that picks find nothing until a test plots a point.
    void SetUp() override {
        DeviceTest::SetUp();
        subject = &deferredTarget(16, 12);
        subject->clearPositionTexture();
    }

    /// Draws a point at world position (x + 0.5, y + 0.5, z), which is the centre of pixel (x, y).
    VqVector3d plot(int x, int y, double z = 0) {
        const VqVector3d position(x + 0.5, y + 0.5, z);
        // An all-zero record is cell 0 on layer 0 with no flags, so the transform alone decides
        // where the point lands.
        const std::uint32_t record[3]{};
        // The third component makes the layer visible. One entry is enough, since the record uses
        // layer 0.
        const VqVector4f visible(0, 0, 1, 0);
        alHardwareShader& shader = program(ShaderName::terrestrialPoints);
        usePixelCoordinates(subject->getWidth(), subject->getHeight());
        subject->beginUsage();
        shader.beginUse();
        shader.setMatrix4("objectTransform", VqTransform::translation(position));
        shader.setVector4Array("layerProperties", &visible, 1);
        const int attribute = shader.getAttributeLocation("voxel_in");
        glEnableVertexAttribArray(attribute);
        glVertexAttribIPointer(attribute, 3, GL_UNSIGNED_INT, 0, record);
        renderer.drawPrimitive(GL_POINTS, 0, 1);
        glDisableVertexAttribArray(attribute);
        shader.endUse();
        subject->endUsage();
        return position;
    }

    // Turns a result into an optional and checks that a miss resets the output to zero. The
    // callers preset it to (9, 9, 9), so an output left unwritten is noticed.
    static Hit outcome(bool found, const VqVector3d& out) {
        EXPECT_TRUE(found || out == VqVector3d());
        return found ? Hit(out) : Miss;
    }

    Hit inRings(int x, int y, int radius) {
        VqVector3d out(9, 9, 9);
        return outcome(subject->getWorldCoordFromPick(x, y, radius, out), out);
    }

    Hit inWindow(int x, int y, int radius, double maxGap = 100) {
        VqVector3d out(9, 9, 9);
        return outcome(subject->getWorldCoordFromPick(x, y, {8, 6, 1000}, radius, maxGap, out), out);
    }

    // Plots each corner and picks it from its own pixel, then from one pixel diagonally outside. A
    // ring radius of 1 covers the centre pixel alone, so from outside it misses and 2 is needed.
    // The z of x - y gives the corners different depths.
    void expectCornersPick() {
        subject->clearPositionTexture();
        for (const int x : {0, subject->getWidth() - 1}) {
            for (const int y : {0, subject->getHeight() - 1}) {
                const VqVector3d point = plot(x, y, x - y);
                const int outsideX = x ? x + 1 : -1, outsideY = y ? y + 1 : -1;
                EXPECT_EQ(inRings(x, y, 1), point);
                EXPECT_EQ(inRings(outsideX, outsideY, 1), Miss);
                EXPECT_EQ(inRings(outsideX, outsideY, 2), point);
                EXPECT_EQ(inWindow(outsideX, outsideY, 2), point);
            }
        }
    }

    // Walks the slots until the first null, so the result shows both the order and the identity of
    // the textures.
    std::vector<alHardwareTexture*> slots() const {
        std::vector<alHardwareTexture*> textures;
        for (int i = 0; subject->getTexture(i); ++i)
            textures.push_back(subject->getTexture(i));
        return textures;
    }

    alRenderTarget* subject = nullptr;
};

TEST_F(RenderTarget, PicksItsCornersThroughEveryResize) {
    const auto textures = slots();
    expectCornersPick();
    const struct {
        int width, height;
        // Failing sizes come twice in a row, so that a first refusal cannot leave a state in which
        // the second attempt passes. Each success follows refusals.
        bool succeeds;
    } steps[] = {{0, 0, false},       {0, 0, false},       {9, -1, false}, {31, 7, true},
                 {1 << 20, 5, false}, {1 << 20, 5, false}, {8, 20, true}};
    for (const auto& [width, height, succeeds] : steps) {
        const int oldWidth = subject->getWidth();
        EXPECT_EQ(subject->resize(width, height), succeeds);
        EXPECT_EQ(subject->getWidth(), succeeds ? width : oldWidth);
        EXPECT_EQ(subject->getDepthTexture()->getTextureWidth(), subject->getWidth());
        // Resizing must keep the same texture objects, since users may hold pointers to them.
        EXPECT_EQ(slots(), textures);
        expectCornersPick();
    }
    // Resizing to the current size must keep the contents: the corner plotted before is still
    // found.
    EXPECT_TRUE(subject->resize(8, 20));
    EXPECT_NE(inRings(0, 0, 1), Miss);
}

TEST_F(RenderTarget, RingSearchTakesTheInnermostRingFromTheBottomAndSkipsTheLast) {
    const VqVector3d outer = plot(8, 3);
    // The point is three rows away, which is ring 3. A radius of 3 stops at ring 2, and 4 reaches
    // it.
    EXPECT_EQ(inRings(8, 6, 3), Miss);
    EXPECT_EQ(inRings(8, 6, 4), outer);
    plot(6, 6);
    const VqVector3d lowest = plot(10, 5);
    // (6, 6) and (10, 5) are both in ring 2 around (8, 6), and the lower row wins. Both beat the
    // earlier point in ring 3.
    EXPECT_EQ(inRings(8, 6, 4), lowest);
    // A huge radius must neither overflow nor change the choice.
    EXPECT_EQ(inRings(8, 6, INT_MAX), lowest);
    EXPECT_EQ(inRings(10, 5, 0), lowest);
    EXPECT_EQ(inRings(10, 5, -1), Miss);
    EXPECT_EQ(inRings(INT_MIN, INT_MAX, 5), Miss);
}

TEST_F(RenderTarget, WindowSearchPrefersTheFrontSurfaceToTheNearerPixel) {
    const VqVector3d behind = plot(8, 6, -20), frontNear = plot(10, 6, 1), frontFar = plot(11, 6, 2);
    EXPECT_EQ(inWindow(8, 6, 3, 2), frontNear);
    EXPECT_EQ(inWindow(8, 6, 3, 1), frontFar);
    EXPECT_EQ(inWindow(8, 6, 2, 1), frontNear);
    // From z = -20 to z = 2 the depth differs by 22. A gap of 30 admits the point behind, and it
    // wins as the centre pixel; a gap of 2 ruled it out above.
    EXPECT_EQ(inWindow(8, 6, 3, 30), behind);
    EXPECT_EQ(inWindow(9, 6, 1), Miss);
    EXPECT_EQ(inWindow(8, 6, -3), Miss);
    EXPECT_EQ(inWindow(INT_MAX, INT_MAX, INT_MAX), frontFar);
}

TEST_F(RenderTarget, OperationsInsideAUseLeaveItsBindingsAlone) {
    alRenderTarget& outer = target(4, 4, {AttachmentKind::Color});
    outer.beginUsage();
    const GLint outerName = glInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    // An end without a begin must not unbind the outer target.
    subject->endUsage();
    subject->beginUsage();
    subject->_debugSetDiffuse();
    subject->clearPositionTexture();
    inRings(1, 1, 3);
    EXPECT_EQ(support::readFramebuffer(1, 1).at(0, 0), (Rgba{255, 255, 255, 255}));
    // The clear and the pick may switch draw buffers for their own work, but must put the
    // selection of this use back.
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER2), GL_COLOR_ATTACHMENT2);
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER3), GL_NONE);
    subject->endUsage();
    // Ending the inner use returns to the outer framebuffer, and ending the outer one returns to
    // 0.
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), outerName);
    outer.endUsage();
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

TEST_F(RenderTarget, RefusedTexturesChangeNothing) {
    const auto add = [&](int width, int kind, int format) {
        return subject->addRenderTexture(width, 12, L"", {}, kind, format);
    };
    // Refused in turn for a width other than the target's 16, for the kind, and for the format.
    EXPECT_FALSE(add(15, AttachmentKind::Color, ImageFormat::RGBA8));
    EXPECT_FALSE(add(16, 3, ImageFormat::RGBA8));
    EXPECT_FALSE(add(16, AttachmentKind::Color, ImageFormat::RGBE8));
    EXPECT_FALSE(target(4, 1, {}).addRenderTexture(4, 1, L"", {}, AttachmentKind::Color, ImageFormat::RGBA8));
    // The target starts with four textures and takes four more; the ninth is refused. That the
    // count starts at 4 also shows that the refusals above added nothing.
    for (int count = 4; count <= 8; ++count)
        EXPECT_EQ(add(16, AttachmentKind::Color, ImageFormat::RGBA16), count < 8);
    EXPECT_EQ(subject->getNumTextures(), 8);
    expectCornersPick();
}

TEST_F(RenderTarget, TexturesOutliveTheFramebuffer) {
    auto textures = slots();
    subject->destroyFrameBuffer();
    EXPECT_EQ(subject->getNumTextures(), 0);
    EXPECT_EQ(inRings(0, 0, 3), Miss);

    ASSERT_TRUE(subject->createFrameBuffer());
    ASSERT_TRUE(subject->addRenderTexture(16, 12, L"", {}, AttachmentKind::Normal, 0));
    // The number of textures fell to 0, yet the four old ones still fill slots 0 to 3, so the new
    // one lands in slot 4.
    textures.push_back(subject->getTexture(4));
    EXPECT_EQ(slots(), textures);
    expectCornersPick();
}

TEST_F(RenderTarget, DumpsItsFirstTextureIfItHasOne) {
    const support::ScratchFolder folder;
    const auto previous = std::filesystem::current_path();
    // The dump goes to a relative path, so the working directory moves to the scratch folder and
    // is put back before that folder is destroyed.
    std::filesystem::current_path(folder.path());
    target(4, 2, {})._debugDump();
    EXPECT_FALSE(std::filesystem::exists("diffuse.raw"));

    alRenderTarget& small = target(4, 2, {AttachmentKind::Color});
    small._debugSetDiffuse();
    small._debugDump();
    // 4 * 2 pixels of 4 bytes each, all white, make 32 bytes of 0xFF.
    EXPECT_EQ(support::readFile("diffuse.raw"), std::string(32, '\xFF'));
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace render_test
