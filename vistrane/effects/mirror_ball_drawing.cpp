// The targets of `KMirrorBallRenderManager`, its passes, and reading back from them.

#include <vistrane/effects/mirror_ball_render_manager.h>

#include <vistrane/effects/drawing_scopes.h>
#include <vistrane/effects/image_effects.h>
#include <vistrane/effects/mirror_ball_effects.h>
#include <vistrane/platform/files/staged_file.h>

#include <bit>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr VqVector4f white{1, 1, 1, 1};
constexpr VqVector4f grey{0.5f, 0.5f, 0.5f, 1};
constexpr VqVector4f selectionBlue{0.149f, 0.592f, 0.843f, 1};

static_assert(std::endian::native == std::endian::little, "a texel of the index texture is read as one word");

// The light's length is √2, so it shines at about 1.41. A highlight of 0.4 is under the minimum
// and keeps a quarter of itself, 0.1; one above 0.46 stays whole.
void setGlass(const KMirrorBallHighlightEffect& effect) {
    effect.alpha.set(0.3f);
    effect.specColor.set(VqVector4f(0.9f, 0.9f, 0.9f, 1));
    effect.specCoef.set(0.2f);
    effect.specExpon.set(21.0f);
    effect.glossyMax.set(0.46f);
    effect.glossyMin.set(0.41f);
    effect.glossyDrop.set(0.25f);
    effect.lightVec.set(VqVector3f(0, 1, 1));
}

} // namespace

bool KMirrorBallRenderManager::init() {
    if (glFailed())
        return false;
    // The vertices with normals are the ones both ball effects bind. The quad is built even if the
    // sphere fails.
    const bool sphere = m_meshes.buildMirrorBallGeometryECO();
    const bool quad = m_meshes.buildQuadGeometry();
    return sphere && quad;
}

// Two are needed because copying depth reads from one framebuffer while it draws into the other.
// The first takes this class's own depth texture, the second the host's.
void KMirrorBallRenderManager::initFBO() {
    m_firstFramebuffer = makeFramebuffer();
    m_secondFramebuffer = makeFramebuffer();
}

void KMirrorBallRenderManager::deleteFBO() {
    m_firstFramebuffer = {};
    m_secondFramebuffer = {};
}

void KMirrorBallRenderManager::setCamera(const VqVector3d& eye, const VqVector3d& target) {
    m_eye = eye;
    m_viewDirection = (target - eye).normalized();
}

// An empty size is ignored, and the last good one stays. A mere move keeps the targets; a new size
// makes them afresh, so the context must be current.
void KMirrorBallRenderManager::setViewportParameters(int x, int y, int width, int height) {
    if (width < 1 || height < 1)
        return;
    m_x = x;
    m_y = y;
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    freeRenderTargets();
    createRenderTargets();
}

// Targets

void KMirrorBallRenderManager::createRenderTargets() {
    m_indexTexture = createColorBuffer(m_width, m_height);
    m_colorTexture = createColorBuffer(m_width, m_height);
    m_depthTexture = createDepthStencilBuffer(m_width, m_height);
    // New storage has undefined contents, which `ballUnderMouse` could take for a ball before the
    // first frame. The temporary framebuffer lives until the call returns.
    if (m_indexTexture)
        clearColorBuffer(makeFramebuffer().name()); // `initFBO` may be yet to come.
}

void KMirrorBallRenderManager::freeRenderTargets() {
    m_indexTexture = {};
    m_colorTexture = {};
    m_depthTexture = {};
}

ScopedTarget KMirrorBallRenderManager::bindColorTarget(std::initializer_list<unsigned> colorTextures,
                                                       unsigned depthTexture) const {
    return {m_firstFramebuffer.name(), colorTextures, depthTexture};
}

ScopedTarget KMirrorBallRenderManager::bindDepthTarget(unsigned hostDepthTexture) const {
    return {m_secondFramebuffer.name(), {m_indexTexture.name()}, hostDepthTexture};
}

void KMirrorBallRenderManager::prepareOffscreenViewport() const {
    glViewport(0, 0, m_width, m_height);
}

void KMirrorBallRenderManager::restoreExternalViewport() const {
    glViewport(m_x, m_y, m_width, m_height);
}

// A frame

void KMirrorBallRenderManager::drawMirrorBall(unsigned hostDepthTexture) {
    // The order matters. The host's picture is copied first, so that the balls blend over it, and
    // the depth is copied before the two passes that are given it. The index texture is cleared
    // each frame, or balls that have moved or gone would still be found at their old places.
    if (!canDraw() || !hasTargets())
        return;
    prepareOffscreenViewport();
    copyBackBuffer();
    clearColorBuffer(m_firstFramebuffer.name());
    copyDepthBuffer(hostDepthTexture);
    drawHighlightMirrorBall(m_depthTexture.name());
    drawGlowBalloonMirrorBall(m_depthTexture.name());
    presentPass();
}

// Reads from the framebuffer the host has bound, at the viewport's corner, and gives the texture
// new storage of the viewport's size each time.
void KMirrorBallRenderManager::copyBackBuffer() const {
    glBindTexture(GL_TEXTURE_2D, m_colorTexture.name());
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, m_x, m_y, m_width, m_height, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// White is stored as four bytes of 255 and reads back as 4294967295, which is no ball's index. The
// clear obeys the colour mask, so the mask is opened first. The framebuffer is a parameter because
// `createRenderTargets` brings one of its own.
void KMirrorBallRenderManager::clearColorBuffer(unsigned framebuffer) const {
    const ScopedTarget target(framebuffer, {m_indexTexture.name()});
    const ScopedAttributes hostMask(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearBufferfv(GL_COLOR, 0, white.data());
}

// Copies the host's depth texel for texel from its corner (0, 0), so that texture must be laid out
// like the viewport and have the same depth format as ours. Without one, everything is set to the
// farthest depth and nothing of the host's hides a ball.
void KMirrorBallRenderManager::copyDepthBuffer(unsigned hostDepthTexture) const {
    const ScopedTarget source = bindDepthTarget(hostDepthTexture);
    const ScopedTarget target = bindColorTarget({m_colorTexture.name()}, m_depthTexture.name());
    const ScopedAttributes hostMask(GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_TRUE);
    if (hostDepthTexture) {
        // The target was bound last, so the source has to be named again for reading.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_secondFramebuffer.name());
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    } else {
        constexpr float farthest = 1;
        glClearBufferfv(GL_DEPTH, 0, &farthest);
    }
}

// With a radius of 10, a ball is left out while the eye is less than 30 from its centre. An
// orthographic view has no such limit.
bool KMirrorBallRenderManager::MirrorBallCenterCloseToCamera(const VqVector3d& centre) const {
    constexpr double nearestInRadii = 3;
    return m_projectionMode != Orthographic && m_eye.distanceTo(centre) < nearestInRadii * m_radius;
}

// The loop both passes share; `uniforms` must belong to the effect in use. `setLook` sets what
// differs from ball to ball, just before the draw. It gets the ball's place in `m_balls`, and
// skipped balls still count, so the number written to the index texture fits the list.
template <class SetLook>
void KMirrorBallRenderManager::drawBalls(const BallUniforms& uniforms, SetLook setLook) const {
    uniforms.orthographicMode.set(m_projectionMode == Orthographic ? 1 : 0);
    uniforms.eye.set(VqVector3f(m_eye));
    uniforms.viewDir.set(VqVector3f(m_viewDirection));
    const auto scale = VqRotationMatrix::scaling({m_radius, m_radius, m_radius});
    for (int index = 0; index < std::ssize(m_balls); ++index) {
        const MirrorBallRenderInfo& ball = m_balls[index];
        if (!ball.visible || MirrorBallCenterCloseToCamera(ball.position))
            continue;
        const VqTransform world(scale, ball.position);
        uniforms.wvp.set(m_viewProjection * world);
        uniforms.world.set(world);
        setLook(index);
        m_meshes.sphere().draw();
    }
}

void KMirrorBallRenderManager::drawHighlightMirrorBall(unsigned depthTexture) const {
    const ScopedEffect<KMirrorBallHighlightEffect> effect(m_effects);
    if (!effect)
        return;
    const ScopedTarget target = bindColorTarget({m_colorTexture.name(), m_indexTexture.name()}, depthTexture);
    selectCoverageBlending();
    glEnablei(GL_BLEND, 0);
    glDisablei(GL_BLEND, 1); // A blended index would name another ball.
    setGlass(*effect);
    drawBalls(*effect, [&](int index) {
        effect->id.set(packIndex(index));
        effect->mirrorBallColor.set(index == m_pointer.ball ? selectionBlue : grey);
    });
}

// The shell reaches 1.1 radii. The index texture is not attached here, so the rim outside the ball
// does not count as the ball under the mouse. `glEnable` turns blending on again for every draw
// buffer, after the highlight pass had it off for one.
void KMirrorBallRenderManager::drawGlowBalloonMirrorBall(unsigned depthTexture) const {
    const ScopedEffect<KMirrorBallGlowBalloonEffect> effect(m_effects);
    if (!effect)
        return;
    const ScopedTarget target = bindColorTarget({m_colorTexture.name()}, depthTexture);
    selectCoverageBlending();
    glEnable(GL_BLEND);
    effect->inflate.set(0.1f);
    drawBalls(*effect, [&](int index) {
        const bool selected = index == m_pointer.ball;
        effect->glowColor.set(selected ? selectionBlue : white);
        effect->glowStrength.set(selected ? 1.5f : 1.3f);
    });
}

// The colour texture already holds the host's picture with the balls over it, so it replaces what
// is there without blending. If the effect is missing, the host's picture stays as it was.
void KMirrorBallRenderManager::presentPass() const {
    glDisable(GL_BLEND);
    restoreExternalViewport();
    if (const ScopedEffect<KHTexturedQuadEffect> effect{m_effects}) {
        const ScopedTexture composite(effect->texture, m_colorTexture.name());
        m_meshes.quad().draw();
    }
}

// Reading back

VqVector4f KMirrorBallRenderManager::packIndex(std::uint64_t index) {
    // Index 258 is the bytes 2, 1, 0, 0 and becomes (2/255, 1/255, 0, 0), which an 8-bit channel
    // turns back into the same bytes. Alpha is part of the number here, not coverage.
    return VqVector4f(std::bit_cast<VqVector4ub>(static_cast<std::uint32_t>(index))) / 255;
}

int KMirrorBallRenderManager::ballUnderMouse() const {
    // The position counts from the viewport's lower left corner, as OpenGL's rows do. In a width
    // of 800 the last column is 799.
    const bool inViewport = m_pointer.x >= 0 && m_pointer.x < m_width && m_pointer.y >= 0 && m_pointer.y < m_height;
    if (!canDraw() || !hasTargets() || !inViewport)
        return noBall;
    const ScopedTarget target = bindColorTarget({m_indexTexture.name()});
    auto index = static_cast<std::uint32_t>(noBall);
    const ScopedTightPixels tight;
    glReadPixels(m_pointer.x, m_pointer.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &index); // A failure leaves `noBall`.
    // Turns away the clear colour, and also an index from the last frame that a shortened list no
    // longer has.
    return index < m_balls.size() ? static_cast<int>(index) : noBall;
}

void KMirrorBallRenderManager::inspectColorBuffer() const {
    const ScopedAttributes hostBinding(GL_TEXTURE_BIT);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, m_indexTexture.name());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
}

bool KMirrorBallRenderManager::saveTextureToFile(unsigned texture, int width, int height,
                                                 const std::wstring& path) const {
    // The size is checked before it decides the allocation. The file is bare texels of 4 bytes
    // with no header: 1920 by 1080 makes 8294400 bytes.
    if (!m_firstFramebuffer || !fitsInTexture(width, height))
        return false;
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    const ScopedTarget target = bindColorTarget({texture});
    if (!readRgba(0, 0, width, height, texels.data()))
        return false;
    StagedFile staged(path);
    return staged.file().writeFile(texels.data(), std::span(texels).size_bytes()) && staged.commit();
}

} // namespace Calvenor::Vistrane::Engine
