#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace support {

/// Red, green, blue, alpha.
using Rgba = std::array<std::uint8_t, 4>;

/// Pixels for a test to look at. As in OpenGL, (0, 0) is the **lower** left one.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    const Rgba& at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
    int count(const Rgba& colour) const;
};

/// The lower left `width` x `height` pixels of the current read framebuffer.
Picture readFramebuffer(int width, int height);

/// Empty when the bytes are no JPEG file.
Picture decodeJpeg(std::span<const unsigned char> file);

/// Writes the picture upright and without its alpha.
bool savePng(const Picture& picture, const std::filesystem::path& path);

} // namespace support
