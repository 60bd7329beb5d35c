/*
 * Draws occluders into an off-screen OpenGL picture and reads its pixels back into memory. A pass
 * needs `AcquireTarget` and the matrices before `Begin`, then a `SetShaderParams` and a
 * `DrawTriangles` for each scan, then `End`, and `Map` for the result. `m_shader` carries the
 * state between these calls: it is set only while the program is in use, and `endShaderUse` is the
 * one place that lets it go. Textures are loaded ahead, one to a tree index, and stay until they
 * are replaced or `Clear` is called.
 */
#include <vistrane/project/occluder_target_ogl.h>

#include <vistrane/project/engine_state.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/hardware_shader.h>
#include <vistrane/render/render_target.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

// Shared by the picture, the read-back image and the row pitch in `Map`, which have to agree.
constexpr int feedbackFormat = ImageFormat::RGBA16;

/// Null unless it is complete.
std::unique_ptr<alRenderTarget> makeFeedbackTarget(alHardwareRenderer& renderer, int width, int height) {
    auto target = std::make_unique<alRenderTargetOGL>(L"FeedBackRenderTarget", width, height, &renderer);
    const auto attach = [&](const wchar_t* name, int kind) {
        return target->addRenderTexture(width, height, name, alSamplerState::nearestClamped(), kind, feedbackFormat);
    };
    // The frame buffer has to exist before anything is attached to it. If a step fails, the
    // half-made target is destroyed on return.
    if (!target->createFrameBuffer() || !attach(L"VoxelFeedBackTexture", AttachmentKind::Color) ||
        !attach(L"DepthStencilTexture", AttachmentKind::DepthStencil))
        return nullptr;
    return target;
}

/// A single row is stored twice: it would become a one-dimensional texture, which the program cannot read.
bool fillImage(alImage& image, int width, int height, const std::uint8_t* texels) {
    const int rows = std::max(height, 2);
    std::uint8_t* out = image.create(ImageFormat::R8, width, rows, 1, 1, 1);
    if (!out)
        return false;
    // `copy_n` returns the end of what it wrote, so `out` moves on by one row each time. With a
    // height of 1, rows 0 and 1 both read source row 0.
    for (int row = 0; row < rows; ++row)
        out = std::copy_n(texels + static_cast<std::size_t>(row % height) * width, width, out);
    return true;
}

} // namespace

OccluderTargetOGLImp::OccluderTargetOGLImp(VqEngineState* world) : m_world(world) {
    m_readBack.setFormat(feedbackFormat);
}

OccluderTargetOGLImp::~OccluderTargetOGLImp() {
    OccluderTargetOGLImp::Clear();
}

// Looked up anew on each call, and null without a world. `AcquireTarget` and `LoadTexture` test
// for that, so a render target or a texture in this object implies that a renderer was there.
alHardwareRenderer* OccluderTargetOGLImp::renderer() const {
    return m_world ? m_world->getHardwareRenderer() : nullptr;
}

bool OccluderTargetOGLImp::AcquireTarget(int width, int height) {
    // Asking for the program here makes a missing one fail before any picture is made.
    if (width < 1 || height < 1 || !renderer() || !renderer()->getShader(ShaderName::occlusion))
        return false;
    // Made on the first call and kept from then on; later calls only resize it.
    if (!m_renderTarget)
        m_renderTarget = makeFeedbackTarget(*renderer(), width, height);
    return updateRenderTarget(width, height);
}

bool OccluderTargetOGLImp::updateRenderTarget(int width, int height) {
    return m_renderTarget && m_renderTarget->resize(width, height);
}

bool OccluderTargetOGLImp::LoadTexture(int treeIndex, int width, int height, const void* texels) {
    alImage image;
    if (width < 1 || height < 1 || !texels || !renderer() ||
        !fillImage(image, width, height, static_cast<const std::uint8_t*>(texels)))
        return false;
    endShaderUse(); // It may have the texture bound that is about to be replaced.
    auto texture = std::make_unique<alHardwareTextureOGL>(L"unused", renderer());
    if (!texture->loadTextureFromMemory(image, alSamplerState::nearestClamped()))
        return false;
    // Stored only after the load has succeeded, so a failure keeps the scan's earlier texture.
    m_textures[treeIndex] = std::move(texture);
    return true;
}

alHardwareTexture* OccluderTargetOGLImp::getTextureForTreeIndex(int treeIndex) const {
    const auto found = m_textures.find(treeIndex);
    return found != m_textures.end() ? found->second.get() : nullptr;
}

void OccluderTargetOGLImp::Begin() {
    if (!m_renderTarget)
        return;
    alHardwareRenderer& device = *renderer();
    // Comes before the viewport and the clear, which are meant for this picture and not for the
    // one bound before.
    m_renderTarget->beginUsage();
    device.setViewportParameters(0, 0, m_renderTarget->getWidth(), m_renderTarget->getHeight());
    device.setDepthState(device.getDefaultDepthState()); // First, since a clear obeys the depth mask.
    // Block numbers in `m_voxelInfo` start at one, so the zero of a cleared pixel names no block.
    device.clear(true, true, true, {0, 0, 0, 0}, 1.0f, 0);
    device.setMatrix(m_projection, MatrixStack::Projection);
    device.setMatrix(m_modelView, MatrixStack::ModelView);
}

bool OccluderTargetOGLImp::SetShaderParams(int treeIndex, float pixelSize, float pointSize, float nearPlaneDistance,
                                           const float* nearPlane) {
    // Ends a use that no draw has followed, so that at most one is open.
    endShaderUse();
    alHardwareTexture* texture = getTextureForTreeIndex(treeIndex);
    alHardwareShader* shader = texture ? renderer()->getShader(ShaderName::occlusion) : nullptr;
    if (!shader || !shader->beginUse())
        return false;
    // Set only once `beginUse` has succeeded, so that each `endUse` has its counterpart.
    m_shader = shader;
    shader->setFloat("pixelSize", pixelSize);
    shader->setFloat("pointSize", pointSize);
    shader->setFloat("distanceNearPlane", nearPlaneDistance);
    shader->setInt("treeIndex", treeIndex);
    shader->setVector4("nearPlaneEq", {nearPlane[0], nearPlane[1], nearPlane[2], nearPlane[3]});
    shader->setSampler("tex", texture, true);
    return true;
}

// After a `SetShaderParams` that returned false, `m_shader` is null and nothing is drawn.
// `vertexCount` counts corners, three to a triangle.
void OccluderTargetOGLImp::DrawTriangles(const float* coordinates, const float* voxelInfos, const float* texCoords,
                                         int vertexCount) {
    if (m_shader && vertexCount > 0) {
        const alRenderConstants& constants = renderer()->getRenderConstants();
        const auto pairs = [&](const char* name, const float* values) {
            return alVertexAttribute{.index = static_cast<std::uint32_t>(m_shader->getAttributeLocation(name)),
                                     .components = 2,
                                     .type = constants.dataTypes.float32,
                                     .data = values};
        };
        // The cast relies on `VqVector3f` being three floats without padding.
        renderer()->drawPrimitive(static_cast<int>(constants.primitiveTypes.triangles),
                                  reinterpret_cast<const VqVector3f*>(coordinates),
                                  {pairs("uvCoords", texCoords), pairs("voxInfo", voxelInfos)}, vertexCount);
    }
    endShaderUse();
}

// Clears the pointer as it ends the use, so further calls do nothing and callers need not check
// first.
void OccluderTargetOGLImp::endShaderUse() {
    if (m_shader)
        std::exchange(m_shader, nullptr)->endUse();
}

void OccluderTargetOGLImp::End() {
    // Covers a `SetShaderParams` without a draw; the program is let go before the picture.
    endShaderUse();
    if (m_renderTarget)
        m_renderTarget->endUsage();
}

void* OccluderTargetOGLImp::Map(int& rowPitch, int& depthPitch, int& width, int& height) {
    // Zeroed first, so a failed call reports an empty picture. `depthPitch` is not set again.
    rowPitch = depthPitch = width = height = 0;
    if (!m_renderTarget || !m_renderTarget->getTexture(alRenderTarget::diffuseAttachment)->getImageData(m_readBack))
        return nullptr;
    width = m_readBack.getWidth();
    height = m_readBack.getHeight();
    // With four 16-bit values to a pixel, a row of 640 pixels takes 5120 bytes.
    rowPitch = width * ImageFormat::bytesPerPixel(feedbackFormat);
    // The memory belongs to `m_readBack` and is reused by the next `Map`, so the caller must not
    // free it or keep the pointer beyond that.
    return m_readBack.getPixels();
}

// The program goes first, since it may still have one of the textures bound. The target can be
// used again afterwards, but needs a new `AcquireTarget` and its textures loaded anew.
void OccluderTargetOGLImp::Clear() {
    endShaderUse();
    m_renderTarget.reset();
    m_textures.clear();
}

void OccluderTargetOGLImp::Delete() {
    // The destructor is virtual in this class, so a derived target is destroyed completely too.
    delete this;
}

} // namespace Calvenor::Vistrane::Engine
