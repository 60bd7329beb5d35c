#pragma once

#include <vistrane/platform/graphics/gl_context.h>
#include <vistrane/platform/graphics/raster_font.h>

#include <string>

namespace Calvenor::Vistrane::Engine {

/// Turns single lines of text into textures for `KTextEffect`. Until a font is set it uses the system's sans serif.
class KText {
public:
    /// Glyphs are rasterised in memory, the same for every device.
    explicit KText(HDC host);
    virtual ~KText() = default;

    /// `height` is that of a line, in pixels; the first 31 characters of `face` count. False keeps the previous font.
    bool setFont(const std::wstring& face, int height, bool bold);

    /// In pixels; the empty text is 0 by 0. False, with both 0, when the system has no font to measure with.
    bool getStringSize(const std::wstring& text, int& width, int& height) const;

    /// A new texture of that size, which the caller owns: white on black, with the bottom row at v = 0. It is 0 for a
    /// text that cannot be measured or is too long for a texture.
    unsigned drawStringToTexture(const std::wstring& text) const;

private:
    bool setFont(HFONT font);

    HFONT m_font;
};

} // namespace Calvenor::Vistrane::Engine
