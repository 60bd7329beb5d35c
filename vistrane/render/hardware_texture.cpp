/*
 * Creates, fills, binds and reads back OpenGL textures. Loading an image and creating an empty
 * texture both record the shape and sampler settings first, then replace the OpenGL object through
 * beginFreshTexture; updateTexture instead refills the object that exists. For drawing,
 * bindTexture takes a unit from the renderer and unbindTexture gives it back, so the two must pair
 * up.
 */
#include <vistrane/render/hardware_texture.h>

#include <vistrane/render/gl_pixel_format.h>
#include <vistrane/render/hardware_renderer.h>
#include <vistrane/render/image.h>

#include <algorithm>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

int targetFor(const alImage& image) {
    if (image.isCube())
        return GL_TEXTURE_CUBE_MAP;
    if (image.is3D())
        return GL_TEXTURE_3D;
    return image.is2D() ? GL_TEXTURE_2D : GL_TEXTURE_1D;
}

int flagsFor(const alImage& image) {
    return (image.getMipMapCount() == 0 ? TextureFlag::NoMipLevels : 0) | (image.isCube() ? TextureFlag::CubeMap : 0) |
           (image.is3D() ? TextureFlag::Volume : 0);
}

int storedLevels(const alImage& image) {
    int count = 0;
    while (image.getPixels(count))
        ++count;
    return count;
}

/// Sets the filters and wraps of the bound texture that the record names, and how many levels it may sample.
void applySampler(GLenum target, const alSamplerState& sampler, int levels) {
    for (const auto& [name, value] :
         {std::pair(GL_TEXTURE_MIN_FILTER, sampler.minFilter), std::pair(GL_TEXTURE_MAG_FILTER, sampler.magFilter),
          std::pair(GL_TEXTURE_WRAP_S, sampler.wrapS), std::pair(GL_TEXTURE_WRAP_T, sampler.wrapT)}) {
        // Zero keeps OpenGL's default. For the minifying filter of a 2D texture that default uses
        // mip levels, so the level limit set below matters even then: five levels give 4, one
        // level gives 0.
        if (value != 0)
            glTexParameteri(target, name, static_cast<GLint>(value));
    }
    // Without this a mip filter on a short chain would sample black.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, std::max(levels - 1, 0));
}

} // namespace

alHardwareTextureOGL::~alHardwareTextureOGL() {
    alHardwareTextureOGL::clear();
}

void alHardwareTextureOGL::clear() {
    if (m_id)
        glDeleteTextures(1, &m_id);
    m_id = 0;
    m_initialized = false;
}

ScopedTextureBinding alHardwareTextureOGL::beginFreshTexture() {
    // m_target must be set before this. A new name is generated because OpenGL fixes a texture's
    // target the first time it is bound, so the old object could not change kind.
    clear();
    glGenTextures(1, &m_id);
    return {static_cast<GLenum>(m_target), m_id};
}

void alHardwareTextureOGL::allocateFlat(const GLPixelFormat& format) {
    // With a pixel unpack buffer bound, OpenGL would take the null pointer below as offset 0 in
    // that buffer instead of as no data.
    const ScopedTightPixels noUnpackBuffer;
    m_target = GL_TEXTURE_2D;
    const auto bound = beginFreshTexture();
    applySampler(m_target, m_sampler, 1);
    glTexImage2D(m_target, 0, format.internal, m_width, m_height, 0, format.external, format.type, nullptr);
}

void alHardwareTextureOGL::uploadLevels(const alImage& image, const GLPixelFormat& format) {
    const auto [internal, external, type] = format;
    // Rows follow each other without padding. At three bytes a pixel and a width of 5 a row is 15
    // bytes, where OpenGL's default alignment of 4 would step 16.
    const ScopedTightPixels tight;
    for (int level = 0; const unsigned char* pixels = image.getPixels(level); ++level) {
        const int width = image.getWidth(level), height = image.getHeight(level);
        if (m_target == GL_TEXTURE_1D) {
            glTexImage1D(m_target, level, internal, width, 0, external, type, pixels);
        } else if (m_target == GL_TEXTURE_2D) {
            glTexImage2D(m_target, level, internal, width, height, 0, external, type, pixels);
        } else if (m_target == GL_TEXTURE_3D) {
            glTexImage3D(m_target, level, internal, width, height, image.getDepth(level), 0, external, type, pixels);
        } else {
            // OpenGL numbers the face targets consecutively, and the image holds a level's faces
            // one after another: face 2 starts two slices in and goes to the positive y side.
            for (int face = 0; face < alImage::cubeFaces; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, internal, width, height, 0, external, type,
                             pixels + face * image.getSliceSize(level));
        }
    }
}

bool alHardwareTextureOGL::loadTextureFromMemory(const alImage& image, const alSamplerState& sampler) {
    const auto format = GLPixelFormat::ofImage(image.getFormat());
    // Refuses before changing any member, so the previous texture survives a bad image.
    if (!format || !image.holdsAllPixels())
        return false;
    m_format = image.getFormat();
    m_name = image.getName();
    m_width = image.getWidth(0);
    m_height = image.getHeight(0);
    m_depth = image.getDepth(0);
    m_flags = flagsFor(image);
    m_target = targetFor(image);
    m_sampler = sampler;

    const auto bound = beginFreshTexture();
    applySampler(m_target, m_sampler, storedLevels(image));
    uploadLevels(image, *format);
    // Set after beginFreshTexture, here and in createEmptyTexture, because that calls clear, which
    // resets the flag.
    m_initialized = true;
    return true;
}

bool alHardwareTextureOGL::createEmptyTexture(int width, int height, const alSamplerState& sampler) {
    if (width < 1 || height < 1)
        return false;
    m_format = ImageFormat::RGBA8;
    m_width = width;
    m_height = height;
    m_depth = 1;
    m_flags = TextureFlag::NoMipLevels;
    m_sampler = sampler;

    allocateFlat({GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE});
    m_initialized = true;
    return true;
}

bool alHardwareTextureOGL::updateTexture(const alImage& image) {
    const bool sameShape = image.getFormat() == m_format && image.getWidth(0) == m_width &&
                           image.getHeight(0) == m_height && image.getDepth(0) == m_depth &&
                           image.isCube() == (m_target == GL_TEXTURE_CUBE_MAP);
    // A texture made without mip levels has its level limit at 0, so further levels would be
    // stored but never sampled.
    const bool refusesLevels = (m_flags & TextureFlag::NoMipLevels) && image.getMipMapCount() > 0;
    const auto format = GLPixelFormat::ofImage(m_format);
    if (!m_initialized || !format || !sameShape || refusesLevels || !image.holdsAllPixels())
        return false;
    const ScopedTextureBinding bound(m_target, m_id);
    uploadLevels(image, *format);
    return true;
}

// Takes the renderer's current unit, then advances it. With no target yet, nothing is bound but
// the unit is still counted, so unbindTexture stays symmetrical. Binding twice before an unbind
// would lose the first unit, as m_unit holds one.
void alHardwareTextureOGL::bindTexture() {
    m_unit = m_renderer->getTextureUnit();
    glActiveTexture(GL_TEXTURE0 + m_unit);
    if (m_target)
        glBindTexture(m_target, m_id);
    m_renderer->incrementActiveTextureUnit();
}

void alHardwareTextureOGL::unbindTexture() {
    glActiveTexture(GL_TEXTURE0 + std::exchange(m_unit, 0));
    if (m_target)
        glBindTexture(m_target, 0);
    m_renderer->decrementActiveTextureUnit();
}

bool alHardwareTextureOGL::getImageData(alImage& image) {
    const int format = image.getFormat();
    if (m_target != GL_TEXTURE_2D || !m_id || (format != ImageFormat::RGBA8 && format != ImageFormat::RGBA16))
        return false;
    // Storage of the right size is reused; otherwise the old pixels are freed first, so they are
    // gone even if create fails. This is settled before bindTexture, so that an early return holds
    // no unit.
    if (image.getWidth(0) != m_width || image.getHeight(0) != m_height || !image.getPixels(0)) {
        image.free();
        if (!image.create(format, m_width, m_height, 1, 1, 1))
            return false;
    }
    const ScopedTightPixels tight;
    bindTexture();
    // OpenGL converts to the image's own format: 100 by 50 pixels take 20,000 bytes as RGBA8 and
    // 40,000 as RGBA16.
    const GLenum type = format == ImageFormat::RGBA8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, type, image.getPixels());
    unbindTexture();
    return true;
}

} // namespace Calvenor::Vistrane::Engine
