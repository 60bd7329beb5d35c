/*
 * Draws the bubble for the selected ball in layers: frame, panorama, icon, tooltip and name. Each
 * part is modelled at unit size; its own transform sizes and places it around the board's centre,
 * the placement moves it into the viewport, and the orthographic matrix takes it to clip space.
 * The meshes are built once by init, while setOrtho and setTranslation supply the matrices that
 * draw relies on. Later layers cover earlier ones, because the depth test is off. The frame is
 * drawn a second time into the index texture, with the ball's index as its colour.
 */
#include <vistrane/effects/mirror_ball_pano_board.h>

#include <vistrane/effects/drawing_scopes.h>
#include <vistrane/effects/gl_object.h>
#include <vistrane/effects/image_effects.h>
#include <vistrane/effects/mirror_ball_effects.h>
#include <vistrane/effects/mirror_ball_render_manager.h>
#include <vistrane/render/skin_set.h>

#include <array>

namespace Calvenor::Vistrane::Engine {
namespace {

// Board units are pixels from the board's centre, with y growing downward.

constexpr VqTransform rectangle(double width, double height, double centreX = 0, double centreY = 0) {
    return VqTransform(VqRotationMatrix::scaling({width, height, 1}), {centreX, centreY, 0});
}

// Leaves a border of 12 pixels around the panorama: (674 - 650) / 2 across and (349 - 325) / 2
// down.
constexpr VqTransform framePart = rectangle(674, 349);
constexpr VqTransform panoramaPart = rectangle(650, 325);
constexpr VqTransform iconPart = rectangle(20, 20, 312, -150);
// The tip's y of 0.62 in frameVertices times the frame's height: 0.62 x 349 = 216.38. Change the
// three together.
constexpr float pointerTipBelowCentre = 216.38f;

/// The unit square, then the pointer below it.
constexpr std::array<VqVector3f, 7> frameVertices{{{-0.5f, -0.5f, 0},
                                                   {0.5f, -0.5f, 0},
                                                   {0.5f, 0.5f, 0},
                                                   {-0.5f, 0.5f, 0},
                                                   {0, 0.62f, 0},
                                                   {-0.06f, 0.5f, 0},
                                                   {0.06f, 0.5f, 0}}};
constexpr std::array<unsigned, 9> frameIndices{0, 1, 3, 1, 2, 3, 4, 5, 6};
constexpr VqVector4f frameColor{0, 0, 0, 0.5f};

constexpr int fontHeight = 16;
constexpr int textAreaWidth = 645;
constexpr int textAreaHeight = 320;

enum class Corner { TopLeft = -1, BottomRight = 1 };

// Sets the text flush with a corner of the text area. At the top left, a width of 101 gives the
// centre -(645 - 101) / 2 = -272 and so the left edge -322.5. Text wider than the area makes the
// half negative, which keeps that edge in place and lets the text run out at the opposite side.
VqTransform textPart(const KText& renderer, const std::wstring& text, Corner corner) {
    int width = 0, height = 0;
    renderer.getStringSize(text, width, height);
    const int sign = static_cast<int>(corner);
    const int centreX = sign * ((textAreaWidth - width) / 2);
    const int centreY = sign * ((textAreaHeight - height) / 2);
    return rectangle(width, height, centreX, centreY);
}

} // namespace

bool KMirrorBallPanoBoard::init() {
    // The results are stored before they are combined, so a failure here does not keep the
    // panorama's mesh from being built.
    const bool frame = buildFrameGeometry();
    const bool panorama = buildPanoGeometry();
    initFBO();
    m_nameRenderer = makeTextRenderer();
    return frame && panorama && m_framebuffer;
}

// The vertex upload's answer is not asked: it takes any error pending before it, which was not the board's. Without
// the entry points, though, nothing may be uploaded at all.

bool KMirrorBallPanoBoard::buildFrameGeometry() {
    if (!ensureGLEntryPoints())
        return false;
    createFrameVB();
    return createFrameIB() && m_frame.createVertexArray();
}

bool KMirrorBallPanoBoard::buildPanoGeometry() {
    if (!ensureGLEntryPoints())
        return false;
    createPanoVB();
    return createPanoIB() && m_quad.createVertexArray();
}

bool KMirrorBallPanoBoard::createFrameVB() {
    return m_frame.uploadVertices<VqVector3f>(frameVertices);
}

bool KMirrorBallPanoBoard::createFrameIB() {
    return m_frame.uploadIndices(frameIndices);
}

bool KMirrorBallPanoBoard::createPanoVB() {
    return m_quad.uploadVertices<MBVertex>(squareVertices(0.5f));
}

bool KMirrorBallPanoBoard::createPanoIB() {
    return m_quad.uploadIndices(squareIndices);
}

std::unique_ptr<KText> KMirrorBallPanoBoard::makeTextRenderer() const {
    auto renderer = std::make_unique<KText>(m_device);
    renderer->setFont(alSkinSet::instance()->fontFamily(), fontHeight, true);
    return renderer;
}

void KMirrorBallPanoBoard::setOrtho(int width, int height) {
    constexpr double depthRange = 100;
    // Pixels count from the top left corner, so y is flipped: at 800 x 600, (0, 0) goes to (-1, 1)
    // and (800, 600) to (1, -1). Both sizes are divisors and must not be zero.
    m_ortho = VqTransform(VqRotationMatrix::scaling({2.0 / width, -2.0 / height, -1 / depthRange}), {-1, 1, 0});
}

void KMirrorBallPanoBoard::setTranslation(const VqVector3d& anchor, double gap) {
    // With the anchor at y = 500 and a gap of 20, the centre lands at 263.62 and the tip at 480.
    m_placement = VqTransform::translation(anchor - VqVector3d(0, gap + pointerTipBelowCentre, 0));
}

void KMirrorBallPanoBoard::setTooltipString(const std::wstring& text) {
    m_tooltip = text;
    buildTooolTipGeometry();
}

void KMirrorBallPanoBoard::buildTooolTipGeometry() {
    // One renderer both measures and draws the text, so the quad and the texture agree in size.
    const auto renderer = makeTextRenderer();
    m_tooltipPart = textPart(*renderer, m_tooltip, Corner::BottomRight);
    m_tooltipTexture = GLTexture(renderer->drawStringToTexture(m_tooltip));
}

void KMirrorBallPanoBoard::createScanLocationTexture(int width, int height, const void* rgba) {
    m_scanIcon = makeRgbaTexture(width, height, rgba);
}

void KMirrorBallPanoBoard::createVirtualScanLocationTexture(int width, int height, const void* rgba) {
    m_virtualScanIcon = makeRgbaTexture(width, height, rgba);
}

void KMirrorBallPanoBoard::draw(int dataSource, unsigned panoramaTexture, int ballIndex, unsigned indexTexture,
                                const std::wstring& name) {
    glDisable(GL_DEPTH_TEST);
    drawFrame();
    drawFrameToIDTexture(ballIndex, indexTexture);
    // Comes before the scope below saves the blending state, so that blending is off again when
    // draw returns.
    glDisable(GL_BLEND);
    drawQuad<KMirrorBallPanoBoardEffect>(panoramaTexture, panoramaPart);

    const ScopedAttributes hostBlending(GL_COLOR_BUFFER_BIT);
    enableAlphaBlending();
    drawIcon(dataSource);
    drawTooltip();
    drawName(name);
}

// Serves both the visible pass and the index pass, so the area that picks the ball has exactly the
// frame's shape, pointer included.
void KMirrorBallPanoBoard::fillFrame(const VqVector4f& color) const {
    if (const ScopedEffect<KMirrorBallPanoBoardFrameEffect> effect{m_effects}) {
        effect->wvp.set(toClip(framePart));
        effect->finalColor.set(color);
        m_frame.draw();
    }
}

template <class Effect>
void KMirrorBallPanoBoard::drawQuad(unsigned texture, const VqTransform& part) const {
    if (const ScopedEffect<Effect> effect{m_effects}) {
        const ScopedTexture bound(effect->texture, texture);
        effect->wvp.set(toClip(part));
        m_quad.draw();
    }
}

void KMirrorBallPanoBoard::drawFrame() const {
    const ScopedAttributes hostBlending(GL_COLOR_BUFFER_BIT);
    enableAlphaBlending();
    fillFrame(frameColor);
}

void KMirrorBallPanoBoard::drawFrameToIDTexture(int ballIndex, unsigned indexTexture) const {
    // Without an index texture the board still shows, but it does not keep its ball selected.
    if (!m_framebuffer || !indexTexture)
        return;
    const ScopedTarget target(m_framebuffer.name(), {indexTexture});
    // The colour is a number here: index 300 becomes the bytes 44, 1, 0, 0, and mixing it with the
    // old pixel would name another ball.
    fillFrame(KMirrorBallRenderManager::packIndex(ballIndex));
}

void KMirrorBallPanoBoard::drawIcon(int dataSource) const {
    const unsigned icon = dataSource == MirrorBallSource::Scan          ? m_scanIcon.name()
                          : dataSource == MirrorBallSource::VirtualScan ? m_virtualScanIcon.name()
                                                                        : 0;
    drawQuad<KTexturedQuadEffect>(icon, iconPart);
}

void KMirrorBallPanoBoard::drawTooltip() const {
    if (m_tooltipTexture)
        drawQuad<KTextEffect>(m_tooltipTexture.name(), m_tooltipPart);
}

void KMirrorBallPanoBoard::drawName(const std::wstring& name) const {
    // The texture is made anew for each call and lives until the end of this statement. Before
    // init there is no renderer; the texture is then empty, and the body that uses the renderer is
    // skipped.
    if (const GLTexture texture{m_nameRenderer ? m_nameRenderer->drawStringToTexture(name) : 0})
        drawQuad<KTextEffect>(texture.name(), textPart(*m_nameRenderer, name, Corner::TopLeft));
}

} // namespace Calvenor::Vistrane::Engine
