#pragma once

#include <vistrane/effects/indexed_mesh.h>
#include <vistrane/effects/text.h>
#include <vistrane/platform/math/projection.h>

#include <memory>
#include <string>

namespace Calvenor::Vistrane::Engine {

class KEffectManager;

/// The speech bubble over the selected mirror ball: a dark frame of 674 x 349 pixels around the ball's panorama, with
/// the scan's name at the top left, an icon at the top right and a tooltip at the bottom right. Use and destroy it with
/// the host's context current.
///
/// Once: `setDC`, `setEffectManager`, `init`, the icons and the tooltip. Each frame, after the balls and while one is
/// selected: `setOrtho`, `setTranslation`, `draw`.
class KMirrorBallPanoBoard {
public:
    KMirrorBallPanoBoard() = default;
    virtual ~KMirrorBallPanoBoard() = default;

    void setDC(HDC device) { m_device = device; }
    void setEffectManager(KEffectManager* manager) { m_effects = manager; }
    /// Builds the meshes and the framebuffer, and takes the font for names from `alSkinSet`; true when all are built.
    /// An OpenGL error that earlier code left pending is consumed by the first upload and does not stop the build.
    bool init();

    /// The size of the viewport in pixels.
    void setOrtho(int width, int height);
    /// Puts the tip of the frame's pointer `gap` pixels above `anchor`, which counts from the **top** left corner.
    void setTranslation(const VqVector3d& anchor, double gap);

    void setTooltipString(const std::wstring& text);
    /// The icons of the two kinds of `MirrorBallSource`, from red, green, blue and alpha bytes with the **bottom** row
    /// first. They are shown at 20 x 20 pixels; any other kind gets a black square.
    void createScanLocationTexture(int width, int height, const void* rgba);
    void createVirtualScanLocationTexture(int width, int height, const void* rgba);

    /// Draws the board, and writes `ballIndex` under its frame into `indexTexture`, so that the ball stays selected
    /// while the mouse is over the board. The arguments come from `KMirrorBallRenderManager`.
    ///
    /// **Blending must be off**, or the index is blended too. Afterwards it is off, and so is the depth test.
    void draw(int dataSource, unsigned panoramaTexture, int ballIndex, unsigned indexTexture, const std::wstring& name);

private:
    void initFBO() { m_framebuffer = makeFramebuffer(); }
    bool buildFrameGeometry();
    bool buildPanoGeometry();
    bool createFrameVB();
    bool createFrameIB();
    bool createPanoVB();
    bool createPanoIB();
    void buildTooolTipGeometry();
    std::unique_ptr<KText> makeTextRenderer() const;

    /// From the unit square of a part, placed on the board by `part`, to clip space.
    VqProjection toClip(const VqTransform& part) const { return m_ortho * m_placement * part; }
    void fillFrame(const VqVector4f& color) const;
    template <class Effect>
    void drawQuad(unsigned texture, const VqTransform& part) const;

    void drawFrame() const;
    void drawFrameToIDTexture(int ballIndex, unsigned indexTexture) const;
    void drawIcon(int dataSource) const;
    void drawTooltip() const;
    void drawName(const std::wstring& name) const;

    HDC m_device;
    KEffectManager* m_effects = nullptr;
    VqTransform m_ortho;
    VqTransform m_placement; ///< Of the board's centre, in pixels.

    GLFramebuffer m_framebuffer;
    IndexedMesh m_frame;
    IndexedMesh m_quad;
    GLTexture m_scanIcon;
    GLTexture m_virtualScanIcon;
    std::unique_ptr<KText> m_nameRenderer;

    std::wstring m_tooltip;
    GLTexture m_tooltipTexture;
    VqTransform m_tooltipPart;
};

} // namespace Calvenor::Vistrane::Engine
