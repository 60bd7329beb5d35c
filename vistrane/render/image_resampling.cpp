/*
 * Builds mip chains and resizes images. createMipMaps installs a new buffer when the level count
 * changes, then calls filterMipLevel slice by slice with levels ascending, since each level is
 * computed from the one before. filterMipLevel picks the downsample instance that fits the channel
 * type. resize copies whole pixels instead of averaging, so it needs their byte size but not their
 * channel type.
 */
#include <vistrane/platform/math/math.h>
#include <vistrane/render/half.h>
#include <vistrane/render/image.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {
namespace {

using ImageFormat::Element;

// `pixels` is borrowed from the image. The sizes are size_t so that index products are not
// computed in int.
struct Level {
    unsigned char* pixels;
    std::size_t width, height, depth;
};

/// Each element of `to` becomes the mean of a 2 x 2 x 2 block. Along a side of size 1 the same texel counts twice.
template <class T, class Sum>
void downsample(const Level& from, const Level& to, std::size_t channels) {
    constexpr unsigned blockSize = 8;
    const auto* source = reinterpret_cast<const T*>(from.pixels);
    auto* target = reinterpret_cast<T*>(to.pixels);
    const auto mean = [&](std::size_t x, std::size_t y, std::size_t z, std::size_t channel) {
        Sum sum = 0;
        // Bits 0, 1 and 2 of `corner` step along x, y and z. In a 2 x 1 x 1 level holding 10 and
        // 21, each is counted four times: 124 / 8 gives 15 for integers and 15.5 for floats.
        for (unsigned corner = 0; corner < blockSize; ++corner) {
            const std::size_t column = std::min(2 * x + (corner & 1), from.width - 1);
            const std::size_t row = std::min(2 * y + (corner >> 1 & 1), from.height - 1);
            const std::size_t plane = std::min(2 * z + (corner >> 2), from.depth - 1);
            sum += source[((plane * from.height + row) * from.width + column) * channels + channel];
        }
        return static_cast<T>(sum / blockSize);
    };
    for (std::size_t z = 0; z < to.depth; ++z)
        for (std::size_t y = 0; y < to.height; ++y)
            for (std::size_t x = 0; x < to.width; ++x)
                for (std::size_t channel = 0; channel < channels; ++channel)
                    *target++ = mean(x, y, z, channel);
}

// Eight 16-bit values add up to at most 524280, which fits `unsigned`.
constexpr auto downsampleMipLevelU8 = downsample<std::uint8_t, unsigned>;
constexpr auto downsampleMipLevelU16 = downsample<std::uint16_t, unsigned>;
constexpr auto downsampleMipLevelHalf = downsample<half, float>;
constexpr auto downsampleMipLevelFloat = downsample<float, float>;

// Shrinking 5 to 3 picks 0, 1 and 3; enlarging 2 to 4 picks 0, 0, 1 and 1. The minimum guards
// against float rounding past the last index. Both sizes must be at least 1.
std::size_t nearestSource(int index, int oldSize, int newSize) {
    const float ratio = static_cast<float>(oldSize) / static_cast<float>(newSize);
    return std::min<std::size_t>(static_cast<std::size_t>(static_cast<float>(index) * ratio), oldSize - 1);
}

} // namespace

// Needs `level` to be at least 1 and both levels to exist, as getPixels would otherwise give null.
void alImage::filterMipLevel(int level, int slice) {
    const auto levelAt = [&](int index) {
        return Level{getPixels(index, slice), static_cast<std::size_t>(getWidth(index)),
                     static_cast<std::size_t>(getHeight(index)), static_cast<std::size_t>(getDepth(index))};
    };
    const Level from = levelAt(level - 1), to = levelAt(level);
    const int channels = ImageFormat::channelCount(getFormat());
    switch (ImageFormat::elementOf(getFormat())) {
    case Element::UInt8:
        return downsampleMipLevelU8(from, to, channels);
    case Element::UInt16:
        return downsampleMipLevelU16(from, to, channels);
    case Element::Half:
        return downsampleMipLevelHalf(from, to, channels);
    case Element::Float:
        return downsampleMipLevelFloat(from, to, channels);
    case Element::Other:
        return;
    }
}

bool alImage::createMipMaps(int levels) {
    const bool knownFormat =
        getFormat() > ImageFormat::LastPlain || ImageFormat::elementOf(getFormat()) != Element::Other;
    if (levels < 1 || !hasLevelZero() || !knownFormat || !VqMath::isPowerOfTwo(getWidth()) ||
        !VqMath::isPowerOfTwo(getHeight()) || !VqMath::isPowerOfTwo(getDepth()))
        return false;

    Shape shape = m_shape;
    // Capped at the full chain: 8 x 8 with 10 requested gets 4. A smaller count than before drops
    // levels; an equal one filters again within the existing buffer.
    shape.levels = std::min(levels, getMipMapCountFromDimensions());
    if (shape.levels != m_shape.levels) {
        alImage result = blank(shape);
        if (!result.getPixels())
            return false;
        for (int slice = 0; slice < shape.slices; ++slice)
            std::copy_n(getPixels(0, slice), getMipMappedSize(0, 1), result.getPixels(0, slice));
        // Must come before filtering, which reaches the new levels through m_pixels and m_shape.
        adoptPixels(shape, std::move(result.m_pixels));
    }
    for (int slice = 0; slice < shape.slices; ++slice)
        for (int level = 1; level < shape.levels; ++level)
            filterMipLevel(level, slice);
    return true;
}

bool alImage::resize(int width, int height) {
    if (width < 1 || height < 1 || !hasLevelZero() || !is2D() || isArray() || getFormat() > ImageFormat::LastPlain)
        return false;
    const Shape shape{getFormat(), width, height, 1, 1, 1};
    alImage result = blank(shape);
    unsigned char* target = result.getPixels();
    if (!target)
        return false;

    const std::size_t pixelBytes = ImageFormat::bytesPerPixel(getFormat());
    for (int y = 0; y < height; ++y) {
        // getWidth(0) counts a stored width of 0 as 1, just as the buffer's size does; is2D has
        // already ensured a height above 1.
        const unsigned char* row = getPixels() + nearestSource(y, getHeight(), height) * getWidth(0) * pixelBytes;
        for (int x = 0; x < width; ++x)
            target = std::copy_n(row + nearestSource(x, getWidth(0), width) * pixelBytes, pixelBytes, target);
    }
    adoptPixels(shape, std::move(result.m_pixels));
    return true;
}

} // namespace Calvenor::Vistrane::Engine
