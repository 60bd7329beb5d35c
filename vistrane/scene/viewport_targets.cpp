// The viewport's off-screen targets: making them, drawing into them and picking from them.

#include <vistrane/scene/viewport.h>

#include <vistrane/platform/math/math.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/render_target.h>
#include <vistrane/scene/veyra_camera.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

struct Size {
    int width;
    int height;
};

// The node-index image is read back after every pass, so it is kept small.
constexpr Size largestNewNodeIndexSize{1920, 1080};
// This limit holds for resizing alone: a new target may be up to 1920 wide until its first update
// shrinks it.
constexpr int widestResizedNodeIndex = 640;
constexpr double nodeIndexShrinkStep = 0.95;
constexpr int smallestTargetSide = 2; ///< A render target takes no texture of a single row.

const wchar_t* const depthTextureName = L"DepthStencilTexture";

// The product is saturated because a plain cast of a float beyond the range of int is undefined.
int scaled(int pixels, float scale) {
    return VqMath::saturate<int>(static_cast<float>(pixels) * scale);
}

bool attach(alRenderTarget& target, const wchar_t* name, const alSamplerState& sampler, int kind, int format) {
    return target.addRenderTexture(target.getWidth(), target.getHeight(), name, sampler, kind, format);
}

/// Gives a new target one colour texture and a depth texture, and prepares the image that it is read back into.
bool buildFeedbackTarget(alRenderTarget& target, const wchar_t* textureName, int format, alImage& image) {
    // Stored indices must not be blended, since the average of two indices names neither node.
    const alSamplerState sampler = alSamplerState::nearestClamped();
    if (!target.createFrameBuffer() || !attach(target, textureName, sampler, AttachmentKind::Color, format) ||
        !attach(target, depthTextureName, sampler, AttachmentKind::DepthStencil, format))
        return false;
    image.setFormat(format);
    target.endUsage();
    return true;
}

// The pass is ended before the colour texture, which buildFeedbackTarget attaches first, is copied
// into the image. With no target the image keeps its earlier contents.
bool endAndReadBack(alRenderTarget* target, alImage& image) {
    if (!target)
        return false;
    target->endUsage();
    alHardwareTexture* colors = target->getTexture(0);
    return colors && colors->getImageData(image);
}

// Depth is cleared to 1, the value by which lighting knows the background, so pixels that nothing
// is drawn on count as background.
void clearBuffers(alHardwareRenderer& renderer) {
    renderer.clear(true, true, true, {}, 1.0f, 0);
}

// A feedback target can be smaller than the window, so drawing has to be mapped to the target's
// own size, from its corner at 0, 0.
void coverTarget(alHardwareRenderer& renderer, const alRenderTarget& target) {
    renderer.setViewportParameters(0, 0, target.getWidth(), target.getHeight());
}

} // namespace

// Drops the targets but not the read-back images. Until the create methods run again, the begin,
// end and update methods return false.
void alViewport::clear() {
    m_deferredTarget.reset();
    m_nodeIndexTarget.reset();
    m_selectionTarget.reset();
    m_allInitialized = false;
}

bool alViewport::createDeferredRenderTarget() {
    if (!renderer())
        return false;
    // The new target is made before reset frees the old one, so both exist for a moment. A null
    // result still drops the old one.
    m_deferredTarget.reset(renderer()->createRenderTarget(m_name, m_width, m_height, false));
    if (!m_deferredTarget)
        return false;

    const alSamplerState exact = alSamplerState::nearestClamped();
    alSamplerState blended = exact;
    blended.magFilter = renderer()->getRenderConstants().textureFilters.linear;
    const auto add = [&](const wchar_t* name, int kind, const alSamplerState& sampler) {
        return attach(*m_deferredTarget, name, sampler, kind, ImageFormat::RGBA8);
    };
    // Hosts look the position texture up by its name, which ends in a blank. Lighting knows the background by a depth
    // of exactly 1, which the least blend with a neighbouring point spoils.
    if (!add(L"DiffuseTexture", AttachmentKind::Color, blended) ||
        !add(L"NormalTexture", AttachmentKind::Normal, blended) ||
        !add(L"MaterialTexture ", AttachmentKind::Position, blended) ||
        !add(depthTextureName, AttachmentKind::DepthStencil, exact))
        return false;
    m_deferredTarget->beginUsage();
    m_deferredTarget->endUsage();
    return true;
}

bool alViewport::createNodeIndexRenderTarget() {
    if (!renderer())
        return false;
    // Each side is clamped on its own, so the proportions can change: 3000 x 1000 at scale 1
    // becomes 1920 x 1000.
    const int width = std::clamp(scaled(m_width, m_feedbackScale), smallestTargetSide, largestNewNodeIndexSize.width);
    const int height =
        std::clamp(scaled(m_height, m_feedbackScale), smallestTargetSide, largestNewNodeIndexSize.height);
    m_nodeIndexTarget = std::make_unique<alRenderTargetOGL>(L"VoxelFeedBackRenderTarget", width, height, renderer());
    return buildFeedbackTarget(*m_nodeIndexTarget, L"VoxelFeedBackTexture", ImageFormat::RGBA16, m_nodeIndexImage);
}

bool alViewport::createSelectionRenderTarget() {
    if (!renderer())
        return false;
    m_selectionTarget = std::make_unique<alRenderTargetOGL>(L"SelectionRenderTarget", m_width, m_height, renderer());
    return buildFeedbackTarget(*m_selectionTarget, L"SelectionFeedBackTexture", ImageFormat::RGBA8, m_selectionImage);
}

bool alViewport::updateDeferredRenderTarget() {
    return m_deferredTarget && m_deferredTarget->resize(m_width, m_height);
}

bool alViewport::updateNodeIndexRenderTarget() {
    Size size{scaled(m_width, m_feedbackScale), scaled(m_height, m_feedbackScale)};
    // Both sides shrink by the same step, which keeps the proportions but for truncation: 700 x
    // 400 becomes 665 x 380, then 631 x 361, where it stops. Only the width is tested, so a tall,
    // narrow viewport keeps its height.
    while (size.width > widestResizedNodeIndex)
        size = {static_cast<int>(size.width * nodeIndexShrinkStep),
                static_cast<int>(size.height * nodeIndexShrinkStep)};
    // Truncation can bring a very flat or small viewport below two pixels, so the least side is
    // enforced after the loop.
    return m_nodeIndexTarget && m_nodeIndexTarget->resize(std::max(size.width, smallestTargetSide),
                                                          std::max(size.height, smallestTargetSide));
}

bool alViewport::updateSelectionRenderTarget() {
    return m_selectionTarget && m_selectionTarget->resize(m_width, m_height);
}

void alViewport::loadCameraMatrices() {
    renderer()->setMatrix(m_camera->getProjectionMatrix(), MatrixStack::Projection);
    renderer()->setMatrix(m_camera->getCameraTransform(), MatrixStack::ModelView);
}

// Opens the deferred pass, to be closed by endDeferredUsage. The create method makes no target
// without a renderer, so testing the target also covers the renderer.
bool alViewport::beginDeferredUsage() {
    if (!m_deferredTarget)
        return false;
    // Kept for endDeferredUsage, which needs the size to undo the switch to the target's viewport
    // below.
    m_savedCameraWidth = m_camera->getCameraWidth();
    m_savedCameraHeight = m_camera->getCameraHeight();
    m_deferredTarget->beginUsage();
    loadCameraMatrices();
    // With the flag off, the new drawing is added to what earlier passes left in the target.
    if (m_clearDeferredTarget)
        clearBuffers(*renderer());
    coverTarget(*renderer(), *m_deferredTarget);
    renderer()->setDepthState(renderer()->getDefaultDepthState());
    return true;
}

bool alViewport::endDeferredUsage() {
    if (!m_deferredTarget)
        return false;
    m_deferredTarget->endUsage();
    // Drawing during the pass may have replaced the matrices, so the camera's are loaded again for
    // whatever is drawn next.
    loadCameraMatrices();
    // The window's viewport starts at m_x, m_y, unlike the target's, and takes the size saved by
    // beginDeferredUsage, so that call must come first.
    renderer()->setViewportParameters(m_x, m_y, m_savedCameraWidth, m_savedCameraHeight);
    return true;
}

// Needs an orbit camera as well as the target. It clears every time, whatever
// m_clearDeferredTarget says, so the indices read back belong to this pass alone.
bool alViewport::beginNodeIndexUsage() {
    if (!m_nodeIndexTarget || !getOrbitCamera())
        return false;
    m_nodeIndexTarget->beginUsage();
    makeCameraCurrent();
    loadCameraMatrices();
    clearBuffers(*renderer());
    coverTarget(*renderer(), *m_nodeIndexTarget);
    renderer()->setDepthState(renderer()->getDefaultDepthState());
    return true;
}

bool alViewport::endNodeIndexUsage() {
    return endAndReadBack(m_nodeIndexTarget.get(), m_nodeIndexImage);
}

// Sets neither camera matrices nor depth state, unlike the other two passes; whoever draws the
// selection has to see to both.
bool alViewport::beginSelectionUsage() {
    if (!m_selectionTarget)
        return false;
    m_selectionTarget->beginUsage();
    clearBuffers(*renderer());
    coverTarget(*renderer(), *m_selectionTarget);
    return true;
}

bool alViewport::endSelectionUsage() {
    return endAndReadBack(m_selectionTarget.get(), m_selectionImage);
}

void alViewport::_debugDumpDiffuseRT() {
    if (m_deferredTarget)
        m_deferredTarget->_debugDump();
}

void alViewport::_debugSetDiffuseRT() {
    if (m_deferredTarget)
        m_deferredTarget->_debugSetDiffuse();
}

bool alViewport::getWorldCoordFromPick(int x, int y, int radius, double maxDistance, VqVector3d& out) {
    // The camera transform takes world points to camera space, so the translation of its inverse
    // is the eye in world space. A transform that only shifts by (0, 0, -10) puts the eye at (0,
    // 0, 10).
    const VqVector3d eye = m_camera->getCameraTransform().getInverse().getTranslation();
    return renderer() && m_deferredTarget &&
           m_deferredTarget->getWorldCoordFromPick(x, y, eye, radius, maxDistance, out);
}

bool alViewport::getWorldCoordFromPick(int x, int y, int radius, VqVector3d& out) {
    return renderer() && m_deferredTarget && m_deferredTarget->getWorldCoordFromPick(x, y, radius, out);
}

// Obeys the same flag as beginDeferredUsage, so positions are kept whenever the rest of the target
// is kept.
void alViewport::clearPositionRT() {
    if (renderer() && m_deferredTarget && m_clearDeferredTarget)
        m_deferredTarget->clearPositionTexture();
}

// Blanks the read-back images, so that later lookups do not find nodes from the last pass. The
// targets themselves stay; clear drops those.
void alViewport::unLoad() {
    for (alImage* image : {&m_nodeIndexImage, &m_selectionImage}) {
        if (image->holdsAllPixels())
            std::fill_n(image->getPixels(), image->getSliceSize(), 0);
    }
}

} // namespace Calvenor::Vistrane::Engine
