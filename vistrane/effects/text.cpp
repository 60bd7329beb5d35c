/*
 * Measures a line of text with the current font and rasterises it into a texture of just that
 * size.
 */
#include <vistrane/effects/text.h>

#include <vistrane/effects/gl_object.h>

#include <memory>
#include <utility>

namespace Calvenor::Vistrane::Engine {

KText::KText(HDC) : m_font(std::make_unique<RasterFont>(FontDescription{})) {}

bool KText::setFont(const std::wstring& face, int height, bool bold) {
    constexpr std::size_t longestFace = 31;
    return setFont(std::make_unique<RasterFont>(FontDescription{face.substr(0, longestFace), height, bold}));
}

bool KText::setFont(HFONT font) {
    if (!font->isUsable())
        return false;
    m_font = std::move(font);
    return true;
}

bool KText::getStringSize(const std::wstring& text, int& width, int& height) const {
    const auto size = m_font->measure(text);
    width = size ? size->width : 0;
    // Empty text is measured all the same, so the result still tells whether the font works.
    height = size && !text.empty() ? size->height : 0;
    return size.has_value();
}

unsigned KText::drawStringToTexture(const std::wstring& text) const {
    constexpr std::uint32_t white = 0xFFFFFF, black = 0;
    int width = 0, height = 0;
    if (!getStringSize(text, width, height) || !fitsInTexture(width, height))
        return 0;
    // `release` hands the name to the caller; otherwise the temporary would delete the texture at
    // the end of this statement.
    return makeRgbaTexture(width, height, m_font->rasterise(text, white, black).pixels.data()).release();
}

} // namespace Calvenor::Vistrane::Engine
