// The balls of `KMirrorBallRenderManager`, their panoramas, and what is known of the selected one.

#include <vistrane/effects/mirror_ball_render_manager.h>

#include <vistrane/render/gl.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {

// The two lists run in parallel: the panorama of `m_balls[i]` is `m_panoramas[i]`, so whatever
// adds, removes or reorders must do it to both. A repeated id is not refused, but `findBall` then
// reaches only the first. The flag marks the panorama as still to be loaded by `initTextures`.
void KMirrorBallRenderManager::addMirrorBall(std::uint64_t id, const std::wstring& name, const VqVector3d& position,
                                             const std::wstring& texturePath, int dataSource, bool visible) {
    m_balls.push_back({position, id, name, dataSource, visible});
    m_panoramas.push_back(std::make_unique<KTexture>(panoramaWidth, panoramaHeight, texturePath));
    m_texturesNeedLoading = true;
}

void KMirrorBallRenderManager::clearMirrorBalls() {
    m_balls.clear();
    m_panoramas.clear();
    m_texturesNeedLoading = true;
    // The old index could otherwise name a ball of the next list.
    m_pointer.ball = noBall;
}

// Goes through the whole list, not just the panoramas added since the last call.
void KMirrorBallRenderManager::initTextures() {
    for (const auto& panorama : m_panoramas)
        panorama->initTexture(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    m_texturesNeedLoading = false;
}

// An id is matched together with its data source, so two sources may use the same one. The pointer
// goes stale once a ball is added or the list is cleared.
MirrorBallRenderInfo* KMirrorBallRenderManager::findBall(std::uint64_t id, int dataSource) {
    const auto found = std::ranges::find_if(
        m_balls, [&](const MirrorBallRenderInfo& ball) { return ball.id == id && ball.dataSource == dataSource; });
    return found == m_balls.end() ? nullptr : &*found;
}

KTexture* KMirrorBallRenderManager::panoramaAt(std::ptrdiff_t index) const {
    return index >= 0 && index < std::ssize(m_panoramas) ? m_panoramas[index].get() : nullptr;
}

void KMirrorBallRenderManager::setMirrorBallVisible(std::uint64_t id, int dataSource, bool visible) {
    if (MirrorBallRenderInfo* ball = findBall(id, dataSource))
        ball->visible = visible;
}

void KMirrorBallRenderManager::updateMirrorBallPosition(std::uint64_t id, int dataSource, const VqVector3d& position) {
    if (MirrorBallRenderInfo* ball = findBall(id, dataSource))
        ball->position = position;
}

void KMirrorBallRenderManager::updateMirrorBallTexture(std::uint64_t id, int dataSource, const std::wstring& path) {
    const MirrorBallRenderInfo* ball = findBall(id, dataSource);
    // The ball's distance from the start of the list is its index, 2 for the third ball, and so
    // finds its panorama. The texture is updated at once, not left to `initTextures`.
    if (KTexture* panorama = ball ? panoramaAt(ball - m_balls.data()) : nullptr) {
        panorama->setTextureFilePath(path);
        panorama->updateTexture(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    }
}

// The first ball of that name wins. On a miss `index` keeps its value.
bool KMirrorBallRenderManager::getMirrorBallIndex(const std::wstring& name, int& index) const {
    const auto found = std::ranges::find(m_balls, name, &MirrorBallRenderInfo::name);
    if (found == m_balls.end())
        return false;
    index = static_cast<int>(found - m_balls.begin());
    return true;
}

std::wstring* KMirrorBallRenderManager::getTexturePath(int index) {
    KTexture* panorama = panoramaAt(index);
    return panorama ? panorama->getTextureFilePath() : nullptr;
}

void KMirrorBallRenderManager::refreshMousePos(int x, int y) {
    m_pointer.x = x;
    m_pointer.y = y;
}

// Reads the index texture as last drawn, so the mouse position has to be set first, and a new
// selection shows its colour from the next frame on. Over empty space the selection is dropped.
void KMirrorBallRenderManager::refreshCurSelMirrorBall() {
    if (!m_skipRefresh)
        m_pointer.ball = ballUnderMouse();
}

const MirrorBallRenderInfo* KMirrorBallRenderManager::selectedBall() const {
    return m_pointer.ball >= 0 && m_pointer.ball < std::ssize(m_balls) ? &m_balls[m_pointer.ball] : nullptr;
}

int KMirrorBallRenderManager::getCurSelMirrorBall() {
    // The selection is forgotten here, not just hidden: it does not come back when drawing is
    // possible again.
    if (!canDraw())
        m_pointer.ball = noBall;
    return selectedBall() ? m_pointer.ball : noBall;
}

void KMirrorBallRenderManager::getCurSelMirrorBallPosition(VqVector3d& position) const {
    position = selectedBall() ? selectedBall()->position : VqVector3d();
}

// 0 is OpenGL's name for no texture.
unsigned KMirrorBallRenderManager::getCurSelMirrorBallTexture() const {
    const KTexture* panorama = panoramaAt(m_pointer.ball);
    return panorama ? panorama->getTexture() : 0;
}

std::wstring KMirrorBallRenderManager::getCurSelMirrorBallName() const {
    return selectedBall() ? selectedBall()->name : std::wstring();
}

// 0 may also be a ball's real data source, so ask `getCurSelMirrorBall` whether there is a
// selection.
int KMirrorBallRenderManager::getCurSelMirrorBallDataSource() const {
    return selectedBall() ? selectedBall()->dataSource : 0;
}

bool KMirrorBallRenderManager::getCurSelMirrorBallRenderInfo(MirrorBallRenderInfo& info) const {
    const MirrorBallRenderInfo* ball = selectedBall();
    // With nothing selected, the caller's name and visibility are kept and the other fields go
    // back to their defaults.
    info = ball ? *ball : MirrorBallRenderInfo{.position{}, .name = info.name, .visible = info.visible};
    return ball != nullptr;
}

} // namespace Calvenor::Vistrane::Engine
