#pragma once

#include <vistrane/platform/namespaces.h>

/// The numbers of the pixel formats. They come in groups of four, with one to four channels. The numbers up to
/// `Last` that have no name here can be stored and sized, but not converted, filtered or uploaded.
namespace Calvenor::Vistrane::Engine::ImageFormat {

// clang-format off
enum : int {
    Own = 0, ///< No format; as an argument, the image's own.
    R8 = 1,    RG8,   RGB8,   RGBA8,   ///< Unsigned, normalised.
    R16 = 5,   RG16,  RGB16,  RGBA16,  ///< Unsigned, normalised.
    R16F = 17, RG16F, RGB16F, RGBA16F, ///< `half` channels.
    R32F = 21, RG32F, RGB32F, RGBA32F,
    LastPlain = 40, ///< Up to here every channel is an element of its own; beyond, channels share a word.
    RGBE8 = 41,     ///< [exponent:8][blue:8][green:8][red:8]
    RGB9E5 = 42,    ///< [exponent:5][blue:9][green:9][red:9]
    RGB10A2 = 46,   ///< [red:10][green:10][blue:10][alpha:2]
    Last = 50,
};
// clang-format on

/// What one channel of a plain format holds.
enum class Element { Other, UInt8, UInt16, Half, Float };

/// These answer 0, or `Other`, for a number that is no format.
int channelCount(int format);
int bytesPerPixel(int format);
Element elementOf(int format);

} // namespace Calvenor::Vistrane::Engine::ImageFormat
