#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>
#include <limits>
#include <vector>

namespace Calvenor::Vistrane::Engine {

inline constexpr std::size_t rgbBytes = 3;
inline constexpr std::size_t rgbaBytes = 4;
/// The host is told the size of a picture's file as an `int`.
inline constexpr std::size_t largestImageFile = std::numeric_limits<int>::max();

/// The bytes from one row of 24-bit pixels to the next when rows start at multiples of four.
constexpr std::size_t paddedRgbStride(int width) {
    return (static_cast<std::size_t>(width) * rgbBytes + 3) / 4 * 4;
}

/// A baseline JPEG file of quality 100, from RGB rows that lie `stride` bytes apart with the **bottom** row first.
/// Empty when the picture cannot be encoded, as with a side below 1 or above 65,500, or passes `largestImageFile`.
std::vector<unsigned char> encodeJpeg(const unsigned char* rows, int width, int height, std::size_t stride);

} // namespace Calvenor::Vistrane::Engine
