/*
 * Manages a framebuffer whose texture objects outlive their storage on the GPU. `m_textures` keeps
 * them in the order they were added, and `m_attachedCount` tells how many from the front are
 * attached; the rest are waiting. Destroying the framebuffer sets that count to 0, and
 * `attachWaitingTextures` brings the textures back from the kind and format each one remembers. A
 * framebuffer must exist before a texture can be added, and drawing belongs between `beginUsage`
 * and `endUsage`.
 */
#include <vistrane/render/render_target.h>

#include <vistrane/render/gl_pixel_format.h>

#include <array>
#include <numeric>

namespace Calvenor::Vistrane::Engine {
namespace {

// Only `Color` looks at `imageFormat`. An unknown kind gives no format, which makes
// `attachRenderTexture` refuse before it changes the texture.
std::optional<GLPixelFormat> attachmentFormat(int kind, int imageFormat) {
    switch (kind) {
    case AttachmentKind::DepthStencil:
        return GLPixelFormat{GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case AttachmentKind::Color:
        return GLPixelFormat::ofImage(imageFormat);
    case AttachmentKind::Normal:
        return GLPixelFormat{GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_10_10_10_2};
    case AttachmentKind::Position:
        return GLPixelFormat::ofImage(ImageFormat::RGBA32F);
    default:
        return std::nullopt;
    }
}

} // namespace

// Bounded by the slots, not by `m_attachedCount`, so after `destroyFrameBuffer` it still returns
// the objects, without their storage.
alHardwareTexture* alRenderTarget::getTexture(int index) const {
    return index >= 0 && index < std::ssize(m_textures) ? m_textures[index].get() : nullptr;
}

// Searches attached textures only, so unlike `getTexture` it returns null once the framebuffer is
// destroyed.
alHardwareTexture* alRenderTarget::getDepthTexture() const {
    for (int i = 0; i < m_attachedCount; ++i) {
        if (m_textures[i]->getTextureUsage() == AttachmentKind::DepthStencil)
            return m_textures[i].get();
    }
    return nullptr;
}

alRenderTargetOGL::~alRenderTargetOGL() {
    alRenderTargetOGL::destroyFrameBuffer();
}

bool alRenderTargetOGL::createFrameBuffer() {
    if (!m_framebuffer && glGenFramebuffers)
        glGenFramebuffers(1, &m_framebuffer);
    // An older pending error gives false even though the framebuffer was made, so false does not
    // prove that `m_framebuffer` is 0.
    return !glFailed() && m_framebuffer;
}

bool alRenderTargetOGL::destroyFrameBuffer() {
    // Comes before the deletion, because OpenGL falls back to framebuffer 0 when a bound one is
    // deleted, and the caller's earlier binding would not return.
    alRenderTargetOGL::endUsage();
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    for (const auto& texture : m_textures)
        texture->clear();
    m_framebuffer = 0;
    m_attachedCount = m_colorCount = 0;
    return true;
}

bool alRenderTargetOGL::attachRenderTexture(alHardwareTextureOGL& texture) {
    const auto format = attachmentFormat(texture.getTextureUsage(), texture.getTextureFormat());
    if (!format || !m_framebuffer)
        return false;
    // The storage follows the members, so `rebuild` has to set the new size before it attaches
    // anything.
    texture.setTextureWidth(m_width);
    texture.setTextureHeight(m_height);
    texture.allocateFlat(*format);

    const bool isColor = texture.getTextureUsage() != AttachmentKind::DepthStencil;
    // Colour points are numbered without counting depth. Adding colour, depth, normal and position
    // in this order gives slots 0 to 3, but colour attachments 0, 1 and 2 for the colour, normal
    // and position.
    const GLenum point = isColor ? GL_COLOR_ATTACHMENT0 + m_colorCount : GL_DEPTH_STENCIL_ATTACHMENT;
    const ScopedFramebuffer bound(m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture.getTextureId(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
        texture.clear();
        dropGLErrors(); // The answer reports this failure; left pending, it would fail some later call too.
        return false;
    }
    ++m_attachedCount;
    m_colorCount += isColor;
    return true;
}

bool alRenderTargetOGL::attachWaitingTextures() {
    while (m_attachedCount < std::ssize(m_textures)) {
        // Success raises `m_attachedCount`, which moves the loop on; a failure leaves this texture
        // and those after it waiting. The cast holds because `addRenderTexture` stores only
        // `alHardwareTextureOGL` objects.
        if (!attachRenderTexture(static_cast<alHardwareTextureOGL&>(*m_textures[m_attachedCount])))
            return false;
    }
    return true;
}

bool alRenderTargetOGL::addRenderTexture(int width, int height, const std::wstring& name, const alSamplerState& sampler,
                                         int kind, int format) {
    // Waiting textures go first: the new one is appended behind them, and the attached ones must
    // stay an unbroken run from the front.
    if (width != m_width || height != m_height || height < 2 || std::ssize(m_textures) >= maxTextures ||
        !attachWaitingTextures())
        return false;
    auto texture = std::make_unique<alHardwareTextureOGL>(name, m_renderer);
    texture->setTextureDepth(1);
    texture->setTextureFlags(TextureFlag::NoMipLevels);
    texture->setSampler(sampler);
    texture->setTextureFormat(kind == AttachmentKind::Normal ? GL_RGB10_A2 : format);
    texture->setTextureUsage(kind);
    if (!attachRenderTexture(*texture))
        return false;
    m_textures.push_back(std::move(texture));
    return true;
}

bool alRenderTargetOGL::rebuild(int width, int height) {
    destroyFrameBuffer();
    m_width = width;
    m_height = height;
    createFrameBuffer(); // Not its answer, which an older error would spoil: attaching shows whether it worked.
    return attachWaitingTextures();
}

bool alRenderTargetOGL::resize(int width, int height) {
    if (width < 1 || height < 1)
        return false;
    // The count matters as well as the size: after `destroyFrameBuffer` textures are waiting, and
    // a call with the same size has to bring them back.
    if (width == m_width && height == m_height && m_attachedCount == std::ssize(m_textures))
        return true;
    const int oldWidth = m_width, oldHeight = m_height;
    if (rebuild(width, height))
        return true;
    rebuild(oldWidth, oldHeight);
    return false;
}

// Sends fragment output i to colour attachment i. OpenGL keeps this setting in the bound
// framebuffer, so the target must be bound before the call.
void alRenderTargetOGL::selectDrawBuffers() const {
    std::array<GLenum, maxTextures> buffers;
    std::iota(buffers.begin(), buffers.end(), GL_COLOR_ATTACHMENT0);
    glDrawBuffers(m_colorCount, buffers.data());
}

void alRenderTargetOGL::beginUsage() {
    if (!m_framebuffer)
        return;
    const auto bound = static_cast<unsigned>(glInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    // Were this framebuffer already bound, saving its own id would make `endUsage` bind it again
    // instead of leaving it.
    if (bound != m_framebuffer)
        m_savedBinding = bound;
    m_inUse = true;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    selectDrawBuffers();
}

void alRenderTargetOGL::endUsage() {
    if (m_inUse)
        glBindFramebuffer(GL_FRAMEBUFFER, m_savedBinding);
    m_inUse = false;
}

void alRenderTargetOGL::clearColorAttachment(int index, float value) {
    if (index >= m_colorCount)
        return;
    const ScopedFramebuffer bound(m_framebuffer);
    selectDrawBuffers();
    const std::array<float, 4> colour{value, value, value, value};
    glClearBufferfv(GL_COLOR, index, colour.data());
}

void alRenderTargetOGL::_debugSetDiffuse() {
    clearColorAttachment(diffuseAttachment, 1);
}

void alRenderTargetOGL::clearPositionTexture() {
    // A w of 0 lies below both picking thresholds, which is what makes a pixel count as empty.
    clearColorAttachment(positionAttachment, 0);
}

} // namespace Calvenor::Vistrane::Engine
