/*
 * Runs the point shaders on random points and compares what they write with a CPU model of the
 * same rules. Each draw packs the points into the record layout chosen by the test parameter,
 * places each cell on a known pixel, and reads three textures back: colour, normal and position.
 * The model returns either those three values or nothing for a dropped point, and expectAt
 * compares them at the point's own pixel. Further tests look at point size, limit planes, splat
 * shapes and previews by counting covered pixels.
 */
#include <support/random.h>
#include <tests/render/device_fixture.h>
#include <vistrane/platform/math/normals.h>

#include <algorithm>
#include <numbers>
#include <optional>

namespace render_test {
namespace {

// One point before packing. Cell coordinates must fit 12 bits for the 12-byte records, and in both
// layouts the normal index has 14 bits and the layer 7.
struct Point {
    VqVector3T<unsigned> cell;
    VqVector4T<unsigned> colour{255, 255, 255, 255};
    unsigned normal = 0, layer = 0, classification = 0;
    bool selected = false, filtered = false, clipped = false;
};

// The shader inputs for one draw, with defaults under which an ordinary point is shown in its own
// colour: mode 2, no box, and the third layer property, visibility, set to 1.
struct Settings {
    VqTransform transform{};
    VqVector3f offset{};
    float scale = 1, size = 1;
    int mode = 2, transition = 0, addressing = 0, hasNormals = 1, useBox = 0, highlight = 0, showClasses = 0;
    // -1 lets each point use its own layer, and 2 lets it use its own selected flag; other values
    // override the points.
    int parentLayer = -1, parentSelected = 2, hovered = 0;
    // The box height is negative because distances to the planes are negative inside the box, so
    // their quotient runs upwards from 0.
    float low = 0, high = 1, clipLow = 0, clipHigh = 1, dimmest = 0, brightest = 1, boxHeight = -1;
    VqVector3f nodeColour{};
    std::vector<VqVector4f> planes{6}, layerColours{64}, layerProperties{64, {0, 0, 1, 0}}, layerHover{64};
    std::vector<VqVector4f> classes{256, white};
};

struct Outputs {
    VqVector4f colour, normal, position;
};

constexpr VqVector4f rampStart{1, 0.2f, 0, 1}, rampEnd{0, 0.6f, 1, 0.5f};

/// Two texels, filtered linearly between their centres.
VqVector4f ramp(double t) {
    // The texel centres lie at 0.25 and 0.75, so t = 0.25 gives the pure start colour, 0.5 the
    // even mix and 0.75 the pure end colour. Beyond the centres the colour is clamped.
    return VqVector4f::lerp(rampStart, rampEnd, static_cast<float>(std::clamp(2 * t - 0.5, 0.0, 1.0)));
}

/// What the point programs should write for a point; nothing when they should drop it.
std::optional<Outputs> model(const Point& point, const Settings& s, bool lidar) {
    // Scale and offset apply in the local frame, before the transform rotates and moves the point.
    // Doubles keep the model's own rounding well below the test tolerances.
    const VqVector3d world = s.transform * (VqVector3d(s.offset) + VqVector3d(point.cell) * s.scale);
    const VqVector3d turned = s.transform.rotateOnly(VqVector3d(NormalUtils::normalForIndex(point.normal)));
    // Maps components from -1..1 to 0..1 for storage, so a normal along +z becomes (0.5, 0.5, 1).
    // Points without normals get white.
    const VqVector4f normal = s.hasNormals ? VqVector4f(VqVector3f((turned + VqVector3d(1, 1, 1)) / 2), 1) : white;
    // The signed distance to a limit plane, negative inside the box.
    const auto distance = [&](int i) { return VqVector4d(s.planes[i]).dot({world, 1}); };

    const VqVector4f own = VqVector4f(point.colour) / 255, node(s.nodeColour, 1), grey = white / 2;
    const VqVector4f height = ramp((world.z - s.low) / (s.high - s.low)), intensity = ramp(own.w);
    const VqVector4f boxHeight = ramp(distance(0) / s.boxHeight);
    // Indexed by the mode. The table below is indexed by the digits of a transition and has
    // another order, with the node colour in two places, so the two cannot be merged.
    const VqVector4f single[] = {height, intensity, own, normal, node, boxHeight, grey};
    const VqVector4f blended[] = {own, height, intensity, node, normal, boxHeight, node, grey};

    // Layer and box rules may still add to this flag; nothing below clears it. The class alpha
    // acts as a visibility switch for lidar records.
    bool dropped = point.filtered || point.clipped || (lidar && s.classes[point.classification].w <= 0.1f);
    VqVector4f colour = single[s.mode];
    // The first matching branch wins: class colours hide a running transition, and either of them
    // skips the clip ranges entirely.
    if (lidar && s.showClasses) {
        colour = s.classes[point.classification];
    } else if (s.transition) {
        // The decimal digits hold source, target and progress: 12500 blends from entry 1, height,
        // to entry 2, intensity, with weight 500 / 999.
        colour = VqVector4f::lerp(blended[s.transition / 10000], blended[s.transition / 1000 % 10],
                                  static_cast<float>(s.transition % 1000) / 999);
    } else if ((s.mode == 0 && (world.z < s.clipLow || world.z > s.clipHigh)) ||
               (s.mode == 1 && (own.w < s.dimmest || own.w > s.brightest))) {
        // Outside the clip range, addressing 1 falls back to the point's own colour, 2 drops the
        // point, and 0 leaves the ramp colour.
        colour = s.addressing == 1 ? own : colour;
        dropped |= s.addressing == 2;
    }
    for (int i = 0; s.useBox && i < 6; ++i) {
        // Points are dropped from 1 mm inside a plane outwards. Those within 5 cm turn red when
        // highlighting is on, before the layer tints below are mixed in.
        dropped |= distance(i) > -0.001;
        if (s.highlight && distance(i) > -0.05)
            colour = {1, 0, 0, 0};
    }
    // Layers from 64 up have no table entry, so such points skip the tints and also the visibility
    // test.
    if (const int layer = s.parentLayer == -1 ? static_cast<int>(point.layer) : s.parentLayer; layer < 64) {
        const VqVector4f tint(s.layerColours[layer].xyz(), 1), properties = s.layerProperties[layer];
        dropped |= layer == 61 || !properties.z;
        // Order matters: each step mixes into the result of the previous one, so a point that is
        // hovered and selected gets several blends.
        if (s.layerHover[layer].x)
            colour = colour * 0.3f + tint * 0.7f;
        if (s.layerHover[layer].y)
            colour = (colour + tint) / 2;
        const bool selected = s.parentSelected == 2 ? point.selected : s.parentSelected;
        // Selected points on layer 0 go three quarters towards white. On other layers the tint is
        // mixed in unless one of the first two properties is set.
        if (selected && layer == 0)
            colour = colour * 0.25f + white * 0.75f;
        else if (selected && !properties.x && !properties.y)
            colour = (colour + tint) / 2;
    }
    return dropped ? std::nullopt : std::optional(Outputs{colour, normal, {VqVector3f(world), 1}});
}

// Packs the points and draws them from client memory, so no array buffer may be bound and the
// words must live until glDrawArrays returns.
void drawRecords(alHardwareShader& shader, const std::vector<Point>& points, bool lidar) {
    std::vector<std::uint32_t> words;
    for (const Point& p : points) {
        const auto [r, g, b, a] = p.colour;
        const auto bits = [](unsigned value) { return std::bit_cast<std::uint32_t>(static_cast<float>(value)); };
        const unsigned selected = p.selected, hidden = p.filtered | p.clipped << 1;
        // Five words: three float coordinates, the colour with red in the lowest byte, and a word
        // with the normal in bits 0-13, class in 14-21, layer in 22-28, selection in 29 and the
        // two hiding flags in 30-31.
        if (lidar)
            words.insert(words.end(),
                         {bits(p.cell.x), bits(p.cell.y), bits(p.cell.z), r | g << 8 | b << 16 | a << 24,
                          p.normal | p.classification << 14 | p.layer << 22 | selected << 29 | hidden << 30});
        else
            words.insert(words.end(), {p.cell.x | p.cell.y << 12 | p.layer << 24 | selected << 31,
                                       p.cell.z | p.normal << 12 | hidden << 26 | p.classification << 28,
                                       r << 24 | g << 16 | b << 8 | a});
    }
    const auto enable = [&](const char* name) {
        const int location = shader.getAttributeLocation(name);
        glEnableVertexAttribArray(location);
        return location;
    };
    // Saves the array pointers and enabled flags, so the matching pop undoes everything set up
    // here.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (lidar) {
        glVertexAttribPointer(enable("xyz_in"), 3, GL_FLOAT, GL_FALSE, 20, &words[0]);
        glVertexAttribPointer(enable("color_in"), 4, GL_UNSIGNED_BYTE, GL_FALSE, 20, &words[3]);
        glVertexAttribIPointer(enable("misc_in"), 1, GL_UNSIGNED_INT, 20, &words[4]);
    } else {
        glVertexAttribIPointer(enable("voxel_in"), 3, GL_UNSIGNED_INT, 12, &words[0]);
    }
    glDrawArrays(GL_POINTS, 0, static_cast<int>(points.size()));
    glPopClientAttrib();
}

/// The parameter chooses the 20-byte records.
class PointPrograms : public DeviceTest, public testing::WithParamInterface<bool> {
protected:
    // 16 points per row, 6 pixels apart, make a target 96 pixels wide, so points of size 3 cannot
    // touch.
    static constexpr int spacing = 6, perRow = 16, targetSide = spacing * perRow;

    void SetUp() override {
        DeviceTest::SetUp();
        using namespace AttachmentKind;
        // Three attachments in the order of the fields of Outputs, which expectAt relies on.
        buffers = &target(targetSide, targetSide, {Position, Position, Position});
        gradient = texture({rampStart, rampEnd}, 1, L"", alSamplerState::linearClamped());
    }

    /// The camera puts cell (x, y) on the centre of pixel (x, y), whatever the placement.
    template <class Shader>
    void begin(Shader& shader, const Settings& s) {
        VqProjection pixels;
        // The half-cell shift puts cell 0 at window coordinate 0.5, a pixel centre. Depth spans
        // -5000 to 5000 and so holds all 12-bit z values even at scale 1.
        pixels.setOrthographic(-0.5 * s.scale, (targetSide - 0.5) * s.scale, -0.5 * s.scale,
                               (targetSide - 0.5) * s.scale, -5000, 5000);
        renderer.setViewportParameters(0, 0, targetSide, targetSide);
        renderer.setMatrix(pixels, MatrixStack::Projection);
        // The inverse of the placement cancels what the shader applies, leaving scale * cell, so
        // the pixel does not depend on the random pose.
        renderer.setMatrix((s.transform * VqTransform::translation(VqVector3d(s.offset))).getInverse(),
                           MatrixStack::ModelView);
        buffers->beginUsage();
        wipe();
        renderer.beginFrame();
        shader.beginUse();
        shader.setSampler(shader.normalLookUpTable, renderer.getNormalTexture(), true);
        shader.setInth(shader.hasNormals, s.hasNormals);
        shader.setMatrix3h(shader.normalMatrixData, s.transform.getRotation());
        shader.setMatrix4h(shader.objectTransform, s.transform);
        shader.setFloath(shader.rawPointScale, s.scale);
        shader.setFloath(shader.pointSize, s.size);
        shader.setVector3h(shader.lowerLeftOffset, s.offset);
    }

    // Closes what begin opened, in reverse order, and reads the textures after the target has been
    // released.
    void finish(alHardwareShader& shader, const std::vector<Point>& points) {
        drawRecords(shader, points, GetParam());
        shader.endUse();
        renderer.endFrame();
        buffers->endUsage();
        for (int i = 0; i < 3; ++i)
            drawn[i] = texelsOf(buffers->getTexture(i));
    }

    // Sets all inputs through handles, whatever the mode, so no value from an earlier draw can
    // leak into this one.
    void draw(const std::vector<Point>& points, const Settings& s) {
        auto& p = program<PointShaderOGL>(GetParam() ? ShaderName::lidarPoints : ShaderName::terrestrialPoints);
        begin(p, s);
        p.setSampler(p.gradientTexture, gradient, true);
        for (const auto& [handle, value] : {std::pair(p.pointCloudColorType, s.mode),
                                            {p.colorDisplayType4Trans, s.transition},
                                            {p.colorDisplayAddressingMode, s.addressing},
                                            {p.useLimitBox, s.useBox},
                                            {p.highLightLimitBox, s.highlight},
                                            {p.parentLayerIndex, s.parentLayer},
                                            {p.parentIsInTempSelection, s.parentSelected},
                                            {p.mouseHovered, s.hovered}})
            p.setInth(handle, value);
        for (const auto& [handle, value] : {std::pair(p.minHeightZ, s.low),
                                            {p.maxHeightZ, s.high},
                                            {p.minClipHeightZ, s.clipLow},
                                            {p.maxClipHeightZ, s.clipHigh},
                                            {p.minClipIntensity, s.dimmest},
                                            {p.maxClipIntensity, s.brightest},
                                            {p.limitBoxZHeight, s.boxHeight},
                                            {p.pointScaleOrtho, scaleOrtho},
                                            {p.pointScalePersp, scalePersp}})
            p.setFloath(handle, value);
        p.setVector2h(p.viewportSize, {targetSide, targetSide});
        p.setVector3h(p.nodeColor, s.nodeColour);
        p.setVector4Arrayh(p.limitBoxPlanes, s.planes.data(), 6);
        p.setVector4Arrayh(p.layerColor, s.layerColours.data(), 64);
        p.setVector4Arrayh(p.layerProperties, s.layerProperties.data(), 64);
        p.setVector4Arrayh(p.layerHoverSelected, s.layerHover.data(), 64);
        // Class colours exist just in the lidar shader, so the cast is null for the other record
        // type.
        if (auto* lidar = dynamic_cast<alLidarVoxelShader20BytesOGL*>(&p)) {
            p.setVector4Arrayh(lidar->lidarClassification, s.classes.data(), 256);
            p.setInth(lidar->showLidarClassification, s.showClasses);
        }
        finish(p, points);
    }

    // Reads the pixel at the cell's x and y, which must both be below 96. Colour gets the widest
    // tolerance, as it passes through ramps and several blends.
    void expectAt(const Point& point, const Outputs& expected) const {
        const std::size_t pixel = point.cell.y * targetSide + point.cell.x;
        ASSERT_THAT(drawn[0][pixel], IsColour(expected.colour, 0.005));
        ASSERT_THAT(drawn[1][pixel], IsColour(expected.normal, 1e-5));
        ASSERT_THAT(drawn[2][pixel], IsColour(expected.position, 1e-4));
    }

    // Counts pixels by the position's w, which is 1 where a point was written.
    int covered() const { return static_cast<int>(std::ranges::count(drawn[2], 1.0f, &VqVector4f::w)); }

    bool chance(double probability) { return random.real(0, 1) < probability; }
    unsigned below(int limit) { return static_cast<unsigned>(random.integer(0, limit - 1)); }

    std::vector<Point> randomPoints() {
        std::vector<Point> points;
        for (unsigned i = 0; i < perRow * perRow; ++i) {
            // Favours the layers with special rules: 20% of the points go to layer 0 and 8% to
            // layer 61, and a few of the rest can land at 64 or above, outside the tables.
            const unsigned layer = chance(0.2) ? 0 : chance(0.1) ? 61 : below(chance(0.1) ? 128 : 64);
            points.push_back({{i % perRow * spacing + 3, i / perRow * spacing + 3, below(4096)},
                              {below(256), below(256), below(256), below(256)},
                              below(1 << 14),
                              layer,
                              below(256),
                              chance(0.5),
                              chance(0.05),
                              chance(0.05)});
        }
        return points;
    }

    Settings randomSettings(int round) {
        Settings s{.transform = random.pose(3), .offset = VqVector3f(random.vector(-2, 2)), .scale = 0.001f, .size = 3};
        // At scale 0.001 the cloud is about 0.1 wide and 4.1 deep, so this local point is near its
        // centre. The height ranges and planes below are placed around it to cut through the
        // cloud.
        const VqVector3d middle = s.transform * (VqVector3d(s.offset) + VqVector3d(0.05, 0.05, 2));
        const auto z = static_cast<float>(middle.z);
        // Remainders by 7 and 3 meet in all 21 combinations within the first 42 rounds, twice
        // each.
        s.mode = round % 7;
        s.addressing = round % 3;
        // The last 16 rounds use transitions: round 42 has source 42 % 8 = 2 and target 21 % 8 =
        // 5, giving 25000 plus the progress.
        s.transition = round < 42 ? 0 : round % 8 * 10000 + round / 2 % 8 * 1000 + random.integer(1, 999);
        s.hasNormals = chance(0.8), s.useBox = chance(0.5), s.highlight = chance(0.5), s.showClasses = round % 5 == 4;
        s.parentLayer = chance(0.8) ? -1 : random.integer(0, 60);
        s.parentSelected = random.integer(0, 2);
        s.low = z - 1, s.high = z + 1.5f, s.clipLow = z - 0.5f, s.clipHigh = z + 0.3f;
        s.dimmest = 0.25f, s.brightest = 0.7f, s.boxHeight = -2;
        s.nodeColour = VqVector3f(random.vector(0, 1));
        for (VqVector4f& plane : s.planes) {
            const VqVector3d outward = random.direction();
            // Puts the centre between 0.3 and 1.5 inside each plane, so the centre survives while
            // the far ends of the cloud may be cut off.
            plane = VqVector4f(VqVector4d(outward, -outward.dot(middle) - random.real(0.3, 1.5)));
        }
        for (int layer = 0; layer < 64; ++layer) {
            // The alpha of 0 shows that tints take their alpha as 1 and not from this table.
            s.layerColours[layer] = {VqVector3f(random.vector(0, 1)), 0};
            s.layerProperties[layer] = VqVector4f(chance(0.2), chance(0.2), chance(0.9), 0);
            s.layerHover[layer] = VqVector4f(chance(0.2), chance(0.2), 0, 0);
        }
        for (VqVector4f& colour : s.classes)
            colour = {VqVector3f(random.vector(0, 1)), chance(0.1) ? 0.05f : 0.8f};
        return s;
    }

    void compareWithModel() {
        int shown = 0, dropped = 0;
        // 42 rounds with plain modes and 16 with transitions, 256 points each, so 14848
        // comparisons.
        for (int round = 0; round < 58; ++round) {
            SCOPED_TRACE(round);
            const Settings settings = randomSettings(round);
            const auto points = randomPoints();
            draw(points, settings);
            for (const Point& point : points) {
                const auto expected = model(point, settings, GetParam());
                ++(expected ? shown : dropped);
                // For a dropped point the pixel must still hold what wipe left, which a default
                // Outputs stands for.
                expectAt(point, expected.value_or(Outputs()));
                // A failed ASSERT inside expectAt leaves just that function, so the loop has to
                // stop by itself.
                if (HasFailure())
                    return;
            }
        }
        // Guards against random settings that show or drop nearly everything, which would make the
        // comparison say little.
        EXPECT_GT(std::min(shown, dropped), 3000);
    }

    support::Random random;
    alRenderTarget* buffers = nullptr;
    alHardwareTexture* gradient = nullptr;
    float scaleOrtho = 1, scalePersp = 0;
    std::vector<VqVector4f> drawn[3];
};

TEST_P(PointPrograms, PointsMatchTheModel) {
    compareWithModel();
}

TEST_P(PointPrograms, SplatsMatchTheModel) {
    renderer.setRenderingSplats(true);
    compareWithModel();
}

TEST_P(PointPrograms, PreviewsShowEveryPointInItsOwnColour) {
    const Settings placed = randomSettings(0);
    const Settings plain{.transform = placed.transform, .offset = placed.offset, .scale = placed.scale};
    auto& shader = program<PreviewShaderOGL>(GetParam() ? ShaderName::lidarPreview : ShaderName::terrestrialPreview);
    EXPECT_TRUE(shader.alGetUniformHandles());
    const auto points = randomPoints();
    begin(shader, plain);
    finish(shader, points);
    for (const Point& point : points) {
        // Passes on just cell, colour and normal. The flags and the layer stay at defaults that
        // never drop a point, so the optional can be dereferenced.
        Outputs expected = *model({point.cell, point.colour, point.normal}, plain, false);
        expected.position = white;
        ASSERT_NO_FATAL_FAILURE(expectAt(point, expected));
    }
}

TEST_P(PointPrograms, DrawWithoutARampWhateverUnitsWereUsedBefore) {
    const Point point{{40, 40, 0}};
    alHardwareTexture* const unrelated = texture({red, red}, 2);
    alHardwareTexture* const realRamp = std::exchange(gradient, nullptr);
    draw({point}, {});
    EXPECT_EQ(covered(), 1);

    gradient = realRamp;
    draw({point}, {});
    gradient = nullptr;
    unrelated->bindTexture(); // The normal table now lands where the ramp was.
    draw({point}, {});
    unrelated->unbindTexture();
    EXPECT_EQ(covered(), 1);
}

TEST_P(PointPrograms, DropPointsWithinAMillimetreOfALimitPlane) {
    Settings settings{.useBox = 1};
    for (const auto& [gap, expected] : {std::pair(0.0009f, 0), {0.0011f, 1}}) {
        // The point lies at z = 0, so its distance to each plane is -gap: -0.0009 is above the
        // -0.001 limit and drops it, while -0.0011 keeps it.
        settings.planes.assign(6, {0, 0, 1, -gap});
        draw({{{40, 40, 0}}}, settings);
        EXPECT_EQ(covered(), expected);
    }
}

TEST_P(PointPrograms, PointsTakeTheirSizeUnlessHovered) {
    draw({{{40, 40, 0}}}, {.size = 7});
    // A square of 7 by 7 pixels. When hovered, the given size gives way to one of 4 by 4.
    EXPECT_EQ(covered(), 49);
    draw({{{40, 40, 0}}}, {.size = 7, .hovered = 1});
    EXPECT_EQ(covered(), 16);
}

TEST_P(PointPrograms, AFacingSplatIsADiscAndATiltedOneAnEllipse) {
    renderer.setRenderingSplats(true);
    const auto areaOf = [&](VqVector3d normal, float size) {
        draw({{.cell = {48, 48, 4000}, .normal = static_cast<unsigned>(NormalUtils::indexForNormal(normal))}},
             {.size = size});
        return covered();
    };
    const auto shows = [&](int dx, int dy) { return drawn[2][(48 + dy) * targetSide + 48 + dx].w == 1; };
    // Size is a diameter, so 40 gives a radius of 20 pixels. The tolerance of 3% absorbs the pixel
    // steps along the edge.
    const double disc = std::numbers::pi * 20 * 20;

    EXPECT_NEAR(areaOf({0, 0, 1}, 40), disc, 0.03 * disc);
    // (16, 16) is about 22.6 pixels from the centre: outside the disc, but inside its enclosing
    // square.
    EXPECT_TRUE(shows(19, 0) && shows(0, -19) && !shows(16, 16));
    // This normal has length 2 and z = 1, so it is tilted by 60 degrees. The disc narrows to a
    // half-width of 10 along x and keeps 20 along y, which halves the area.
    EXPECT_NEAR(areaOf({std::sqrt(3.0), 0, 1}, 40), disc / 2, 0.03 * disc);
    EXPECT_TRUE(shows(0, 18) && shows(9, 0) && !shows(12, 0));

    // 4 + 16000 / 4000 = 8, and size 5 times 8 is the same 40 pixels as before.
    scaleOrtho = 4, scalePersp = 4 * 4000; // 8 pixels at this distance.
    EXPECT_NEAR(areaOf({0, 0, 1}, 5), disc, 0.03 * disc);
    // With the cap, 2.5 * 16 is again 40, so the same disc is expected.
    scaleOrtho = 1000; // Capped at 16.
    EXPECT_NEAR(areaOf({0, 0, 1}, 2.5f), disc, 0.03 * disc);
}

INSTANTIATE_TEST_SUITE_P(Records, PointPrograms, testing::Bool(),
                         [](const auto& info) { return info.param ? "Lidar" : "Terrestrial"; });

} // namespace
} // namespace render_test
