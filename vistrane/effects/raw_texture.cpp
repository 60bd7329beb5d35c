/*
 * Uploads a headerless pixel file as an OpenGL texture; `m_texture` itself tells whether one is
 * loaded.
 */
#include <vistrane/effects/raw_texture.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/math/vector.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Calvenor::Vistrane::Engine {

void KTexture::initTexture(int minFilter, int magFilter, int wrapS, int wrapT) {
    if (m_texture || !VqFileSystem::exists(m_path) || !fitsInTexture(m_width, m_height))
        return;
    // The zeros matter: a file that exists but cannot be opened still gives a texture, wholly
    // transparent.
    std::vector<std::uint8_t> bytes(sizeof(VqVector4ub) * m_width * m_height);
    VqMemoryMapFile file(m_path);
    if (file.createFileHandleOnlyRead())
        file.readAt(0, bytes.data(), std::min<std::uint64_t>(file.size(), bytes.size()));

    const auto value = [](int parameter) { return static_cast<std::uint32_t>(parameter); };
    m_texture = makeRgbaTexture(m_width, m_height, bytes.data(),
                                {value(minFilter), value(magFilter), value(wrapS), value(wrapT)});
}

void KTexture::updateTexture(int minFilter, int magFilter, int wrapS, int wrapT) {
    // Without this reset `initTexture` would return at once. When the new file is missing, the old
    // texture is gone all the same.
    m_texture = {};
    initTexture(minFilter, magFilter, wrapS, wrapT);
}

} // namespace Calvenor::Vistrane::Engine
