/*
 * Answers channel count, pixel size and channel type for a format number, all through layoutOf.
 * Numbers up to LastPlain are computed from their group of four, those above it are looked up
 * singly in packedFormats, and numbers out of range get an empty Layout.
 */
#include <vistrane/render/image_format.h>

#include <array>

namespace Calvenor::Vistrane::Engine::ImageFormat {
namespace {

struct Layout {
    int channels = 0;
    int bytes = 0;
    Element element = Element::Other;
};

constexpr int groupSize = 4;

/// The one-channel member of each group of plain formats.
constexpr std::array<Layout, LastPlain / groupSize> plainGroups{{{1, 1, Element::UInt8},
                                                                 {1, 2, Element::UInt16},
                                                                 {1, 1},
                                                                 {1, 2},
                                                                 {1, 2, Element::Half},
                                                                 {1, 4, Element::Float},
                                                                 {1, 2},
                                                                 {1, 4},
                                                                 {1, 2},
                                                                 {1, 4}}};

// The first entry belongs to format 41. The array's length follows Last, so raising Last without
// adding an entry still compiles and gives the new number 0 bytes.
constexpr std::array<Layout, Last - LastPlain> packedFormats{
    {{3, 4}, {3, 4}, {3, 4}, {3, 2}, {4, 2}, {4, 4}, {1, 2}, {1, 4}, {2, 4}, {1, 4}}};

Layout layoutOf(int format) {
    if (format < R8 || format > Last)
        return {};
    if (format > LastPlain)
        return packedFormats[format - LastPlain - 1];
    // RG16F, number 18, falls in group 17 / 4 = 4 and has 17 % 4 + 1 = 2 channels, hence 2 * 2 = 4
    // bytes.
    const Layout& group = plainGroups[(format - R8) / groupSize];
    const int channels = (format - R8) % groupSize + 1;
    return {channels, channels * group.bytes, group.element};
}

} // namespace

int channelCount(int format) {
    return layoutOf(format).channels;
}

int bytesPerPixel(int format) {
    return layoutOf(format).bytes;
}

Element elementOf(int format) {
    return layoutOf(format).element;
}

} // namespace Calvenor::Vistrane::Engine::ImageFormat
