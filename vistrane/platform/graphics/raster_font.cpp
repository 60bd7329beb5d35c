/*
 * Finds a font file through fontconfig, renders its characters with FreeType and composes them
 * into a coloured bitmap. `RasterFont` opens its face on first use; the face keeps each rendered
 * glyph, so measuring a text also prepares the drawing of it. Drawing works in coverage values
 * from 0 to 255, and colours enter only in the last step. Measuring comes first, because its
 * result fixes the size of the box that is drawn into.
 */
#include <vistrane/platform/graphics/raster_font.h>

#include <vistrane/platform/text/string.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace Calvenor::Vistrane::Foundation {
namespace {

constexpr int defaultCellHeight = 16;
constexpr int maxCellHeight = 4096;
constexpr int subPixels = 64;           // FreeType counts in 64ths of a pixel.
constexpr double italicSlant = 0.25;    // No less than the slant of the usual italics, real or synthetic.
constexpr double strikeOutHeight = 0.3; // Of the ascent.
constexpr int fullCoverage = 255;

// A `unique_ptr` whose deleter is the library's own release function, fixed in the type, so it
// takes no constructor argument.
template <class T, auto destroy>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(destroy), destroy>>;

struct FontFile {
    std::string path; ///< Empty when there is no font.
    int index = 0;
};

/// Uses a configuration of its own, so that the host's use of fontconfig is left alone.
FontFile searchFontFile(const FontDescription& font) {
    const Owned<FcConfig, FcConfigDestroy> config(FcInitLoadConfigAndFonts());
    const Owned<FcPattern, FcPatternDestroy> wanted(FcPatternCreate());
    if (!config || !wanted)
        return {};
    // Order is preference: the requested family first, then the fallback.
    for (const std::string& family : {toUtf8(font.family), std::string("sans-serif")})
        FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(wanted.get(), FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(wanted.get(), FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must come before the match, which expects a completed pattern. The match
    // is the nearest font, not necessarily a bold or italic one; `renderGlyph` makes up the
    // difference.
    FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());

    FcResult result;
    const Owned<FcPattern, FcPatternDestroy> match(FcFontMatch(config.get(), wanted.get(), &result));
    FcChar8* path = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch)
        return {};
    // The path belongs to `match`, so it is copied into the string before the pattern is
    // destroyed.
    FontFile file{reinterpret_cast<const char*>(path)};
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &file.index);
    return file;
}

/// A search reads the system's whole font configuration, so each answer is kept.
FontFile findFontFile(const FontDescription& font) {
    static std::mutex mutex;
    // Height, underline and strike-out are not in the key, as they do not affect which file is
    // chosen. A failed search is kept too, as an empty path.
    static std::map<std::tuple<std::wstring, bool, bool>, FontFile> known;
    const std::scoped_lock lock(mutex);
    const auto [entry, isNew] = known.try_emplace({font.family, font.bold, font.italic});
    if (isNew)
        entry->second = searchFontFile(font);
    return entry->second;
}

/// How much ink each pixel of a box holds, top row first.
struct Coverage {
    Coverage(int width = 0, int height = 0)
        : width(width), height(height), values(static_cast<std::size_t>(width) * height) {}

    std::uint8_t& at(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }

    // Clips to this box, so ink may start left of it or run past its edges. Taking the greater
    // value keeps overlapping glyphs from erasing each other.
    void stamp(const Coverage& ink, int left, int top) {
        for (int y = std::max(top, 0); y < std::min(top + ink.height, height); ++y)
            for (int x = std::max(left, 0); x < std::min(left + ink.width, width); ++x)
                at(x, y) = std::max(at(x, y), ink.at(x - left, y - top));
    }

    void rule(int top, int thickness) {
        Coverage line(width, thickness);
        std::ranges::fill(line.values, fullCoverage);
        stamp(line, 0, std::min(top, height - thickness));
    }

    int width;
    int height;
    std::vector<std::uint8_t> values;
};

struct Glyph {
    Coverage ink;
    int left = 0; ///< From the pen to the ink.
    int top = 0;  ///< From the baseline up to the ink.
    int advance = 0;
};

// Blends each channel separately; adding half the divisor rounds to nearest. Background 200, ink 0
// and coverage 100 give (200 * 155 + 127) / 255 = 122.
std::uint32_t mixColours(std::uint32_t background, std::uint32_t ink, std::uint32_t coverage) {
    std::uint32_t mixed = 0;
    for (const int shift : {0, 8, 16}) {
        const auto sum = (background >> shift & 0xFF) * (fullCoverage - coverage) + (ink >> shift & 0xFF) * coverage;
        mixed |= (sum + fullCoverage / 2) / fullCoverage << shift;
    }
    return mixed;
}

} // namespace

class RasterFont::Face {
public:
    static std::unique_ptr<Face> open(const FontDescription& font) {
        auto face = std::make_unique<Face>();
        face->m_font = font;
        // Must be set before `load`, which requests the size from it.
        face->m_height = font.cellHeight < 1 ? defaultCellHeight : std::min(font.cellHeight, maxCellHeight);
        return face->load(findFontFile(font)) ? std::move(face) : nullptr;
    }

    // Follows the requested style, whether the file is italic itself or gets slanted here. An
    // ascent of 13 gives 3.25, rounded up to 4.
    int overhang() const { return m_font.italic ? static_cast<int>(std::ceil(m_ascent * italicSlant)) : 0; }

    /// Glyphs are not kerned, so the advances of the pieces of a text add up to that of the whole.
    std::optional<TextSize> measure(std::wstring_view text) {
        // Summed in 64 bits so that a long text cannot wrap before the limit is checked. Half the
        // `int` range leaves room for the offsets that `draw` adds to the pen.
        std::int64_t width = overhang();
        for (const wchar_t character : text)
            width += glyph(character).advance;
        if (width > std::numeric_limits<int>::max() / 2)
            return std::nullopt;
        return TextSize{static_cast<int>(width), m_height};
    }

    // `size` must come from `measure` for the same text. Rows count down from the top, so the
    // baseline is at `m_ascent`: with an ascent of 13, a glyph whose top is 9 starts at row 4.
    Coverage draw(std::wstring_view text, TextSize size) {
        Coverage box(size.width, size.height);
        int pen = 0;
        for (const wchar_t character : text) {
            const Glyph& shape = glyph(character);
            box.stamp(shape.ink, pen + shape.left, m_ascent - shape.top);
            pen += shape.advance;
        }
        const int thickness = std::max(toPixels(m_face->underline_thickness), 1);
        if (m_font.underline)
            box.rule(m_ascent + std::max(toPixels(-m_face->underline_position), 1), thickness);
        // With an ascent of 13 and thickness 1, the line lies at row 13 - 3 - 1 = 9.
        if (m_font.strikeOut)
            box.rule(m_ascent - static_cast<int>(m_ascent * strikeOutHeight) - thickness, thickness);
        return box;
    }

private:
    bool load(const FontFile& file) {
        FT_Library library = nullptr;
        if (file.path.empty() || FT_Init_FreeType(&library))
            return false;
        // Handed to its owner at once, so that a failure further down still frees it. The same
        // holds for the face.
        m_library.reset(library);
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &face))
            return false;
        m_face.reset(face);

        // This request type fits ascender minus descender, rather than the em square, to the cell
        // height. Zero width means the same scale as the height.
        FT_Size_RequestRec cell{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, m_height * subPixels, 0, 0};
        if (!FT_IS_SCALABLE(face) || FT_Request_Size(face, &cell))
            return false;
        m_ascent = toPixels(face->ascender);
        return true;
    }

    // The scale turns font units into 64ths of a pixel; adding 32 before the division rounds: 838
    // becomes 870 / 64 = 13.
    int toPixels(int fontUnits) const {
        return static_cast<int>(FT_MulFix(fontUnits, m_face->size->metrics.y_scale) + subPixels / 2) / subPixels;
    }

    const Glyph& glyph(wchar_t character) {
        const auto [entry, isNew] = m_glyphs.try_emplace(character);
        if (isNew)
            entry->second = renderGlyph(character);
        return entry->second;
    }

    // A character that fails to load or render becomes an empty glyph with no advance, and is
    // cached as such. Embolden and slant change the outline, so they must precede rendering; they
    // are skipped when the file already has the style.
    Glyph renderGlyph(wchar_t character) const {
        if (FT_Load_Char(m_face.get(), static_cast<FT_ULong>(character), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT))
            return {};
        const FT_GlyphSlot slot = m_face->glyph;
        if (m_font.bold && !(m_face->style_flags & FT_STYLE_FLAG_BOLD))
            FT_GlyphSlot_Embolden(slot);
        if (m_font.italic && !(m_face->style_flags & FT_STYLE_FLAG_ITALIC))
            FT_GlyphSlot_Oblique(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
            return {};

        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph shape{Coverage(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)), slot->bitmap_left,
                    slot->bitmap_top, static_cast<int>((slot->advance.x + subPixels / 2) / subPixels)};
        // Rows in the buffer lie `pitch` bytes apart, which may exceed the width, so they are
        // copied pixel by pixel.
        for (int y = 0; y < shape.ink.height; ++y)
            for (int x = 0; x < shape.ink.width; ++x)
                shape.ink.at(x, y) = bitmap.buffer[y * bitmap.pitch + x];
        return shape;
    }

    FontDescription m_font;
    int m_height = 0;
    int m_ascent = 0;
    Owned<FT_LibraryRec_, FT_Done_FreeType> m_library;
    // Declared after the library so that it is destroyed before it; freeing the library first
    // would leave this pointer dangling.
    Owned<FT_FaceRec, FT_Done_Face> m_face;
    std::unordered_map<wchar_t, Glyph> m_glyphs;
};

RasterFont::RasterFont(FontDescription description) : m_description(std::move(description)) {}

RasterFont::~RasterFont() = default;

// An unset optional means not tried yet, while one that holds null stops further attempts. Callers
// must therefore check for null, as `isUsable` does.
RasterFont::Face* RasterFont::face() const {
    if (!m_face)
        m_face = Face::open(m_description);
    return m_face->get();
}

bool RasterFont::isUsable() const {
    return face() != nullptr;
}

int RasterFont::overhang() const {
    return isUsable() ? face()->overhang() : 0;
}

std::optional<TextSize> RasterFont::measure(std::wstring_view text) const {
    return isUsable() ? face()->measure(text) : std::nullopt;
}

TextBitmap RasterFont::rasterise(std::wstring_view text, std::uint32_t textColour, std::uint32_t background) const {
    const auto size = measure(text);
    if (!size)
        return {};
    // A measured size implies that the face is open, so no further check is needed.
    const Coverage ink = face()->draw(text, *size);
    TextBitmap bitmap{size->width, size->height, {}};
    bitmap.pixels.reserve(ink.values.size());
    // Coverage has its top row first and the bitmap its bottom row, hence the descending loop.
    for (int y = ink.height - 1; y >= 0; --y)
        for (int x = 0; x < ink.width; ++x)
            bitmap.pixels.push_back(mixColours(background, textColour, ink.at(x, y)));
    return bitmap;
}

} // namespace Calvenor::Vistrane::Foundation
