#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Calvenor::Vistrane::Foundation {

struct FontDescription {
    std::wstring family; ///< One that is not installed falls back to the system's sans serif.
    int cellHeight = 0;  ///< Pixels from the top of the ascent to the bottom of the descent; below 1 means 16.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontDescription&) const = default;
};

/// The box of one line of text, in pixels.
struct TextSize {
    int width = 0;
    int height = 0;
};

/// Pixels as 0x00RRGGBB words, so the bytes are blue, green, red, 0. The bottom row comes first.
struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

/// Measures and rasterises single lines of anti-aliased text in one font. The font file is looked for
/// and opened on first use. An object serves one thread at a time.
class RasterFont {
public:
    explicit RasterFont(FontDescription description);
    ~RasterFont();

    const FontDescription& description() const { return m_description; }

    /// False when the system has no scalable font at all.
    bool isUsable() const;

    /// How far slanted glyphs may reach beyond the advance of a line; 0 for an upright font.
    int overhang() const;

    /// The advance of `text` **plus the overhang**, by the cell height. Nothing when the font is not usable.
    std::optional<TextSize> measure(std::wstring_view text) const;

    /// A bitmap of the measured size; the colours are 0xRRGGBB. Empty when `text` cannot be measured.
    TextBitmap rasterise(std::wstring_view text, std::uint32_t textColour, std::uint32_t background) const;

private:
    class Face;
    Face* face() const;

    FontDescription m_description;
    mutable std::optional<std::unique_ptr<Face>> m_face; ///< Holds null after a failed attempt to open it.
};

/// An owned font, as the classes that draw text pass it around.
using HFONT = std::unique_ptr<RasterFont>;

} // namespace Calvenor::Vistrane::Foundation
