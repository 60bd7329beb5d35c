/*
 * Checks which blocks enter the visible list when occluders are drawn into a small picture and
 * read back. A pixel names a scan, a block and its size on screen; reading it lists the block with
 * its nearest neighbours and derives a level from the size. The tests feed such pictures by hand,
 * through a scripted target that logs the calls, and through the real OpenGL target. A listed
 * block also holds its position in the list, and the two have to agree.
 */
#include <support/occluders.h>
#include <tests/project/fixtures.h>
#include <vistrane/project/occluder_target_ogl.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/hardware_texture.h>

#include <array>
#include <cmath>

namespace {

using Entries = std::vector<ScanContainerID>;
/// Scan number, low and high part of the block number, size.
using Pixel = std::array<std::uint16_t, 4>;

// Scan and block are stored plus one, which leaves an all-zero pixel to mean that nothing was
// drawn. The high part is fixed at 0, so block numbers up to 65534 fit.
Pixel pixelOf(int scan, int block, std::uint16_t size) {
    return {std::uint16_t(scan + 1), std::uint16_t(block + 1), 0, size};
}

/// Scan, block, and the level for one view.
std::vector<std::array<int, 3>> levels(const Entries& entries, int view = 0) {
    std::vector<std::array<int, 3>> result;
    for (const ScanContainerID& entry : entries)
        result.push_back({entry.m_scanIndex, entry.m_containerIndex, entry.m_lodRecords.at(view).m_lod});
    return result;
}

auto Listed(int scan, int block, const Matcher<int>& level = _) {
    return ElementsAre(scan, block, level);
}

/// Two scans of four blocks in a row, and two views.
struct TwoRows : Host {
    explicit TwoRows(Graphics graphics = Graphics::Without) : Host(graphics) {
        addScan(randomPoints(400, fourBlocks));
        addScan(randomPoints(400, fourBlocks), {.translation = {0, 6, 0}});
        lookAt({-20, 5, 2}, {0, 5, 2});
        project().addView(second.emplace(view()));
    }

    VoxelContainer& block(int scan, int index) { return *project().findContainer(scan, index); }

    /// Rows of two pixels, with a third that is only padding.
    void decode(const std::vector<std::array<Pixel, 2>>& rows, float threshold = 1, int view = 0) {
        // The pitch is three pixels and the width two. A reader that ignored either would meet
        // scan 99, which does not exist, and refuse the picture.
        std::vector<Pixel> image;
        for (const auto& row : rows)
            image.insert(image.end(), {row[0], row[1], pixelOf(99, 0, 1)});
        project().processFeedbackImage(image.data(), 2, int(rows.size()), 3 * sizeof(Pixel), threshold, view,
                                       visible());
    }

    void expectPositionsMatch() {
        for (int position = 0; const ScanContainerID& entry : visible())
            EXPECT_EQ(project().findContainer(entry)->getListPosition(), position++);
    }

    std::optional<alCameraView> second;
};

/// Shows each view a given row of pixels, and notes the calls.
struct ScriptedTarget final : IOccluderTarget {
    void SetDevice(void*) override {}
    bool AcquireTarget(int width, int height) override {
        calls += "Acquire" + std::to_string(width) + "x" + std::to_string(height) + " ";
        return acquires;
    }
    void ReleaseTarget() override { calls += "Release "; }
    bool LoadTexture(int, int, int, const void*) override { return true; }
    bool SetShaderParams(int, float, float, float, const float*) override { return hasTextures; }
    void Begin() override { calls += "Begin "; }
    void End() override { calls += "End "; }
    void ModelViewMatrix(const VqTransform&) override {}
    void ProjMatrix(const VqProjection&) override {}
    void DrawTriangles(const float*, const float*, const float*, int count) override {
        calls += "Draw" + std::to_string(count) + " ";
    }
    // Pictures alternate between calls, so a cull has to map once per view or the views get each
    // other's pixels. An empty picture returns null with a width of 100, so the caller has to
    // check the pointer and not the size.
    void* Map(int& rowPitch, int&, int& width, int& height) override {
        calls += "Map ";
        std::vector<Pixel>& picture = pictures[maps++ % 2];
        rowPitch = 0;
        width = picture.empty() ? 100 : int(picture.size());
        height = 1;
        return picture.empty() ? nullptr : picture.data();
    }
    void UnMap() override { calls += "UnMap "; }
    void Delete() override { delete this; }
    void Clear() override {}

    std::array<std::vector<Pixel>, 2> pictures;
    bool acquires = true;
    bool hasTextures = true;
    int maps = 0;
    std::string calls;
};

TEST(FeedbackImage, ListsEachBlockOnceAtTheLevelOfItsFirstPixel) {
    TwoRows host;
    host.block(0, 1).setExternalClipFlag(ClipFlag::Clipped);
    host.block(0, 3).setExternalClipFlag(ClipFlag::PartlyClipped);
    // Size 8 gives level 3, as 2^3 = 8, and the later size 100 for the same block changes nothing.
    // Block (0, 1) is clipped away, and size 1 gives level 0.
    host.decode({{Pixel{}, pixelOf(1, 2, 8)}, {pixelOf(1, 2, 100), pixelOf(0, 1, 8)}, {pixelOf(0, 3, 1), Pixel{}}});
    EXPECT_THAT(levels(host.visible()), ElementsAre(Listed(1, 2, 3), Listed(0, 3, 0)));
    EXPECT_EQ(host.visible()[0].m_lodRecords[0].m_wantedPoints, host.block(1, 2).getCumulativeCount(3));
    EXPECT_EQ(host.visible()[0].m_filterResult, FilterResult::Inside);
    EXPECT_EQ(host.visible()[1].m_filterResult, FilterResult::Intersects);
    EXPECT_GT(host.block(1, 2).getLastUse(), 0);

    // With a threshold below zero the size does not matter: 9 and 0 both give level 31.
    host.decode({{pixelOf(0, 3, 9), pixelOf(0, 0, 0)}}, -1, 1);
    // There is no view 2, so this picture adds nothing. Block (1, 2) was seen by view 0 alone and
    // has level 0 in view 1.
    host.decode({{pixelOf(1, 0, 9), Pixel{}}}, 1, 2);
    EXPECT_THAT(levels(host.visible(), 1), ElementsAre(Listed(1, 2, 0), Listed(0, 3, 31), Listed(0, 0, 31)));
}

TEST(FeedbackImage, ADamagedImageAddsNothingAndLeavesNoTraceInTheBlocks) {
    // Both name existing blocks whose list position is made wrong below: 50 lies beyond the list,
    // and 0 belongs to block (1, 0).
    const Pixel stale = pixelOf(1, 1, 4), foreign = pixelOf(1, 2, 4);
    // The other pixels name a third scan, a fifth block, a block number of 0 although a scan is
    // set, and numbers whose high part puts them far beyond four blocks.
    for (const Pixel& damage : {pixelOf(2, 0, 4), pixelOf(0, 4, 4), Pixel{1, 0, 0, 4}, Pixel{1, 1, 1, 4},
                                Pixel{1, 65535, 65535, 4}, stale, foreign}) {
        TwoRows host;
        host.decode({{pixelOf(1, 0, 2), Pixel{}}});
        host.block(1, 1).setListPosition(50);
        host.block(1, 2).setListPosition(0);
        host.decode({{pixelOf(0, 0, 4), damage}, {pixelOf(0, 2, 4), Pixel{}}});
        EXPECT_THAT(levels(host.visible()), ElementsAre(Listed(1, 0, 1)));

        // Both blocks can be listed now. Had the refused picture left positions in them, they
        // would look as stale as the damaged ones.
        host.decode({{pixelOf(0, 2, 4), pixelOf(0, 0, 8)}});
        EXPECT_THAT(levels(host.visible()), ElementsAre(Listed(1, 0, 1), Listed(0, 2, 2), Listed(0, 0, 3)));
    }
}

TEST(Neighbours, AreTheTouchingOccluderBlocksNearestFirstAndFiveOfThemAreListed) {
    Host host;
    VoxelTreeRunTime& scan = host.addScan(randomPoints(1000, VqBox({0, 0, 0}, {12, 12, 12})));
    ASSERT_EQ(scan.getVoxelContainerList().size(), 27);
    giveOccluder(host.project(), 0, cellWalls(scan, 26), 26);
    ASSERT_TRUE(host.project().buildNeighbourList());

    const auto centreOf = [&](int block) { return scan.getVoxelContainerAt(block)->getSVOBound().getCenter(); };
    int middle = -1, total = 0;
    for (int block = 0; block < 27; ++block) {
        std::vector<int> expected, found;
        for (int other = 0; other < 26 && block < 26; ++other) {
            // Cells are 4.096 wide, so touching centres are at most 4.096 * sqrt(3) = 7.09 apart,
            // and cells with another between them at least 8.19. The limit of 7.2 separates the
            // two.
            if (other != block && centreOf(block).distanceTo(centreOf(other)) < 7.2)
                expected.push_back(other);
        }
        const auto& neighbours = scan.getVoxelContainerAt(block)->getNeighbours();
        for (const NeighbourInformation& neighbour : neighbours) {
            found.push_back(neighbour.containerIndex);
            EXPECT_NEAR(neighbour.squaredDistance, (centreOf(block) - centreOf(found.back())).lengthSquared(), 1e-4);
        }
        EXPECT_THAT(found, UnorderedElementsAreArray(expected));
        EXPECT_TRUE(std::ranges::is_sorted(neighbours, {}, &NeighbourInformation::squaredDistance));
        total += int(expected.size());
        middle = expected.size() == 25 ? block : middle;
    }
    // A corner cell touches 7 others. The centre touches 26, less block 26, which is not part of
    // the occluder. The mean is a whole-number division.
    EXPECT_THAT(ProjectInsides::statistics(host.project()), FieldsAre(7, 25, total / 26));

    const Pixel pixel = pixelOf(0, middle, 4);
    host.project().processFeedbackImage(&pixel, 1, 1, sizeof pixel, 1, 0, host.visible());
    EXPECT_THAT(levels(host.visible()), AllOf(SizeIs(6), Each(ElementsAre(0, _, 2))));
    // The centre has six face neighbours at 4.096, and the next nearest, across an edge, are at
    // 5.79. If the five listed are the nearest, they are all within 4.1.
    for (const ScanContainerID& entry : host.visible())
        EXPECT_LT(centreOf(entry.m_containerIndex).distanceTo(centreOf(middle)), 4.1);

    scan.setOccluderData(nullptr, 26);
    host.project().buildNeighbourList();
    EXPECT_THAT(scan.getVoxelContainerAt(middle)->getNeighbours(), IsEmpty());
}

TEST(Neighbours, KeepTheirOwnLevelAndAreSkippedWhenTheyCannotBeListed) {
    TwoRows host;
    host.decode({{pixelOf(0, 1, 2), Pixel{}}});
    VoxelContainer& block = host.block(0, 0);
    // The first neighbour is listed already, the second is in a scan that does not exist, the
    // third gets a position beyond the list, and the last can be added.
    block.getNeighbours() = {{0, 1}, {7, 0}, {0, 2}, {1, 3}};
    host.block(0, 2).setListPosition(9);
    for (const int view : {-1, 2})
        EXPECT_TRUE(host.project().updateNeighbours(5, 2, view, &block, 4, host.visible()));
    EXPECT_THAT(host.visible(), SizeIs(1));

    host.project().updateNeighbours(5, 2, 0, &block, 400, host.visible());
    // Block (0, 1) keeps level 1 from its own pixel of size 2. The new block is asked for at 400
    // and held at 31.
    EXPECT_THAT(levels(host.visible()), ElementsAre(Listed(0, 1, 1), Listed(1, 3, 31)));
    EXPECT_EQ(host.block(1, 3).getLastUse(), 5);
}

TEST(Neighbours, TheUmbrellaQueryFindsTheMeetingLeavesDespiteBadLinks) {
    VoxelContainer block(nullptr);
    block.setTransformedSVOBound(VqBox({1, 1, 1}, 0.5));
    const VqBox meets({}, 2.0), misses({9, 9, 9}, 1.0);
    const auto node = [](const VqBox& bounds, std::uint32_t index, std::uint16_t mask = 0, std::uint32_t first = 0) {
        return UmbrellaOctreeData{{}, 0, mask, bounds, 0, index, first, 0};
    };
    constexpr auto inner = UmbrellaOctreeData::noBlock;
    // Children lie side by side: the root's mask has four bits set, so they are nodes 1 to 4. Node
    // 3 claims three children from 5 on, of which one exists, and node 4 leads back to the root,
    // which would go round forever if followed. The later children are searched first, so 12 comes
    // before 10.
    std::vector octree{node(meets, inner, 0b1010'0101, 1), node(meets, 10),          node(misses, 11),
                       node(meets, inner, 0b111, 5),       node(meets, inner, 1, 0), node(meets, 12)};
    EXPECT_THAT(ProjectInsides::getIntersectionContainers(octree, &block), ElementsAre(12, 10));
    octree[0].bounds = misses;
    EXPECT_THAT(ProjectInsides::getIntersectionContainers(octree, &block), IsEmpty());
    EXPECT_THAT(ProjectInsides::getIntersectionContainers({}, &block), IsEmpty());
}

TEST(OccluderCulling, GivesEachBlockOneRecordHoweverManyViewsSeeIt) {
    TwoRows host;
    host.loadEverything();
    const Entries measured = host.cull();
    ASSERT_THAT(measured, SizeIs(8));
    auto& target = giveTarget(host.project(), std::make_unique<ScriptedTarget>());
    // The occluder stands for blocks 0 to 2 of the second scan, so these come from the pictures,
    // while its block 3 and the whole first scan are still measured. Block 2 is in no picture,
    // which leaves 4 + 2 + 1 = 7 entries.
    giveOccluder(host.project(), 1, cellWalls(*host.project().getScanAt(1), 3), 3);
    target.pictures = {{{pixelOf(1, 1, 4), pixelOf(1, 3, 1)}, {pixelOf(1, 0, 2), pixelOf(1, 1, 8)}}};

    for (const bool sorted : {true, false}) {
        host.project().setSortVisibleNodes(sorted);
        target.calls.clear();
        const Entries& visible = host.cull();
        const std::string view = "Acquire66x50 Begin Draw18 End Map UnMap Release ";
        EXPECT_EQ(target.calls, view + view);
        EXPECT_THAT(visible, AllOf(SizeIs(7), IsSupersetOf({measured[0], measured[1], measured[2], measured[3]}),
                                   Contains(measured[7])));
        EXPECT_THAT(levels(visible, 0), AllOf(Contains(Listed(1, 0, 0)), Contains(Listed(1, 1, 2))));
        EXPECT_THAT(levels(visible, 1), AllOf(Contains(Listed(1, 0, 1)), Contains(Listed(1, 1, 3))));
        EXPECT_EQ(std::ranges::is_sorted(visible, {}, &ScanContainerID::m_scanIndex), sorted);
        // Sorting moves entries, so the positions held by the blocks have to be renewed with it.
        host.expectPositionsMatch();
    }
}

TEST(OccluderCulling, CopesWithAMissingTargetPictureOrTexture) {
    TwoRows host;
    EXPECT_FALSE(host.project().cullUsingOccluderData({{0}, {1}}, host.visible()));
    EXPECT_THAT(host.visible(), IsEmpty());

    auto& target = giveTarget(host.project(), std::make_unique<ScriptedTarget>());
    giveOccluder(host.project(), 0, cellWalls(*host.project().getScanAt(0), 4), 4);
    EXPECT_THAT(levels(host.cull()), AllOf(SizeIs(4), Each(ElementsAre(1, _, _))));

    target.hasTextures = false;
    target.calls.clear();
    EXPECT_THAT(host.cull(), SizeIs(4));
    EXPECT_THAT(target.calls, Not(AnyOf(HasSubstr("Draw"), HasSubstr("Map"))));

    target.acquires = false;
    target.calls.clear();
    // If the target cannot be acquired the whole list is empty, even of the scan that has no
    // occluder.
    EXPECT_THAT(host.cull(), IsEmpty());
    EXPECT_EQ(target.calls, "Acquire66x50 Acquire66x50 ");
}

TEST(OccluderCulling, ADrawnOccluderGivesItsScanBlockAndLevelAndHidesWhatIsBehindIt) {
    TwoRows host(Graphics::Offscreen);
    // From here the first wall of each row hides the others, or would if it were solid.
    host.lookAt({-20, 2, 2}, {0, 2, 2});
    // Built anew in the same storage, so the view that the project was given earlier now has the
    // new camera.
    host.second.emplace(host.view());
    giveTarget(host.project(), std::make_unique<OccluderTargetOGLImp>(&host));
    giveOccluder(host.project(), 0, cellWalls(*host.project().getScanAt(0), 4, 0), 4);
    // One wall is drawn, but the occluder speaks for four blocks, so blocks 1 to 3 are not
    // measured and stay unlisted.
    giveOccluder(host.project(), 1, cellWalls(*host.project().getScanAt(1), 1), 4);

    // Scales half a block's width, 2.048, by its distance from the near plane to get a size in
    // pixels, and rounds it because a pixel holds whole numbers. A size of 10.3 becomes 10, and
    // log2(10) = 3.3 gives level 4.
    const auto levelAt = [&](double x) {
        const double away = host.view().getFrustum().signedDistance(alFrustum::NearPlane, {x, 2, 2});
        const double size = host.view().getHalfCenterDistToNearPlane() / away * host.view().getPixelSize() * 2.048;
        return int(std::ceil(std::log2(std::round(size))));
    };
    const auto expected = ElementsAre(Listed(0, 1, levelAt(4.096)), Listed(1, 0, levelAt(0)));
    EXPECT_GT(levelAt(4.096), 2);
    EXPECT_THAT(levels(host.cull(), 0), expected);
    // Clearing the depth buffer obeys the depth mask, so a target that relied on the caller's mask
    // could let hidden walls through in this cull.
    host.getHardwareRenderer()->setDepthMask(false);
    EXPECT_THAT(levels(host.cull(), 1), expected);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(host.getHardwareRenderer()->getTextureUnit(), 0);
}

/// Pitch, second pitch, width, height; nothing when there are no pixels.
std::vector<int> mappedShape(IOccluderTarget& target) {
    std::vector shape(4, -1);
    return target.Map(shape[0], shape[1], shape[2], shape[3]) ? shape : std::vector<int>();
}

TEST(OccluderTarget, HasItsLastGoodSizeAndIsHarmlessWithoutOne) {
    Host host(Graphics::Offscreen);
    OccluderTargetOGLImp target(&host);
    // The second round follows Clear and has to behave as on a new target.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(target.AcquireTarget(0, 100));
        EXPECT_FALSE(target.AcquireTarget(100, 1)) << "too low for an attachment, and asked twice";
        EXPECT_FALSE(target.AcquireTarget(100, 1));
        target.Begin();
        target.End();
        EXPECT_THAT(mappedShape(target), IsEmpty());

        ASSERT_TRUE(target.AcquireTarget(320, 240));
        // A pixel is four channels of 16 bits, 8 bytes, so a row of 320 takes 2560.
        EXPECT_THAT(mappedShape(target), ElementsAre(2560, 0, 320, 240));
        ASSERT_TRUE(target.AcquireTarget(160, 120));
        // A refused size leaves the 160 by 120 target in use, and asking again must not mistake
        // the failed size for the current one.
        EXPECT_FALSE(target.AcquireTarget(1 << 20, 2));
        EXPECT_FALSE(target.AcquireTarget(1 << 20, 2));
        EXPECT_THAT(mappedShape(target), ElementsAre(1280, 0, 160, 120));
        target.Clear();
    }
    host.getHardwareRenderer()->removeShader(ShaderName::occlusion);
    EXPECT_FALSE(target.AcquireTarget(8, 8));
    EXPECT_FALSE(OccluderTargetOGLImp(nullptr).AcquireTarget(8, 8));
}

TEST(OccluderTarget, DrawsBlockNumbersBeyondOneChannelAndFreesItsTextures) {
    Host host(Graphics::Offscreen);
    auto target = std::make_unique<OccluderTargetOGLImp>(&host);
    const std::uint8_t hole = 0, solid = 255;
    const float plane[] = {0, 0, 0, 2};
    EXPECT_FALSE(target->SetShaderParams(3, 1, 1, 1, plane));
    EXPECT_FALSE(target->LoadTexture(3, 0, 0, nullptr));
    ASSERT_TRUE(target->LoadTexture(3, 1, 1, &hole));
    const GLuint replaced = target->getTextureForTreeIndex(3)->getTextureId();
    ASSERT_TRUE(target->LoadTexture(3, 1, 1, &solid));
    EXPECT_FALSE(glIsTexture(replaced));
    EXPECT_EQ(target->getTextureForTreeIndex(7), nullptr);

    // One triangle that covers the whole clip square, so the first pixel of the picture is certain
    // to be drawn.
    const float corners[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0}, texCoords[6] = {};
    const float infos[] = {65540, 5, 65540, 5, 65540, 5};
    ASSERT_TRUE(target->AcquireTarget(4, 4));
    target->Begin();
    ASSERT_TRUE(target->SetShaderParams(3, 10, 1, 4, plane));
    target->DrawTriangles(corners, infos, texCoords, 3);
    target->End();
    int pitch = 0, second = 0, width = 0, height = 0;
    // Scan 3 is stored as 4. Block 65540 is stored as 65541 = 65536 + 5, so the low part is 5 and
    // the high part 1. The size agrees with the formula in levelAt: 10 / 2 * 4 * 5 = 100.
    EXPECT_EQ(*static_cast<Pixel*>(target->Map(pitch, second, width, height)), (Pixel{4, 5, 1, 100}));

    const GLuint last = target->getTextureForTreeIndex(3)->getTextureId();
    target.reset();
    EXPECT_FALSE(glIsTexture(last));
}

} // namespace
