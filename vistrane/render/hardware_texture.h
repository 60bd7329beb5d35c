#pragma once

#include <vistrane/render/render_states.h>

#include <string>

namespace Calvenor::Vistrane::Engine {

class alHardwareRenderer;
class alImage;
class ScopedTextureBinding;
struct GLPixelFormat;

/// The bits of `alHardwareTexture::getTextureFlags`.
namespace TextureFlag {
enum : int { NoMipLevels = 1, CubeMap = 2, Volume = 4 };
}

/// One texture on the graphics device. Every operation, the destructor included, needs the renderer's context.
class alHardwareTexture {
public:
    alHardwareTexture(const std::wstring& name, alHardwareRenderer* renderer) : m_name(name), m_renderer(renderer) {}
    virtual ~alHardwareTexture() = default;
    alHardwareTexture(const alHardwareTexture&) = delete;
    alHardwareTexture& operator=(const alHardwareTexture&) = delete;

    /// Takes the image's name, format and every mip level of its first slice. Depth 0 makes a cube map, a depth
    /// above 1 a volume, and **height 1 a one-dimensional texture**. False, with nothing changed, for an image
    /// without pixels or of a format that cannot be uploaded.
    virtual bool loadTextureFromMemory(const alImage& image, const alSamplerState& sampler) = 0;
    /// A flat RGBA8 texture of undefined content.
    virtual bool createEmptyTexture(int width, int height, const alSamplerState& sampler) = 0;
    /// Refills the texture from an image of the same size and format. A texture with `NoMipLevels` refuses any
    /// image that has a level.
    virtual bool updateTexture(const alImage& image) = 0;
    /// Releases the device's texture and keeps the description.
    virtual void clear() = 0;

    /// Binds to the renderer's next free texture unit. Binding and unbinding nest like a stack.
    virtual void bindTexture() = 0;
    virtual void unbindTexture() = 0;

    /// Reads level 0 of a flat texture, bottom row first, in the image's format, which must be `RGBA8` or
    /// `RGBA16`. The image is resized as needed.
    virtual bool getImageData(alImage& image) = 0;

    int getTextureWidth() const { return m_width; }
    int getTextureHeight() const { return m_height; }
    int getTextureDepth() const { return m_depth; }
    void setTextureWidth(int width) { m_width = width; }
    void setTextureHeight(int height) { m_height = height; }
    void setTextureDepth(int depth) { m_depth = depth; }

    /// The device's name for the texture; 0 for none.
    unsigned getTextureId() const { return m_id; }
    void setTextureId(unsigned id) { m_id = id; }
    int getTextureFormat() const { return m_format; }
    void setTextureFormat(int format) { m_format = format; }
    int getTextureFlags() const { return m_flags; }
    void setTextureFlags(int flags) { m_flags = flags; }
    bool getTextureMipmaps() const { return m_mipmaps; }
    const std::wstring& getTextureName() const { return m_name; }
    void setTextureName(const std::wstring& name) { m_name = name; }
    /// Whether a load or `createEmptyTexture` has succeeded.
    bool isInitialized() const { return m_initialized; }
    const alSamplerState& getSampler() const { return m_sampler; }
    /// Stores the record only; a sampler takes effect when the texture is created.
    void setSampler(const alSamplerState& sampler) { m_sampler = sampler; }
    /// The unit of the current binding.
    int getTextureUnit() const { return m_unit; }
    /// The `AttachmentKind` of a render target's texture; -1 for any other.
    int getTextureUsage() const { return m_usage; }
    void setTextureUsage(int usage) { m_usage = usage; }
    bool isManaged() const { return m_managed; }
    void setManaged(bool managed) { m_managed = managed; }

protected:
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    unsigned m_id = 0;
    int m_format = 0;
    int m_flags = 0;
    bool m_mipmaps = false;
    std::wstring m_name;
    bool m_initialized = false;
    alSamplerState m_sampler;
    int m_unit = 0;
    int m_usage = -1;
    bool m_managed = false;
    alHardwareRenderer* m_renderer;
};

class alHardwareTextureOGL : public alHardwareTexture {
public:
    using alHardwareTexture::alHardwareTexture;
    ~alHardwareTextureOGL() override;

    bool loadTextureFromMemory(const alImage& image, const alSamplerState& sampler) override;
    bool createEmptyTexture(int width, int height, const alSamplerState& sampler) override;
    bool updateTexture(const alImage& image) override;
    void clear() override;
    void bindTexture() override;
    void unbindTexture() override;
    bool getImageData(alImage& image) override;

    /// The OpenGL target, such as `GL_TEXTURE_2D`.
    int getTextureDimensionsGL() const { return m_target; }
    void setTextureDimensionGL(int target) { m_target = target; }

private:
    friend class alRenderTargetOGL;

    /// Replaces the device's texture by one without storage, which stays bound for as long as the answer lives.
    [[nodiscard]] ScopedTextureBinding beginFreshTexture();
    void allocateFlat(const GLPixelFormat& format);
    void uploadLevels(const alImage& image, const GLPixelFormat& format);

    int m_target = 0;
};

} // namespace Calvenor::Vistrane::Engine
