/*
 * Translates an image format into the three values that a texture upload needs: the element type
 * selects a table of internal formats, and the channel count selects the entry in it.
 */
#include <vistrane/render/gl_pixel_format.h>

#include <vistrane/render/image_format.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

std::optional<GLPixelFormat> GLPixelFormat::ofImage(int format) {
    const auto byChannels = [format](GLenum type, const std::array<GLint, 4>& internal) {
        constexpr std::array<GLenum, 4> external{GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
        // The count must be 1 to 4, since it indexes both tables. Three channels of UInt16 give
        // index 2, hence GL_RGB16, GL_RGB and GL_UNSIGNED_SHORT.
        const int index = ImageFormat::channelCount(format) - 1;
        return GLPixelFormat{internal[index], external[index], type};
    };
    switch (ImageFormat::elementOf(format)) {
    case ImageFormat::Element::UInt8:
        // One channel is stored as intensity, so sampling returns the value in alpha as well,
        // where luminance would give 1.
        return byChannels(GL_UNSIGNED_BYTE, {GL_INTENSITY8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8});
    case ImageFormat::Element::UInt16:
        return byChannels(GL_UNSIGNED_SHORT, {GL_INTENSITY16, GL_LUMINANCE16_ALPHA16, GL_RGB16, GL_RGBA16});
    case ImageFormat::Element::Half:
        return byChannels(GL_HALF_FLOAT, {GL_INTENSITY16F_ARB, GL_LUMINANCE_ALPHA16F_ARB, GL_RGB16F, GL_RGBA16F});
    case ImageFormat::Element::Float:
        return byChannels(GL_FLOAT, {GL_INTENSITY32F_ARB, GL_LUMINANCE_ALPHA32F_ARB, GL_RGB32F, GL_RGBA32F});
    case ImageFormat::Element::Other:
        break;
    }
    return std::nullopt;
}

} // namespace Calvenor::Vistrane::Engine
