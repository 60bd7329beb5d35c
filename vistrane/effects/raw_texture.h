#pragma once

#include <vistrane/effects/gl_object.h>

#include <string>

namespace Calvenor::Vistrane::Engine {

/// A texture from a raw file: red, green, blue and alpha bytes, the row at v = 0 first, and no header. What a short
/// file does not cover is transparent black. Load and destroy it with its context current.
class KTexture {
public:
    /// Loads nothing yet.
    KTexture(int width, int height, const std::wstring& path) : m_width(width), m_height(height), m_path(path) {}
    virtual ~KTexture() = default;

    /// Loads the file, unless the texture is loaded or the file missing. The arguments are OpenGL's values.
    void initTexture(int minFilter, int magFilter, int wrapS, int wrapT);
    /// Drops what is loaded, and loads from the present path.
    void updateTexture(int minFilter, int magFilter, int wrapS, int wrapT);

    void setTextureFilePath(const std::wstring& path) { m_path = path; }
    std::wstring* getTextureFilePath() { return &m_path; }
    /// The OpenGL name, or 0 while nothing is loaded.
    unsigned getTexture() const { return m_texture.name(); }

private:
    GLTexture m_texture;
    int m_width;
    int m_height;
    std::wstring m_path;
};

} // namespace Calvenor::Vistrane::Engine
