/*
 * Converts pixels between formats and exchanges channels. convert builds a PixelCodec for each
 * side, asks convertsTo whether the pair is possible, then passes each pixel through four floats:
 * read expands it to red, green, blue and alpha, and write narrows that to the target. Packed
 * targets go through pack, those with a shared exponent also through SharedExponent. The result is
 * written to a second image, whose buffer replaces the old one at the end. swap moves raw bytes
 * and needs no codec.
 */
#include <vistrane/platform/math/math.h>
#include <vistrane/render/half.h>
#include <vistrane/render/image.h>

#include <array>
#include <cmath>
#include <cstring>

namespace Calvenor::Vistrane::Engine {
namespace {

using ImageFormat::Element;
using Rgba = std::array<float, 4>;

/// How much red, green and blue each give to the brightness of a grey channel.
constexpr std::array<float, 3> greyWeights{0.3f, 0.59f, 0.11f};

/// The stored value that stands for 1 in a channel of that many bits.
template <int bits>
constexpr float fullScale = (1 << bits) - 1;

// memcpy lets `bytes` be unaligned for T; `index` counts elements, not bytes.
template <class T>
T load(const unsigned char* bytes, int index) {
    T value;
    std::memcpy(&value, bytes + index * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void store(unsigned char* bytes, int index, T value) {
    std::memcpy(bytes + index * sizeof(T), &value, sizeof(T));
}

// Rounds to the nearest step: 0.5 with a top of 255 gives floor(127.5 + 0.5) = 128. The clamp also
// keeps the result within its bit field, so that pack can join fields with a plain or.
std::uint32_t quantise(float value, float top) {
    return static_cast<std::uint32_t>(std::floor(top * VqMath::clamp(value, 0, 1) + 0.5f));
}

/// Red, green and blue times `scale`, truncated into consecutive fields of `bits` bits, with `exponent` above them.
std::uint32_t packSharedExponent(const Rgba& colour, float scale, int bits, int exponent) {
    const auto top = static_cast<float>((1 << bits) - 1);
    auto word = static_cast<std::uint32_t>(exponent);
    for (const int channel : {2, 1, 0})
        word = word << bits | static_cast<std::uint32_t>(VqMath::clamp(colour[channel] * scale, 0, top));
    return word;
}

/// A format whose three mantissas share one exponent.
struct SharedExponent {
    int mantissaBits;
    int bias;
    float smallest;

    // Picks the exponent that puts the largest channel in the upper half of the mantissa's range.
    // For 1.0 in rgbe8, ilogb gives 0, the exponent is 1, the scale 2^7 and the mantissa 128; the
    // exponent is stored as 1 + 128 = 129. Reading returns 128 * 2^(129 - 128 - 8) = 1.
    std::uint32_t pack(const Rgba& colour) const {
        const float largest = std::max({colour[0], colour[1], colour[2]});
        // Negated so that a `largest` of NaN also gives 0. For rgb9e5 the limit 2^-16 yields
        // exponent -15, which plus the bias is 0, the lowest that can be stored.
        if (!(largest >= smallest))
            return 0;
        const int topExponent = (1 << (32 - 3 * mantissaBits)) - 1 - bias;
        // The minimum is taken before adding 1, because ilogb of infinity is INT_MAX. Colours
        // beyond the range keep the top exponent and have their mantissas clamped.
        const int exponent = std::min(std::ilogb(largest), topExponent - 1) + 1;
        return packSharedExponent(colour, std::ldexp(1.0f, mantissaBits - exponent), mantissaBits, exponent + bias);
    }
};

constexpr SharedExponent rgbe8{8, 128, 1e-32f};
constexpr SharedExponent rgb9e5{9, 15, 0x1p-16f};

/// Reads and writes the pixels of one format.
class PixelCodec {
public:
    explicit PixelCodec(int format)
        : m_format(format), m_channels(ImageFormat::channelCount(format)), m_element(ImageFormat::elementOf(format)) {}

    bool convertsTo(const PixelCodec& target) const {
        using namespace ImageFormat;
        if (m_format == RGBE8)
            return target.m_format == RGB32F || target.m_format == RGBA32F;
        return m_element != Element::Other && (target.m_element != Element::Other || target.m_format == RGBE8 ||
                                               target.m_format == RGB9E5 || target.m_format == RGB10A2);
    }

    Rgba read(const unsigned char* pixel) const {
        // Colour channels that the format lacks stay 0, and a missing alpha stays 1.
        Rgba colour{0, 0, 0, 1};
        for (int i = 0; i < m_channels; ++i)
            colour[i] = readChannel(pixel, i);
        if (m_channels == 1)
            colour[1] = colour[2] = colour[0];
        return colour;
    }

    void write(Rgba colour, unsigned char* pixel) const {
        if (m_element == Element::Other)
            return store(pixel, 0, pack(colour));
        // Pure green reduces to 0.59, which R8 stores as 150. The weights add up to 1, so grey
        // keeps its brightness.
        if (m_channels == 1)
            colour[0] = greyWeights[0] * colour[0] + greyWeights[1] * colour[1] + greyWeights[2] * colour[2];
        for (int i = 0; i < m_channels; ++i)
            writeChannel(colour[i], pixel, i);
    }

private:
    float readChannel(const unsigned char* pixel, int i) const {
        switch (m_element) {
        case Element::UInt8:
            return pixel[i] * (1.0f / fullScale<8>);
        case Element::UInt16:
            return load<std::uint16_t>(pixel, i) * (1.0f / fullScale<16>);
        case Element::Half:
            return load<half>(pixel, i);
        case Element::Float:
            return load<float>(pixel, i);
        case Element::Other: // RGBE8, the one packed format that is read.
            break;
        }
        const int exponent = pixel[3];
        // Exponent 0 reads as black, matching the zero word that SharedExponent::pack returns for
        // colours below its limit.
        return exponent == 0 ? 0 : std::ldexp(static_cast<float>(pixel[i]), exponent - rgbe8.bias - rgbe8.mantissaBits);
    }

    // Integer channels are clamped to 0..1 by quantise; half and float are not clamped here. The
    // last branch means Float, since write sends Other to pack.
    void writeChannel(float value, unsigned char* pixel, int i) const {
        if (m_element == Element::UInt8)
            store(pixel, i, static_cast<std::uint8_t>(quantise(value, fullScale<8>)));
        else if (m_element == Element::UInt16)
            store(pixel, i, static_cast<std::uint16_t>(quantise(value, fullScale<16>)));
        else if (m_element == Element::Half)
            store(pixel, i, half(value));
        else
            store(pixel, i, value);
    }

    std::uint32_t pack(const Rgba& colour) const {
        if (m_format == ImageFormat::RGB10A2) // [red:10][green:10][blue:10][alpha:2]
            return quantise(colour[0], fullScale<10>) << 22 | quantise(colour[1], fullScale<10>) << 12 |
                   quantise(colour[2], fullScale<10>) << 2 | quantise(colour[3], fullScale<2>);
        return (m_format == ImageFormat::RGBE8 ? rgbe8 : rgb9e5).pack(colour);
    }

    int m_format;
    int m_channels;
    Element m_element;
};

} // namespace

bool alImage::convert(int format) {
    if (format == ImageFormat::Own || format == getFormat())
        return true;
    const PixelCodec from(getFormat()), to(format);
    if (!holdsAllPixels() || !from.convertsTo(to))
        return false;
    Shape shape = m_shape;
    shape.format = format;
    alImage result = blank(shape);
    if (!result.getPixels())
        return false;

    // Slices, levels and faces follow each other without gaps, so one loop covers them all.
    // holdsAllPixels has bounded the byte total, so this product cannot overflow.
    const std::size_t count = getPixelCount(0, shape.levels) * shape.slices;
    const std::size_t fromBytes = ImageFormat::bytesPerPixel(getFormat()), toBytes = ImageFormat::bytesPerPixel(format);
    for (std::size_t i = 0; i < count; ++i)
        to.write(from.read(getPixels() + i * fromBytes), result.getPixels() + i * toBytes);
    adoptPixels(shape, std::move(result.m_pixels));
    return true;
}

bool alImage::swap(int channelA, int channelB) {
    const int channels = ImageFormat::channelCount(getFormat());
    // Format 0 has 0 channels and fails the last test, which keeps the division below from
    // dividing by 0.
    if (!holdsAllPixels() || getFormat() > ImageFormat::LastPlain || std::min(channelA, channelB) < 0 ||
        std::max(channelA, channelB) >= channels)
        return false;
    if (channelA == channelB)
        return true;
    const int pixelBytes = ImageFormat::bytesPerPixel(getFormat());
    const int size = pixelBytes / channels;
    unsigned char* const end = getPixels() + m_shape.totalBytes();
    // With RGBA16 a channel has 8 / 4 = 2 bytes, so swapping 0 and 2 exchanges bytes 0-1 with
    // bytes 4-5.
    for (unsigned char* pixel = getPixels(); pixel != end; pixel += pixelBytes)
        std::swap_ranges(pixel + channelA * size, pixel + (channelA + 1) * size, pixel + channelB * size);
    return true;
}

} // namespace Calvenor::Vistrane::Engine
