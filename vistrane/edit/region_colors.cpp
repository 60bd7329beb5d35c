/*
 * Gives a region index its default colour, with channels from 0 to 255. Low indices read a fixed
 * list, the middle range is computed from hue and shade, and the last few are greys. The fixed
 * list reaches past the start of the palette, so the order of the range tests decides which of
 * them answers.
 */
#include <vistrane/edit/region_manager.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Calvenor::Vistrane::Engine {
namespace {

// The first entry, white, is also the answer for an index out of range.
constexpr std::array<VqVector3f, 12> firstColors{{{255, 255, 255},
                                                  {0, 255, 0},
                                                  {0, 0, 255},
                                                  {0, 255, 255},
                                                  {255, 0, 255},
                                                  {255, 255, 0},
                                                  {0, 255, 192},
                                                  {192, 64, 255},
                                                  {255, 65, 65},
                                                  {128, 255, 128},
                                                  {255, 0, 128},
                                                  {0, 170, 170}}};

// The palette runs through 24 hues in steps of 15 degrees from red, each in ten shades.
constexpr int firstPaletteRow = 10;
constexpr int hueCount = 24;
constexpr int shadeCount = 10;
// 10 + 24 * 10 = 250, so the six greys take indices 250 to 255.
constexpr int firstGreyRow = firstPaletteRow + hueCount * shadeCount;

/// A channel is full within four hues of its own, loses a quarter with each hue beyond, and is absent from eight away.
constexpr int fullQuarters = 4;
constexpr int hueDistanceWhereAbsent = 8;

/// For each shade, a channel from absent to full in quarters. Five brightnesses, each saturated and washed out.
constexpr std::array<std::array<float, 5>, shadeCount> channelLevels{{{0, 63, 127, 191, 255},
                                                                      {170, 191, 212, 234, 255},
                                                                      {0, 46, 94, 141, 189},
                                                                      {126, 141, 157, 173, 189},
                                                                      {0, 31, 64, 96, 129},
                                                                      {86, 96, 107, 118, 129},
                                                                      {0, 25, 52, 78, 104},
                                                                      {69, 78, 86, 95, 104},
                                                                      {0, 19, 39, 59, 79},
                                                                      {53, 59, 66, 73, 79}}};

constexpr std::array<float, 6> greys{51, 80, 105, 130, 190, 255};

int quartersOfChannel(int hue, int channelHue) {
    const int apart = std::abs(hue - channelHue);
    // The hues form a circle, so the shorter way round counts: hue 23 is 23 steps from red one way
    // but 1 the other, which gives 8 - 1 = 7, clamped to 4 quarters.
    return std::clamp(hueDistanceWhereAbsent - std::min(apart, hueCount - apart), 0, fullQuarters);
}

// The channels lie eight hues, or 120 degrees, apart. Hue 2 in shade 0 has red at 4 quarters,
// green at 8 - 6 = 2 and blue at 0, which is {255, 127, 0}.
VqVector3f paletteColor(int hue, int shade) {
    constexpr int red = 0, green = 8, blue = 16;
    const auto& levels = channelLevels[shade];
    return {levels[quartersOfChannel(hue, red)], levels[quartersOfChannel(hue, green)],
            levels[quartersOfChannel(hue, blue)]};
}

} // namespace

VqVector3f PointRegionManager::getDefaultRegionColorForIndex(int index) {
    if (index < 0 || index >= firstGreyRow + std::ssize(greys))
        return firstColors.front();
    // Must come before the palette test: indices 10 and 11 satisfy both, and the list wins. The
    // palette therefore starts at index 12, with hue 0 and shade 2.
    if (index < std::ssize(firstColors))
        return firstColors[index];
    if (index < firstGreyRow)
        return paletteColor((index - firstPaletteRow) / shadeCount, (index - firstPaletteRow) % shadeCount);
    const float grey = greys[index - firstGreyRow];
    return {grey, grey, grey};
}

} // namespace Calvenor::Vistrane::Engine
