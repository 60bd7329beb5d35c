#pragma once

#include <vistrane/effects/mirror_ball.h>
#include <vistrane/effects/raw_texture.h>
#include <vistrane/platform/math/projection.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class KEffectManager;
class ScopedTarget;
struct BallUniforms;

/// The kinds of position for which the panorama board has an icon. A host may use other numbers too.
namespace MirrorBallSource {
enum : int { Scan = 1, VirtualScan = 2 };
}

/// One ball. The pair of `id` and `dataSource` names it.
struct MirrorBallRenderInfo {
    VqVector3d position; ///< In the frame of the camera's eye position.
    std::uint64_t id = 0;
    std::wstring name;
    int dataSource = 0;
    bool visible = false; ///< An invisible ball is neither drawn nor picked.
};

/// Shows where the scans were taken as translucent, glowing balls over the host's picture, finds the one under the
/// mouse, and keeps a panorama for each. Use and destroy it with the host's context current.
///
/// Once: `setEffectManager`, `initFBO`, `init`, `setIsRenderMirrorBalls`, `addMirrorBall`, `initTextures`.
/// Each frame, after the scene: the camera and viewport setters, `drawMirrorBall`, `refreshMousePos`,
/// `refreshCurSelMirrorBall`.
class KMirrorBallRenderManager {
public:
    /// Any other number means perspective too.
    enum ProjectionMode : std::int32_t { Perspective = 0, Orthographic = 1 };

    static constexpr int noBall = -1;
    /// The size of the raw file of a panorama; see `KTexture`.
    static constexpr int panoramaWidth = 512;
    static constexpr int panoramaHeight = 256;

    KMirrorBallRenderManager() = default;
    virtual ~KMirrorBallRenderManager() = default;

    // Set-up

    /// Builds the meshes; true when both are built. An OpenGL error that earlier code left pending makes the answer
    /// false and builds nothing, as it does for `alHardwareRenderer::initialize`; the error is consumed, so the call
    /// may be repeated.
    bool init();
    void initFBO();
    void deleteFBO();
    void setEffectManager(KEffectManager* manager) { m_effects = manager; }

    void setCamera(const VqVector3d& eye, const VqVector3d& target);
    /// Projection **times model-view**: from the balls' frame to clip space.
    void setProjection(const VqProjection& viewProjection) { m_viewProjection = viewProjection; }
    /// In perspective, a ball within three radii of the eye is left out.
    void setProjectionMode(ProjectionMode mode) { m_projectionMode = mode; }
    /// A size below 1 is ignored. A new size replaces the targets, so nothing is picked until the next frame.
    void setViewportParameters(int x, int y, int width, int height);

    void setMirrorBallRadius(float radius) { m_radius = radius; }
    float getMirrorBallRadius() const { return m_radius; }
    /// Off at first.
    void setIsRenderMirrorBalls(bool render) { m_render = render; }
    bool isRenderMirrorBalls() const { return m_render; }

    // The balls. An update changes the first ball that matches, if there is one.

    /// The panorama is loaded by the next `initTextures`.
    void addMirrorBall(std::uint64_t id, const std::wstring& name, const VqVector3d& position,
                       const std::wstring& texturePath, int dataSource, bool visible);
    /// Also clears the selection.
    void clearMirrorBalls();
    /// Whether the list has changed since `initTextures`.
    bool needInitTexture() const { return m_texturesNeedLoading; }
    /// Loads the panoramas that are not loaded yet. A ball whose file is missing stays without.
    void initTextures();

    void setMirrorBallVisible(std::uint64_t id, int dataSource, bool visible);
    void updateMirrorBallPosition(std::uint64_t id, int dataSource, const VqVector3d& position);
    /// Loads the new panorama at once.
    void updateMirrorBallTexture(std::uint64_t id, int dataSource, const std::wstring& path);

    /// The list itself. Change its records, but not their number or order: the panoramas go by index.
    std::vector<MirrorBallRenderInfo>* getMirrorBallRenderInfos() { return &m_balls; }
    /// Of the first ball with that name. A miss leaves `index` alone.
    bool getMirrorBallIndex(const std::wstring& name, int& index) const;
    /// Null for an index out of range.
    std::wstring* getTexturePath(int index);

    // The selection: the ball under the mouse. An index that names no ball counts as none.

    /// In pixels from the **lower** left corner of the viewport.
    void refreshMousePos(int x, int y);
    /// Selects what the last frame drew under the mouse: a ball, its panorama board, or nothing.
    void refreshCurSelMirrorBall();
    /// While set, `refreshCurSelMirrorBall` keeps the selection.
    void setSkipRefreshCurSel(bool skip) { m_skipRefresh = skip; }
    bool getSkipRefreshCurSel() const { return m_skipRefresh; }
    void onMousePress() { m_pressed = m_pointer; }
    /// Whether this was a click: on the ball that was pressed, and at the very same pixel.
    bool onMouseRelease() const { return selectedBall() && m_pointer == m_pressed; }

    /// An index or `noBall`. Unless `canDraw`, it clears the selection.
    int getCurSelMirrorBall();
    void setCurSelMirrorBall(int index) { m_pointer.ball = index; }
    /// Without a selection these give zero, or the empty text.
    void getCurSelMirrorBallPosition(VqVector3d& position) const;
    void getCurSelMirrorBallTransformedPosition(VqVector3d& position) const { getCurSelMirrorBallPosition(position); }
    unsigned getCurSelMirrorBallTexture() const;
    std::wstring getCurSelMirrorBallName() const;
    int getCurSelMirrorBallDataSource() const;
    /// Without a selection it is false and zeroes the position, the id and the data source.
    bool getCurSelMirrorBallRenderInfo(MirrorBallRenderInfo& info) const;

    // Drawing

    bool canDraw() const { return m_render && !m_balls.empty(); }

    /// Draws the balls over a copy of the viewport's pixels, and puts that back as one quad at depth 0.5. It leaves
    /// blending off and the viewport as given to `setViewportParameters`.
    ///
    /// `hostDepthTexture` holds the scene's depth as `GL_DEPTH24_STENCIL8` at the viewport's size; with 0 the scene
    /// hides no ball. The depth test, depth writes and culling stay as the host has set them, and apply to the balls
    /// and to that quad alike. The balls are wound clockwise and the quad is not, so switch culling off.
    void drawMirrorBall(unsigned hostDepthTexture);

    /// The index texture: `packIndex` of the ball at each pixel, and four times 255 where there is none.
    unsigned getMirrorBallColorBuffer() const { return m_indexTexture.name(); }
    /// The colour whose four bytes are the index, lowest byte first.
    static VqVector4f packIndex(std::uint64_t index);
    /// Looks at the index texture and changes nothing: a place to stop in a graphics debugger.
    void inspectColorBuffer() const;

protected:
    /// Writes the lower left corner of a texture as a raw file; see `KTexture`. It needs `initFBO`.
    bool saveTextureToFile(unsigned texture, int width, int height, const std::wstring& path) const;

private:
    struct Pointer {
        int ball = noBall;
        int x = -1;
        int y = -1;

        bool operator==(const Pointer&) const = default;
    };

    static constexpr unsigned sphereDivisions = 20;

    const MirrorBallRenderInfo* selectedBall() const;
    MirrorBallRenderInfo* findBall(std::uint64_t id, int dataSource);
    KTexture* panoramaAt(std::ptrdiff_t index) const;
    int ballUnderMouse() const;

    bool hasTargets() const { return m_firstFramebuffer && m_indexTexture; }
    void createRenderTargets();
    void freeRenderTargets();
    static GLTexture createColorBuffer(int width, int height) { return makeRgbaTexture(width, height, nullptr); }
    static GLTexture createDepthStencilBuffer(int width, int height) { return makeDepthStencilTexture(width, height); }
    ScopedTarget bindColorTarget(std::initializer_list<unsigned> colorTextures, unsigned depthTexture = 0) const;
    /// The framebuffer through which the host's depth is read.
    ScopedTarget bindDepthTarget(unsigned hostDepthTexture) const;
    void prepareOffscreenViewport() const;
    void restoreExternalViewport() const;

    void copyBackBuffer() const;
    void clearColorBuffer(unsigned framebuffer) const;
    void copyDepthBuffer(unsigned hostDepthTexture) const;
    void drawHighlightMirrorBall(unsigned depthTexture) const;
    void drawGlowBalloonMirrorBall(unsigned depthTexture) const;
    void presentPass() const;
    /// Calls `setLook` with the index of each ball that shows, and draws that ball with the effect in use.
    template <class SetLook>
    void drawBalls(const BallUniforms& uniforms, SetLook setLook) const;
    bool MirrorBallCenterCloseToCamera(const VqVector3d& centre) const;

    GLFramebuffer m_firstFramebuffer;
    GLFramebuffer m_secondFramebuffer;
    GLTexture m_indexTexture;
    GLTexture m_colorTexture;
    GLTexture m_depthTexture;
    KMirrorBall m_meshes{sphereDivisions, sphereDivisions};
    KEffectManager* m_effects = nullptr;

    std::vector<MirrorBallRenderInfo> m_balls;
    std::vector<std::unique_ptr<KTexture>> m_panoramas;
    bool m_texturesNeedLoading = true;
    bool m_render = false;
    float m_radius = 0.5f;

    ProjectionMode m_projectionMode = Perspective;
    VqProjection m_viewProjection;
    VqVector3d m_eye;
    VqVector3d m_viewDirection;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;

    Pointer m_pointer;
    Pointer m_pressed;
    bool m_skipRefresh = false;
};

} // namespace Calvenor::Vistrane::Engine
