/*
 * Draws text by rasterising a whole string into a texture and then drawing columns of that texture
 * as coloured quads. Plain and multicoloured strings both go through drawTextRuns, which measures
 * the text, fetches a texture of fitting size, uploads the bitmap and draws the runs from left to
 * right. Textures are cached by size and reused, so their contents are good just for the string
 * being drawn. Positions are in pixels, as set up by beginOverlayDrawing.
 */
#include <vistrane/render/client_arrays.h>
#include <vistrane/render/hardware_renderer_ogl.h>
#include <vistrane/render/hardware_shader.h>
#include <vistrane/render/hardware_texture.h>
#include <vistrane/render/skin_set.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int defaultFontHeight = 16;
// This is 8 MiB. A 512 by 64 texture at 4 bytes a texel takes 131072 bytes, so 64 of them fill it.
constexpr std::size_t tempTextureBudget = 8 << 20;

// Yellow on blue, uploaded with red and blue exchanged: the text program finds the strength of the background in
// red and that of the glyphs in green.
constexpr std::uint32_t glyphColour = 0xFFFF00;
constexpr std::uint32_t backgroundColour = 0x0000FF;

int powerOfTwoFor(float size) {
    // Rounds up twice: 100.3 becomes 101 and then 128, while 64 stays 64. The size must be
    // positive, which fitsATexture has checked for the text drawn here.
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::ceil(size))));
}

bool fitsATexture(const VqVector2f& size) {
    // The lower limit turns away empty text, which has no area to draw.
    return std::min(size.x, size.y) >= 1 &&
           std::max(size.x, size.y) <= static_cast<float>(glInteger(GL_MAX_TEXTURE_SIZE));
}

void upload(const TextBitmap& bitmap, alHardwareTexture& texture) {
    // Makes OpenGL read the bitmap's rows without padding between them.
    const ScopedTightPixels tight;
    texture.bindTexture();
    // Overwrites the part of the texture the bitmap covers. The rest keeps what an earlier string
    // left there.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bitmap.width, bitmap.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    bitmap.pixels.data());
    texture.unbindTexture();
}

/// Draws the texture's columns from `first` to `last`, where the text's bottom left corner is at `origin`.
void drawColumns(const alHardwareTexture& texture, const VqVector2f& origin, float first, float last, float height) {
    const std::array<VqVector2f, 4> texels{{{first, 0}, {last, 0}, {last, height}, {first, height}}};
    std::array<VqVector3f, 4> corners;
    std::array<VqVector2f, 4> texCoords;
    for (std::size_t i = 0; i < texels.size(); ++i) {
        // The texture's first row is the bottom of the text, and screen y grows downwards, so
        // going up the text means subtracting.
        corners[i] = {origin.x + texels[i].x, origin.y - texels[i].y, 0};
        // Text 40 texels wide in a texture of 64 ends at 40 / 64 = 0.625.
        texCoords[i] = {texels[i].x / texture.getTextureWidth(), texels[i].y / texture.getTextureHeight()};
    }
    ClientArrays{.points = corners.data(), .texCoords = texCoords.data()}.draw(GL_QUADS, 4);
}

} // namespace

// A slice of the rasterised text: its width in pixels and the colour it is drawn in.
struct alHardwareRendererOGL::TextRun {
    float width;
    Color colour;
};

void alHardwareRendererOGL::selectDefaultFont() {
    setFont(alSkinSet::instance()->fontFamily(), defaultFontHeight, FontStyle::Bold);
}

// The texture stays owned by the cache, and a later call may delete it, so the pointer should not
// be kept beyond the current string.
alHardwareTexture* alHardwareRendererOGL::createTempTexture(const VqVector2f& size) {
    const int width = powerOfTwoFor(size.x), height = powerOfTwoFor(size.y);
    for (const auto& texture : m_tempTextures) {
        if (texture->getTextureWidth() == width && texture->getTextureHeight() == height)
            return texture.get();
    }
    // Checked before the new texture is added, so the total can pass the budget by one texture.
    // Then the whole cache is dropped, not just its oldest entries.
    if (m_tempTextureBytes > tempTextureBudget) {
        m_tempTextures.clear();
        m_tempTextureBytes = 0;
    }
    auto texture = std::make_unique<alHardwareTextureOGL>(L"", this);
    texture->createEmptyTexture(width, height, alSamplerState::nearestClamped());
    m_tempTextureBytes += static_cast<std::size_t>(width) * height * sizeof(VqVector4ub);
    return m_tempTextures.emplace_back(std::move(texture)).get();
}

void alHardwareRendererOGL::drawTextRuns(int x, int y, const std::wstring& text, const std::vector<TextRun>& runs) {
    const VqVector2f size = getStringSize(text);
    alHardwareShader* shader = getShader(ShaderName::text);
    if (!shader || !fitsATexture(size))
        return;
    alHardwareTexture* texture = createTempTexture(size);
    upload(m_font->rasterise(text, glyphColour, backgroundColour), *texture);

    // Saves the blend settings and enable flags, and restores them on return, so that blending for
    // text does not leak into later drawing.
    const ScopedAttributes blending(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    enableAlphaBlending();
    shader->beginUse();
    shader->setSampler("tex", texture, true);
    float first = 0;
    // For text 100 wide and two runs of 60, the first covers 0 to 60 and the second is cut to 60
    // to 100. Text beyond the last run is not drawn.
    for (const auto& [width, colour] : runs) {
        // Beyond the text's own width, a reused texture still holds older text.
        const float last = std::min(first + width, size.x);
        shader->setVector4("textColor", colour);
        // The plain mean of the three channels: (1, 0.5, 0) gives 0.5.
        shader->setFloat("brightnessUniform", (colour.x + colour.y + colour.z) / 3);
        drawColumns(*texture, {static_cast<float>(x), static_cast<float>(y)}, first, last, size.y);
        first = last;
    }
    shader->endUse();
}

void alHardwareRendererOGL::drawString(int x, int y, const std::wstring& text, const Color& colour) {
    drawTextRuns(x, y, text, {{getStringSize(text).x, colour}});
}

void alHardwareRendererOGL::drawMultiColorString(int x, int y, const std::wstring& text,
                                                 const std::vector<std::wstring>& runs,
                                                 const std::vector<Color>& colours) {
    std::vector<TextRun> measured;
    // The strings in runs serve just to measure widths; the glyphs come from text. Where the lists
    // differ in length, the surplus entries are ignored.
    for (std::size_t i = 0; i < std::min(runs.size(), colours.size()); ++i)
        measured.push_back({getStringSize(runs[i]).x, colours[i]});
    drawTextRuns(x, y, text, measured);
}

void alHardwareRendererOGL::refreshTextRenderer() {
    constexpr int farOutside = -10000;
    // Takes the normal path of measuring, rasterising and uploading, but far outside the view and
    // fully transparent, so nothing shows.
    drawString(farOutside, farOutside, L" ", {0, 0, 0, 0});
}

} // namespace Calvenor::Vistrane::Engine
