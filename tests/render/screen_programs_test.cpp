/*
 * Draws a full-screen quad with one shader program at a time and compares the pixels with the same
 * formula worked out on the CPU. SetUp makes random surfaces, keeps them as plain records for the
 * formulas and packs them into three textures for the shaders. A test calls begin or beginLight,
 * which bind target and program, sets further uniforms and hands a formula to expectEverywhere,
 * which draws, unbinds both and compares. Target and textures have the same side, so pixel i
 * stands for surfaces[i].
 */
#include <support/random.h>
#include <tests/render/device_fixture.h>

namespace render_test {
namespace {

// Corners and coordinates run in the same order, so with equal sides a pixel's centre falls on a
// texel's centre: the first of eight columns samples at 0.5 / 8.
constexpr VqVector3f quad[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
constexpr VqVector2f quadUv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

VqVector4f times(const VqVector4f& a, const VqVector4f& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

/// Runs a program over a small float target, with random textures of the same size as a deferred target.
class ScreenPrograms : public DeviceTest {
protected:
    static constexpr int targetSide = 8;

    struct Surface {
        VqVector4f colour;
        VqVector3f normal, position;
        bool background;
        int row;
    };

    void SetUp() override {
        DeviceTest::SetUp();
        using namespace AttachmentKind;
        output = &target(targetSide, targetSide, {Position, Position, Position, DepthStencil});
        renderer.setViewportParameters(0, 0, targetSide, targetSide);
        VqProjection lens;
        lens.setPerspective(30, 1, 1, 10);
        // Takes device coordinates back to world space. SetUp places the surfaces with it and
        // begin hands it to the shaders as invMat, so both sides must find the same position.
        inverse = (lens * VqTransform::lookAt(VqVector3d(eye), {}, {0, 0, 1})).getInverse();

        std::vector<VqVector4f> normals, depths;
        for (int i = 0; i < targetSide * targetSide; ++i) {
            // Each fifth texel gets a depth of exactly 1 and counts as background; the others stay
            // at 0.9 or less, well away from it.
            const double depth = i % 5 == 0 ? 1 : random.real(0.2, 0.9);
            // Pixel centres in device space: i = 10 is column 2 of row 1, giving x = 2.5 / 8 * 2 -
            // 1 = -0.375 and y = -0.625.
            const VqVector3d device((i % targetSide + 0.5) / targetSide * 2 - 1,
                                    (i / targetSide + 0.5) / targetSide * 2 - 1, depth * 2 - 1);
            const Surface surface{{VqVector3f(random.vector(0, 1)), 0.5f},
                                  VqVector3f(random.direction()),
                                  VqVector3f(inverse.transformPoint(device)),
                                  depth == 1,
                                  i / targetSide};
            surfaces.push_back(surface);
            colours.push_back(surface.colour);
            normals.emplace_back((surface.normal + VqVector3f(1, 1, 1)) / 2, 1);
            depths.emplace_back(depth, 0, 0, 1);
        }
        colourMap = texture(colours, targetSide);
        normalMap = texture(normals, targetSide);
        depthMap = texture(depths, targetSide);
    }

    alHardwareShader& begin(const wchar_t* name) {
        output->beginUsage();
        wipe();
        alHardwareShader& shader = program(name);
        shader.beginUse();
        // Programs name their maps differently. setSampler answers false for a name that a program
        // lacks, and ignoring that answer lets one list serve programs with different names.
        for (const auto& [sampler, map] :
             {std::pair("tex", colourMap), {"tex0", colourMap}, {"tex1", normalMap}, {"tex3", depthMap}})
            shader.setSampler(sampler, map, true);
        shader.setMatrix4("invMat", inverse);
        return shader;
    }

    alHardwareShader& beginLight(const wchar_t* name) {
        alHardwareShader& shader = begin(name);
        shader.setVector4("lightColor", light);
        shader.setVector3("lightDirection", direction);
        shader.setVector3("lightPos", lamp);
        return shader;
    }

    // Ends the program and the target before reading, and stops at the first wrong pixel. The
    // assertion leaves only this function, so the calling test runs on.
    template <class Formula>
    void expectEverywhere(alHardwareShader& shader, Formula formula, std::vector<alVertexAttribute> attributes = {}) {
        for (const char* name : {"texCoordIn", "uvCoords"})
            attributes.push_back(
                {static_cast<unsigned>(shader.getAttributeLocation(name)), 2, GL_FLOAT, 0, false, quadUv});
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, quadUv);
        renderer.drawPrimitive(GL_QUADS, quad, attributes, 4);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        shader.endUse();
        output->endUsage();
        const auto drawn = texelsOf(output->getTexture(0));
        for (std::size_t i = 0; i < drawn.size(); ++i)
            ASSERT_THAT(drawn[i], IsColour(formula(surfaces[i]), tolerance)) << "pixel " << i;
    }

    static constexpr VqVector3f eye{3, -2, 1}, lamp{2, -2, 2};
    static constexpr VqVector4f light{0.9f, 0.7f, 0.8f, 0.6f};
    const VqVector3f direction = VqVector3f(-1, 1, -1.5f).normalized();
    double tolerance = 1e-3;
    support::Random random;
    alRenderTarget* output = nullptr;
    alHardwareTexture *colourMap = nullptr, *normalMap = nullptr, *depthMap = nullptr;
    VqProjection inverse;
    std::vector<Surface> surfaces;
    std::vector<VqVector4f> colours;
};

TEST_F(ScreenPrograms, PointLightingFollowsItsFormulas) {
    struct Switches {
        int lit, doubleSided, edges, edgeMode;
    };
    const auto lit = [&](const Surface& s, const Switches& on, bool phong) {
        if (!on.lit)
            return phong ? s.colour.xyz() : times(s.colour, light).xyz();
        const VqVector3f view = (eye - s.position).normalized();
        const float signedCosine = -direction.dot(s.normal);
        const float cosine = on.doubleSided || on.edges ? std::abs(signedCosine) : signedCosine;
        const VqVector3f diffuse = times(s.colour, light).xyz();
        // Edge lighting turns the shading round: a cosine of 0.9 leaves 0.1 of the light, and one
        // of 0.4 or less gets the full 0.6. Mode 2 also dims what faces the eye.
        if (on.edges)
            return diffuse * (1 - std::max(0.4f, cosine)) * (on.edgeMode == 2 ? 1 - view.dot(s.normal) : 1);
        // The mirrored light direction, d - 2(d.n)n, against the view. It uses the signed cosine
        // even for double-sided surfaces.
        const float mirror = view.dot(direction + s.normal * (2 * signedCosine));
        const float specular = phong && cosine > 0 && mirror > 0 ? std::pow(mirror, 3.0f) : 0;
        return diffuse * std::max(0.4f, cosine) + light.xyz() * specular;
    };
    // The first case has lighting off and the other switches on, which must then have no effect.
    const Switches cases[] = {{0, 1, 1, 2}, {1, 0, 0, 2}, {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 1, 2}};
    constexpr VqVector4f bottom{0.1f, 0.2f, 0.3f, 0}, top{0.9f, 0.5f, 0.1f, 0.8f};
    // Odd rounds use the phong program and the last ten blend. Round 13 is phong, blends, and
    // takes case 6 % 5 = 1 first and case 8 % 5 = 3 second.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const bool phong = round % 2, blend = round >= 10;
        const Switches first = cases[round / 2 % 5], second = cases[(round / 2 + 2) % 5];
        beginLight(phong ? ShaderName::pointPhongLighting : ShaderName::pointLighting);
        auto& p = program<LightingShaderOGL>(phong ? ShaderName::pointPhongLighting : ShaderName::pointLighting);
        for (const auto& [handle, value] : {std::pair(p.useLighting, first.lit),
                                            {p.doubleSided, first.doubleSided},
                                            {p.edgeLighting, first.edges},
                                            {p.edgeLightingMode, first.edgeMode},
                                            {p.useLighting2, second.lit},
                                            {p.doubleSided2, second.doubleSided},
                                            {p.edgeLighting2, second.edges},
                                            {p.edgeLightingMode2, second.edgeMode},
                                            {p.transitionMode, blend}})
            p.setInth(handle, value);
        p.setFloath(p.interpFactor4VS, 0.25f);
        p.setVector3h(p.camPos, eye);
        p.setVector4h(p.botColor, bottom);
        p.setVector4h(p.topColor, top);
        p.setVector4h(p.screenDims, {99, targetSide, 0, 0});
        if (auto* shiny = dynamic_cast<alPointCloudPhongHardwareShaderOGL*>(&p))
            p.setFloath(shiny->specularShiness, 3);
        expectEverywhere(p, [&](const Surface& s) {
            // Background pixels show a gradient taken at the row's centre, alpha included: row 0
            // lies 0.5 / 8 = 0.0625 of the way from bottom to top.
            if (s.background)
                return VqVector4f::lerp(bottom, top, (static_cast<float>(s.row) + 0.5f) / targetSide);
            return VqVector4f(VqVector3f::lerp(lit(s, first, phong), lit(s, second, phong), blend ? 0.25f : 0), 1);
        });
    }
}

TEST_F(ScreenPrograms, SceneLightsFollowTheirFormulas) {
    // Scales alpha too, and takes no notice of the background flag, so background pixels are
    // expected to be lit like the others.
    const auto diffuse = [](const Surface& s, const VqVector3f& toLight) {
        return times(s.colour, light) * std::max(0.0f, toLight.normalized().dot(s.normal));
    };
    expectEverywhere(beginLight(L"alDirShader"), [&](const Surface& s) { return diffuse(s, -direction); });

    alHardwareShader& omni = beginLight(L"alOmniShader");
    omni.setFloat("invLightRadius", 0.3f);
    expectEverywhere(omni, [&](const Surface& s) {
        // The light fades linearly to nothing at 1 / 0.3, about 3.33 units; at distance 2 a factor
        // of 0.4 is left.
        return diffuse(s, lamp - s.position) * std::max(0.0f, 1 - lamp.distanceTo(s.position) * 0.3f);
    });

    alHardwareShader& spot = beginLight(L"alSpotShader");
    spot.setFloat("innerConeAngle", 0.8f);
    spot.setFloat("outerConeAngle", 0.7f);
    expectEverywhere(spot, [&](const Surface& s) {
        // The cone uniforms are on the scale of cosines. The expected light starts at 0.8 and is
        // full from 0.9 on, so a cosine of 0.85 gives half.
        const float cosine = (s.position - lamp).normalized().dot(direction);
        return diffuse(s, lamp - s.position) * std::clamp((cosine - 0.8f) / 0.1f, 0.0f, 1.0f);
    });
}

TEST_F(ScreenPrograms, MixedSceneLightShadesPointsOnly) {
    const auto run = [&](VqVector4f material, int edges, int skyBox, auto factor) {
        alHardwareTexture* materials = texture({material, material}, 2);
        alHardwareShader& shader = begin(L"alDirectionalLightShaderDeferred");
        // begin has put the depth map on tex3. This program takes depth from tex2, so tex3 has to
        // be set again, to the materials.
        shader.setSampler("tex2", depthMap, true);
        shader.setSampler("tex3", materials, true);
        shader.setVector3("lightColor", light.xyz());
        shader.setVector3("lightDirection", {0, -1, 0});
        shader.setInt("useLighting", 1);
        shader.setInt("edgeShader", edges);
        shader.setInt("useSkyBox", skyBox);
        glColor4fv(green.data());
        expectEverywhere(shader, [&](const Surface& s) {
            return s.background && !skyBox ? green : VqVector4f(times(s.colour, light).xyz() * factor(s), 1);
        });
    };
    // With the light pointing down the y axis the cosine is normal.y, mapped to 0..1, so 0.5 gives
    // 0.75. The edge variant below expects the rest, 0.25.
    run(white, 0, 0, [](const Surface& s) { return (1 + s.normal.y) / 2; });
    run(white, 1, 1, [](const Surface& s) { return (1 - s.normal.y) / 2; });
    // A material with 0.9 in its second component is expected unshaded, even with edgeShader on.
    run({1, 0.9f, 1, 1}, 1, 0, [](const Surface&) { return 1.0f; });
}

TEST_F(ScreenPrograms, PanoramaIsTintedByItsCubeFace) {
    // The longest component picks the face. Two directions are ties: (-1, 1, 1) belongs to
    // negative x, and (0, 1, 1) to z rather than y.
    const std::pair<VqVector3f, VqVector4f> faces[] = {
        {{2, 1, 1}, {1, 0.5f, 0.5f, 1}},  {{-1, 1, 1}, {1, 1, 0.5f, 1}}, {{0, 2, 1}, {0.5f, 1, 1, 1}},
        {{1, -2, 0}, {0.5f, 1, 0.5f, 1}}, {{0, 1, 1}, {1, 0.5f, 1, 1}},  {{1, 0, -2}, {0.5f, 0.5f, 1, 1}}};
    for (const auto& face : faces) {
        for (const int tinted : {0, 1}) {
            alHardwareShader& shader = begin(L"alPanoShader");
            shader.setInt("useCubeColors", tinted);
            glNormal3fv(face.first.data());
            expectEverywhere(shader, [&](const Surface& s) { return times(s.colour, tinted ? face.second : white); });
        }
    }
}

TEST_F(ScreenPrograms, OccludersEncodeTheirBlockWhereTheMaskIsSet) {
    // The results are multiples of 1 / 65535; the default tolerance would hide errors of up to 65
    // steps.
    tolerance = 1e-6;
    // The four corners carry the same pair, so it does not vary over the quad. 2 * 65535 + 1234
    // has to come out split into 1234 and 2, the tree index plus one as 7, and 250 equals 5 * 100
    // * 2 / 4, the 4 being the plane's value at z = 0 without its sign.
    const std::vector<VqVector2f> blocks(4, {2 * 65535 + 1234, 5});
    alHardwareShader& shader = begin(L"Occlusion Shader");
    shader.setInt("treeIndex", 6);
    shader.setVector4("nearPlaneEq", {0, 0, 1, -4});
    shader.setFloat("distanceNearPlane", 2);
    shader.setFloat("pixelSize", 100);
    expectEverywhere(
        shader, [](const Surface& s) { return s.colour.x < 0.5f ? VqVector4f() : VqVector4f(7, 1234, 2, 250) / 65535; },
        {{static_cast<unsigned>(shader.getAttributeLocation("voxInfo")), 2, GL_FLOAT, 0, false, blocks.data()}});

    alHardwareShader& debug = begin(L"Occlusion Shader Debug");
    debug.setVector4("nodeColor", light);
    expectEverywhere(debug, [](const Surface& s) { return s.colour.x < 0.5f ? VqVector4f() : light; });
}

TEST_F(ScreenPrograms, PlainProgramsPassTheirInputOn) {
    alHardwareShader& icon = begin(L"Icon Shader v2");
    icon.setVector4("color", light);
    expectEverywhere(icon, [](const Surface& s) { return times(s.colour, light); });

    expectEverywhere(begin(L"MRT Shader"), [](const Surface&) { return VqVector4f(0.9f, 0, 0, 1); });
    EXPECT_THAT(texelsOf(output->getTexture(1))[0], IsColour(VqVector4f(0, 0.9f, 0, 1), 1e-6));
    EXPECT_THAT(texelsOf(output->getTexture(2))[0], IsColour(VqVector4f(0, 0, 0.9f, 1), 1e-6));

    renderer.setDefaultStates();
    output->beginUsage();
    renderer.drawTexturedQuad(quad, quadUv, colourMap, L"alDepthWriteShader");
    output->endUsage();
    alHardwareShader& flat = program(L"Flat Texture Shader");
    std::vector<float> depths(targetSide * targetSide);
    // Bound again so that glReadPixels reads this target's depth, which the draw above has filled
    // from the red channel of colourMap.
    output->beginUsage();
    glReadPixels(0, 0, targetSide, targetSide, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    for (std::size_t i = 0; i < depths.size(); ++i)
        ASSERT_NEAR(depths[i], colours[i].x, 1e-5);
    begin(L"Flat Texture Shader");
    expectEverywhere(flat, [](const Surface& s) { return s.colour; });
}

} // namespace
} // namespace render_test
