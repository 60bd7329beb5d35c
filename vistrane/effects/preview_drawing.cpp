// The two passes of a `PreviewImage`, and their targets.

#include <vistrane/effects/preview_image.h>

#include <vistrane/effects/preview_points.h>
#include <vistrane/render/gl.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/point_shaders.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/veyra_camera.h>
#include <vistrane/voxel/point_arrays.h>
#include <vistrane/voxel/raw_point_converter.h>

#include <array>
#include <initializer_list>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Keeps what the host has switched on out of the picture, and lets programs set the size of points.
class ScopedPreviewState {
public:
    // The members are initialised before this body runs, so the host's attributes are saved and
    // its point size switch is read before anything changes.
    explicit ScopedPreviewState(alHardwareRenderer& renderer) : m_renderer(renderer) {
        for (const GLenum capability : {GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_CULL_FACE})
            glDisable(capability);
        renderer.setColorMask(ColorMask::All);
        renderer.beginFrame();
    }
    // The body runs before the members are destroyed: the frame ends first, then m_hostState puts
    // the host's attributes back.
    ~ScopedPreviewState() {
        if (!m_withinHostFrame)
            m_renderer.endFrame();
    }
    ScopedPreviewState(const ScopedPreviewState&) = delete;
    ScopedPreviewState& operator=(const ScopedPreviewState&) = delete;

private:
    alHardwareRenderer& m_renderer;
    // Covers what a preview changes: blending, alpha test and colour mask, the scissor test,
    // culling, and the viewport that beginUsage sets.
    ScopedAttributes m_hostState{GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_POLYGON_BIT | GL_VIEWPORT_BIT};
    // Point sizes already under program control are taken as the sign that the host is inside its
    // own frame. That frame must not be ended here, as the host still has to finish it.
    bool m_withinHostFrame = glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE);
};

/// Null unless every texture could be added.
std::unique_ptr<alRenderTarget> makeTarget(alHardwareRenderer& renderer, const wchar_t* name, int width, int height,
                                           std::initializer_list<const wchar_t*> colorNames, const wchar_t* depthName) {
    dropGLErrors(); // The renderer would take one that the host left for its own.
    std::unique_ptr<alRenderTarget> target(renderer.createRenderTarget(name, width, height, false));
    // After one failure the target is null and the remaining calls do nothing, so a partly
    // equipped target is not handed out.
    const auto add = [&](const wchar_t* textureName, int kind) {
        if (target && !target->addRenderTexture(width, height, textureName, alSamplerState::linearClamped(), kind,
                                                ImageFormat::RGBA8))
            target.reset();
    };
    for (const wchar_t* colorName : colorNames)
        add(colorName, AttachmentKind::Color);
    add(depthName, AttachmentKind::DepthStencil);
    return target;
}

// Draws the chosen levels of one scan with the program for its type of point. A name without a
// shader and a shader of another class both give null in the cast, and the scan is then left out
// without an error.
template <LoadedPoint Point>
void drawPoints(alHardwareRenderer& renderer, const wchar_t* programName, float pointSize, const VoxelTreeRunTime& scan,
                std::span<const VoxelRunTimeLod> levels) {
    auto* program = dynamic_cast<PreviewShaderOGL*>(renderer.getShader(programName));
    if (levels.empty() || !program || !program->beginUse())
        return;
    program->setSampler(program->normalLookUpTable, renderer.getNormalTexture(), true);
    program->setInth(program->hasNormals, scan.hasNormals());
    program->setFloath(program->rawPointScale, RawPointConverter::getFromRawPointScale());
    program->setFloath(program->pointSize, pointSize);
    // Normals are directions, so they get the rotation without the translation.
    program->setMatrix3h(program->normalMatrixData, scan.getTransform().getRotation());
    program->setMatrix4h(program->objectTransform, scan.getTransform());

    const PointArrays<Point> arrays(*program);
    for (const VoxelRunTimeLod& choice : levels) {
        // A block whose level holds no points, for example because the scan's file could not be
        // opened, is passed over.
        if (const auto points = chosenPoints<Point>(choice); !points.empty()) {
            // The offset differs from block to block, so it has to be set before each draw; the
            // uniforms above hold for the whole scan.
            program->setVector3h(program->lowerLeftOffset, originOf(choice));
            arrays.draw(points);
        }
    }
    program->endUse();
}

/// A quad over a whole target, in overlay coordinates.
struct TargetQuad {
    static constexpr float depth = -10;
    // Overlay y = 0 is paired with t = 1, the top of the texture, so the picture is not turned
    // upside down.
    static constexpr std::array<VqVector2f, 4> texCoords{{{0, 1}, {0, 0}, {1, 0}, {1, 1}}};

    explicit TargetQuad(const alRenderTarget& target)
        : size(static_cast<float>(target.getWidth()), static_cast<float>(target.getHeight())),
          corners{{{0, 0, depth}, {0, size.y, depth}, {size.x, size.y, depth}, {size.x, 0, depth}}} {}

    // Must stay declared before corners, whose initialiser reads it.
    VqVector2f size;
    std::array<VqVector3f, 4> corners;
};

// Carries the depth of the points from the deferred target into the target in use, without
// touching its colour.
void copyDepth(alHardwareRenderer& renderer, const alRenderTarget& deferred) {
    const TargetQuad quad(deferred);
    renderer.setDepthState({renderer.getDefaultDepthState().compareFunc, true, true});
    renderer.setColorMask(ColorMask::Nothing);
    renderer.drawTexturedQuad(quad.corners.data(), quad.texCoords.data(), deferred.getDepthTexture(),
                              ShaderName::depthWrite);
    // Shading follows and would leave no colour behind if the mask stayed closed.
    renderer.setColorMask(ColorMask::All);
}

/// Gives every point its own colour: all lighting is off.
void shade(alHardwareRenderer& renderer, const alRenderTarget& deferred, const alCamera& camera) {
    auto* program = dynamic_cast<LightingShaderOGL*>(renderer.getShader(ShaderName::pointLighting));
    if (!program || !program->beginUse())
        return;
    const TargetQuad quad(deferred);
    // Samplers and textures are paired by index, so the order in which makeTarget adds the
    // textures matters here.
    for (int index = 0; const UniformHandle sampler : {program->tex0, program->tex1, program->tex2, program->tex3})
        program->setSampler(sampler, deferred.getTexture(index++), true);
    // A program keeps its uniforms between uses, so each option is set to zero explicitly; a value
    // left by an earlier user of the same program would otherwise still apply.
    for (const UniformHandle option : {program->useLighting, program->doubleSided, program->edgeLighting,
                                       program->edgeLightingMode, program->useLighting2, program->doubleSided2,
                                       program->edgeLighting2, program->edgeLightingMode2, program->transitionMode})
        program->setInth(option, 0);
    program->setFloath(program->interpFactor4VS, 0);
    program->setVector3h(program->lightDirection, VqVector3f(getView(camera.getCameraTransform())));
    program->setVector3h(program->camPos, VqVector3f(camera.getPosition()));
    program->setMatrix4h(program->invMat, camera.getInvModelViewProjectionMat());
    program->setVector4h(program->lightColor, {1, 1, 1, 1});
    program->setVector4h(program->screenDims, {quad.size.x, quad.size.y, 0, 0});

    const alVertexAttribute texCoords{.index = static_cast<std::uint32_t>(program->getAttributeLocation("texCoordIn")),
                                      .components = 2,
                                      .type = GL_FLOAT,
                                      .data = quad.texCoords.data()};
    // The quad has to reach every pixel and leave the depth from copyDepth as it is, so it takes
    // no part in depth testing or writing.
    renderer.setDepthState({renderer.getDefaultDepthState().compareFunc, false, false});
    renderer.drawPrimitive(GL_QUADS, quad.corners.data(), {texCoords}, quad.corners.size());
    program->endUse();
}

} // namespace

bool PreviewImage::createDeferredFBO() {
    // The three colour textures come first and the depth last, four in all, which is the number
    // that shade asks for by index.
    m_deferredTarget = makeTarget(*m_renderer, L"PreviewDeferredFBP", renderWidth(), renderHeight(),
                                  {L"DiffuseTexture", L"NormalTexture", L"MaterialTexture "}, L"DepthStencilTexture");
    return m_deferredTarget != nullptr;
}

bool PreviewImage::createRenderTargetFBO() {
    m_colorTarget =
        makeTarget(*m_renderer, L"PreviewRTFBP", renderWidth(), renderHeight(), {L"Color"}, L"DepthStencil");
    return m_colorTarget != nullptr;
}

// Binds a target and prepares it for one pass. The matrices are read from the camera at this
// moment, so setupCamera must have run. The viewport belongs to the context and not to the target,
// so it is set for each pass.
void PreviewImage::beginUsage(alRenderTarget* target, float clearAlpha) {
    if (!target || !m_camera)
        return;
    target->beginUsage();
    m_renderer->setMatrix(m_camera->getProjectionMatrix(), MatrixStack::Projection);
    m_renderer->setMatrix(m_camera->getCameraTransform(), MatrixStack::ModelView);
    m_renderer->setViewportParameters(0, 0, renderWidth(), renderHeight());
    m_renderer->setDepthState(m_renderer->getDefaultDepthState()); // First, since depth writes gate the clearing too.
    m_renderer->clear(true, true, true, {0, 0, 0, clearAlpha}, 1, 0);
}

void PreviewImage::beginDeferredUsage() {
    beginUsage(m_deferredTarget.get(), 1);
}

void PreviewImage::endDeferredUsage() {
    if (m_deferredTarget)
        m_deferredTarget->endUsage();
}

void PreviewImage::beginRenderTargetUsage() {
    beginUsage(m_colorTarget.get(), 0);
}

void PreviewImage::endRenderTargerUsage() {
    if (m_colorTarget)
        m_colorTarget->endUsage();
}

// Needs a successful startPreviewImage. The answer says whether a JPEG came out, not whether any
// points were drawn. The scans are used up, so another picture needs them added again.
bool PreviewImage::generatePreviewImage() {
    if (!m_camera || !m_deferredTarget || !m_colorTarget)
        return false;
    const ScopedPreviewState state(*m_renderer);
    setupCamera();
    DeferredPass();
    RenderPass();
    return !m_jpeg.empty();
}

void PreviewImage::DeferredPass() {
    beginDeferredUsage();
    // Each scan is destroyed as soon as it is drawn, so the points loaded for one are released
    // before the next is read. The step also runs after continue, so a scan outside the view is
    // dropped unread.
    for (; !m_scans.empty(); m_scans.pop_front()) {
        const VoxelTreeRunTime& scan = *m_scans.front();
        if (!m_camera->getFrustum().BoxInfrustumLazy(scan.getTransformedBounds()))
            continue;
        // Holds plain pointers to the scan's blocks and so must not outlive this turn of the loop.
        Levels levels;
        getVisibleUmbrellaLeafNodeAndCalculateLOD(scan, detail, levels);
        loadPointData(scan, levels);
        if (scan.isLidarData())
            renderLIDARPoints(scan, levels);
        else
            renderTerrestialPoints(scan, levels);
    }
    // The target must be released before RenderPass samples its textures, since OpenGL does not
    // define reading a texture that is being drawn to.
    endDeferredUsage();
}

void PreviewImage::renderLIDARPoints(const VoxelTreeRunTime& scan, const Levels& levels) {
    // In pixels of the enlarged picture: at scale 2 such a point is one pixel wide in the finished
    // one.
    constexpr float pointSize = 2;
    drawPoints<VoxelLidarPoint>(*m_renderer, ShaderName::lidarPreview, pointSize, scan, levels);
}

void PreviewImage::renderTerrestialPoints(const VoxelTreeRunTime& scan, const Levels& levels) {
    constexpr float pointSize = 1;
    drawPoints<VoxelTerrestialPoint>(*m_renderer, ShaderName::terrestrialPreview, pointSize, scan, levels);
}

void PreviewImage::RenderPass() {
    beginRenderTargetUsage();
    const alDepthState depthState = m_renderer->getCurrentDepthState();
    m_renderer->beginOverlayDrawing();
    copyDepth(*m_renderer, *m_deferredTarget);
    shade(*m_renderer, *m_deferredTarget, *m_camera);
    m_renderer->endOverlayDrawing();
    m_renderer->setDepthState(depthState);
    // Reads from the bound framebuffer, so it must come before the target's use ends.
    captureData();
    endRenderTargerUsage();
}

} // namespace Calvenor::Vistrane::Engine
