/*
 * Builds the programs that the renderer starts with and registers them by name. One call walks a
 * table of names, sources and policies; each row leaves a registered program alone, reloads it, or
 * builds a new one with the shader class set for that row. The first failure stops the walk, and
 * rows finished before it stay registered, so a repeated call meets them and applies their
 * policies.
 */
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/point_shaders.h>
#include <vistrane/render/shader_sources.h>

namespace Calvenor::Vistrane::Engine {
namespace {

using namespace RenderShaders;

// The most vertices that the geometry stage may emit for one point: a strip of four makes two
// triangles, enough for a quad.
constexpr int splatCorners = 4;

struct Sources {
    const char* vertex;
    const char* fragment;
    const char* geometry = nullptr;
};

/// Null when the program does not load.
template <class Shader = alHardwareShaderOGL>
std::unique_ptr<alHardwareShader> build(const wchar_t* name, const Sources& sources) {
    auto shader = std::make_unique<Shader>(name);
    shader->setShaders(sources.vertex, sources.fragment, sources.geometry);
    // OpenGL applies these geometry settings when a program is linked, so they have to be in place
    // before `loadShader`.
    if (sources.geometry) {
        shader->setInputGeometryType(GL_POINTS);
        shader->setOuputGeometryType(GL_TRIANGLE_STRIP);
        shader->setMaxVerticesOut(splatCorners);
    }
    std::wstring errors;
    if (!shader->loadShader(errors))
        return nullptr;
    // Uniform locations exist only after a link, hence the call after loading. For a shader class
    // without this method the branch is discarded at compile time.
    if constexpr (requires { shader->alGetUniformHandles(); })
        shader->alGetUniformHandles();
    return shader;
}

/// What becomes of a program that is registered under the name already.
enum class Existing { Replace, Keep, Reload };

struct Program {
    const wchar_t* name;
    Sources sources;
    Existing existing = Existing::Reload;
    std::unique_ptr<alHardwareShader> (*make)(const wchar_t*, const Sources&) = build;
};

std::vector<Program> catalogue(bool splats) {
    using namespace ShaderName;
    // For points the geometry source stays null, so `build` skips the geometry settings. Both rows
    // that use this are marked Replace, because the right sources depend on `splats` and a reload
    // does not pass new ones.
    const auto pointsOrSplats = [splats](const char* pointStage, const char* splatStage) {
        return splats ? Sources{splatStage, splat_frag, splat_geom} : Sources{pointStage, point_frag};
    };
    return {
        {terrestrialPoints, pointsOrSplats(terrestrial_point_vert, terrestrial_splat_vert), Existing::Replace,
         build<alVoxelShader12BYTESoffsetHardwareShaderOGL>},
        {lidarPoints, pointsOrSplats(lidar_point_vert, lidar_splat_vert), Existing::Replace,
         build<alLidarVoxelShader20BytesOGL>},
        {occlusion, {occlusion_vert, occlusion_frag}, Existing::Keep},
        {occlusionDebug, {attribute_uv_vert, occlusion_debug_frag}, Existing::Keep},
        {terrestrialPreview,
         {terrestrial_preview_vert, point_frag},
         Existing::Reload,
         build<TerrestrialPreviewImageShaderOGL>},
        {lidarPreview, {lidar_preview_vert, point_frag}, Existing::Reload, build<LIDARPreviewImageShaderOGL>},
        {panorama, {panorama_vert, panorama_frag}},
        {deferredDirectionalLight, {textured_vert, mixed_scene_light_frag}},
        {depthWrite, {textured_vert, depth_write_frag}},
        {flatTexture, {textured_vert, flat_texture_frag}},
        {ramp, {textured_vert, ramp_frag}},
        {multipleTargets, {textured_vert, multiple_targets_frag}},
        {pointLighting,
         {point_lighting_vert, point_lighting_frag},
         Existing::Reload,
         build<alPointCloudHardwareShaderOGL>},
        {pointPhongLighting,
         {point_lighting_vert, point_phong_lighting_frag},
         Existing::Reload,
         build<alPointCloudPhongHardwareShaderOGL>},
        {spotLight, {textured_vert, spot_light_frag}},
        {omniLight, {textured_vert, omni_light_frag}},
        {directionalLight, {textured_vert, directional_light_frag}},
        {lightIcon, {textured_vert, light_icon_frag}},
        {text, {textured_vert, text_frag}},
        {icon, {attribute_uv_vert, icon_frag}},
    };
}

bool provide(alHardwareRenderer& renderer, const Program& program) {
    alHardwareShader* registered = renderer.getShader(program.name);
    // Reload works on the registered object and ignores the row's sources. A name that is not
    // registered yet gets built whatever its policy.
    if (registered && program.existing != Existing::Replace) {
        std::wstring errors;
        return program.existing == Existing::Keep || registered->loadShader(errors);
    }
    // The old program goes only once the new one works.
    auto shader = program.make(program.name, program.sources);
    if (!shader)
        return false;
    // Removal goes by name, so after `addShader` it would delete the new program too.
    renderer.removeShader(program.name);
    return renderer.addShader(shader.release());
}

} // namespace

bool alHardwareRendererOGL::initializeDefaultShaders() {
    for (const Program& program : catalogue(isRenderingSplats())) {
        // From the second row on, this also catches an error left by the row before; the final
        // return covers the last row.
        if (glFailed() || !provide(*this, program))
            return false;
    }
    return !glFailed();
}

} // namespace Calvenor::Vistrane::Engine
