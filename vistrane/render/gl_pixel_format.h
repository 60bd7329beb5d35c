#pragma once

#include <vistrane/render/gl.h>

#include <optional>

namespace Calvenor::Vistrane::Engine {

/// How the device stores a texture, and how pixels for it lie in memory.
struct GLPixelFormat {
    GLint internal;
    GLenum external;
    GLenum type;

    /// Nothing for an `ImageFormat` that cannot be uploaded.
    static std::optional<GLPixelFormat> ofImage(int format);
};

} // namespace Calvenor::Vistrane::Engine
