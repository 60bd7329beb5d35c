#pragma once

#include <vistrane/platform/math/vector.h>
#include <vistrane/render/hardware_texture.h>
#include <vistrane/render/image_format.h>

#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// What a texture of a render target holds.
namespace AttachmentKind {
enum : int {
    DepthStencil = 0, ///< 24 bits of depth and 8 of stencil.
    Color = 1,        ///< In the `ImageFormat` given with it.
    Normal = 2,       ///< 10 bits for each of x, y, z and 2 for alpha.
    Position = 4,     ///< Four 32-bit floats.
};
}

/// An off-screen framebuffer with up to eight textures, which it owns. Every operation, the destructor included,
/// needs the renderer's context.
///
/// The point programs draw into a *deferred* target: colour attachment 0 takes the colour, 1 the normal and 2 the
/// world position, with w = 1 where a point was drawn. Picking reads attachment 2; its pixel (0, 0) is the lower
/// left one, and pixels outside the target are empty.
class alRenderTarget {
public:
    static constexpr int maxTextures = 8;
    static constexpr int diffuseAttachment = 0;
    static constexpr int positionAttachment = 2;

    alRenderTarget(const std::wstring& name, int width, int height, alHardwareRenderer* renderer)
        : m_name(name), m_width(width), m_height(height), m_renderer(renderer) {}
    virtual ~alRenderTarget() = default;
    alRenderTarget(const alRenderTarget&) = delete;
    alRenderTarget& operator=(const alRenderTarget&) = delete;

    /// False when the device reports an error, a pending one included.
    virtual bool createFrameBuffer() = 0;
    /// Releases the framebuffer and the textures' storage. The texture objects keep their slots, and come back
    /// with the next `resize` or `addRenderTexture`.
    virtual bool destroyFrameBuffer() = 0;

    /// Rebuilds every attachment at the new size, which loses the contents but no texture object.
    /// A size below 1 is refused untouched; after one that the device refuses, the target has its old size again.
    virtual bool resize(int width, int height) = 0;

    /// Attaches a new texture of an `AttachmentKind`; `format` matters for `Color` only. The size must be the
    /// target's and at least 2 high. On failure the target is unchanged.
    virtual bool addRenderTexture(int width, int height, const std::wstring& name, const alSamplerState& sampler,
                                  int kind, int format) = 0;

    /// Directs drawing into all colour attachments until `endUsage`, which binds again what was bound before.
    /// The viewport is the caller's to set. Uses of one target do not nest.
    virtual void beginUsage() = 0;
    virtual void endUsage() = 0;

    /// Writes colour attachment 0 to "diffuse.raw" in the current directory: RGBA bytes, bottom row first.
    virtual void _debugDump() = 0;
    /// Fills colour attachment 0 with white.
    virtual void _debugSetDiffuse() = 0;

    /// Of the surface nearest to `eye` within `radius` pixels, the point nearest to pixel (x, y). A surface ends at
    /// the first gap wider than `maxDistance`. Radius 1 means that one pixel. Without a hit `out` is zero.
    virtual bool getWorldCoordFromPick(int x, int y, const VqVector3T<double>& eye, int radius, double maxDistance,
                                       VqVector3T<double>& out) = 0;
    /// The point at pixel (x, y), or else the first on the square rings 1 to `radius` - 1 around it.
    virtual bool getWorldCoordFromPick(int x, int y, int radius, VqVector3T<double>& out) = 0;

    /// Marks every pixel as empty for picking.
    virtual void clearPositionTexture() = 0;

    /// In the order in which they were added; null for an empty slot.
    alHardwareTexture* getTexture(int index) const;
    /// How many textures are attached now.
    int getNumTextures() const { return m_attachedCount; }
    alHardwareTexture* getDepthTexture() const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isManaged() const { return m_managed; }
    void setManaged(bool managed) { m_managed = managed; }
    const std::wstring& getRenderTextureName() const { return m_name; }

protected:
    std::wstring m_name;
    std::vector<std::unique_ptr<alHardwareTexture>> m_textures; ///< The first `m_attachedCount` are attached.
    int m_attachedCount = 0;
    int m_colorCount = 0;
    int m_width;
    int m_height;
    bool m_managed = false;
    alHardwareRenderer* m_renderer;
};

class alRenderTargetOGL : public alRenderTarget {
public:
    /// Has no framebuffer until `createFrameBuffer`.
    using alRenderTarget::alRenderTarget;
    ~alRenderTargetOGL() override;

    bool createFrameBuffer() override;
    bool destroyFrameBuffer() override;
    bool resize(int width, int height) override;
    bool addRenderTexture(int width, int height, const std::wstring& name, const alSamplerState& sampler, int kind,
                          int format) override;
    void beginUsage() override;
    void endUsage() override;
    void _debugDump() override;
    void _debugSetDiffuse() override;
    bool getWorldCoordFromPick(int x, int y, const VqVector3T<double>& eye, int radius, double maxDistance,
                               VqVector3T<double>& out) override;
    bool getWorldCoordFromPick(int x, int y, int radius, VqVector3T<double>& out) override;
    void clearPositionTexture() override;

private:
    struct PositionWindow;

    bool attachRenderTexture(alHardwareTextureOGL& texture);
    bool attachWaitingTextures();
    bool rebuild(int width, int height);
    void selectDrawBuffers() const;
    void clearColorAttachment(int index, float value);

    PositionWindow readPositionWindow(int x, int y, int radius) const;
    bool pickPositionAtPixel(int x, int y, VqVector3T<double>& out) const;
    bool pickPositionInRings(int x, int y, int radius, VqVector3T<double>& out) const;
    bool pickNearestPositionInWindow(int x, int y, const VqVector3T<double>& eye, int radius, double maxDistance,
                                     VqVector3T<double>& out) const;

    unsigned m_framebuffer = 0;
    unsigned m_savedBinding = 0;
    bool m_inUse = false;
};

} // namespace Calvenor::Vistrane::Engine
