/*
 * Holds the part of the renderer that does not depend on the device: the registry of programs and
 * textures, the ownership of what is in it, and text settings. Lookups hand out plain pointers
 * that stay the registry's property, so a pointer to a program is good only until that program is
 * removed or the renderer goes. Device classes supply the drawing.
 */
#include <vistrane/render/hardware_renderer.h>

#include <vistrane/render/hardware_shader.h>
#include <vistrane/render/hardware_texture.h>
#include <vistrane/render/render_target.h>

#include <algorithm>
#include <set>

namespace Calvenor::Vistrane::Engine {
namespace {

template <class List>
auto* entryAt(const List& list, int index) {
    // A negative index has to be refused before the subscript, which would convert it to a huge
    // unsigned one.
    return index >= 0 && index < std::ssize(list) ? list[index].get() : nullptr;
}

template <class List, class NameOf>
auto* firstNamed(const List& list, const std::wstring& name, NameOf nameOf) {
    // `nameOf` is a pointer to a member function; the projection applies it through the smart
    // pointer of each entry.
    const auto found = std::ranges::find(list, name, nameOf);
    return found == list.end() ? nullptr : found->get();
}

} // namespace

alHardwareRenderer::alHardwareRenderer(const std::wstring& renderName, int renderType)
    : m_renderName(renderName), m_renderType(renderType) {}

// The derived device is already destroyed when this runs, so nothing that is deleted here can
// reach its overrides.
alHardwareRenderer::~alHardwareRenderer() {
    // Users go before what they may refer to.
    m_shaders.clear();
    m_textures.clear();
    m_renderTargets.clear();
}

alHardwareShader* alHardwareRenderer::getShader(const std::wstring& name) const {
    return firstNamed(m_shaders, name, &alHardwareShader::getShaderName);
}

alHardwareShader* alHardwareRenderer::getShader(int index) const {
    return entryAt(m_shaders, index);
}

alHardwareTexture* alHardwareRenderer::getTexture(const std::wstring& name) const {
    return firstNamed(m_textures, name, &alHardwareTexture::getTextureName);
}

alHardwareTexture* alHardwareRenderer::getTexture(int index) const {
    return entryAt(m_textures, index);
}

bool alHardwareRenderer::addShader(alHardwareShader* shader) {
    if (!shader)
        return false;
    // An object that is registered already must share the existing entry's ownership; a second
    // `shared_ptr` made from the raw pointer would delete it twice. It still gets another entry,
    // so `shaderSize` grows.
    const auto known = std::ranges::find_if(m_shaders, [shader](const auto& entry) { return entry.get() == shader; });
    m_shaders.push_back(known == m_shaders.end() ? std::shared_ptr<alHardwareShader>(shader) : *known);
    return true;
}

int alHardwareRenderer::removeShader(const std::wstring& name) {
    // They live until the end, since `name` may belong to one of them.
    std::set<std::shared_ptr<alHardwareShader>> removed;
    for (const auto& shader : m_shaders) {
        if (shader->getShaderName() == name)
            removed.insert(shader);
    }
    std::erase_if(m_shaders, [&](const auto& shader) { return removed.contains(shader); });
    // Counts objects, not entries: one program that was added twice counts as 1. The programs are
    // deleted as `removed` goes out of scope, unless something else shares them.
    return static_cast<int>(removed.size());
}

alMaterial* alHardwareRenderer::createMaterial(const std::wstring& name, bool managed) {
    auto material = std::make_unique<alMaterial>(name);
    // Unmanaged, the material is released to the caller, who must delete it. Managed, the list
    // keeps it and the caller only borrows it; the pointer survives growth of the list because the
    // material itself does not move.
    return managed ? m_materials.emplace_back(std::move(material)).get() : material.release();
}

void alHardwareRenderer::setFont(const std::wstring& family, int size, unsigned flags) {
    const FontDescription font{.family = family,
                               .cellHeight = size,
                               .bold = (flags & FontStyle::Bold) != 0,
                               .italic = (flags & FontStyle::Italic) != 0,
                               .underline = (flags & FontStyle::Underline) != 0,
                               .strikeOut = (flags & FontStyle::StrikeOut) != 0};
    if (!m_font || m_font->description() != font)
        m_font = std::make_unique<RasterFont>(font);
}

VqVector2f alHardwareRenderer::getStringSize(const std::wstring& text) const {
    const TextSize size = m_font ? m_font->measure(text).value_or(TextSize()) : TextSize();
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

// Draws nothing unless a device overrides it; the other drawing calls are pure virtual.
void alHardwareRenderer::drawMultiColorString(int, int, const std::wstring&, const std::vector<std::wstring>&,
                                              const std::vector<Color>&) {}

} // namespace Calvenor::Vistrane::Engine
