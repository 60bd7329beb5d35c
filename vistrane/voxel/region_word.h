#pragma once

#include <vistrane/voxel/bit_field.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace Calvenor::Vistrane::Engine {

/// A point's layer value names its region in seven bits: one of these, or a user region, counted from 1.
inline constexpr std::uint8_t unassignedRegion = 0;
inline constexpr std::uint8_t deletedRegion = 61;
inline constexpr std::uint8_t temporarySelectionRegion = 62;
inline constexpr int layerValueCount = 128;

/// The region and the temporary selection of a whole scan or block.
///
/// Each of the two is either valid, and then holds for every point below whatever the points say, or invalid, and
/// then the next level decides: scan, block, point. Both start valid: unassigned and not selected.
/// One thread at a time may write; any thread may read.
class RegionWord {
public:
    bool isRegionFlagValid() const { return RegionValid::get(getRegionWord()); }
    void setRegionFlagValid() { change(RegionValid::mask, RegionValid::mask); }
    /// Keeps the index.
    void setRegionFlagInvalid() { change(RegionValid::mask, 0); }
    unsigned char getRegionIndex() const { return Region::get(getRegionWord()); }
    /// Also makes the region valid.
    void setRegionIndex(unsigned char index) {
        change(Region::mask | RegionValid::mask, Region::place(index) | RegionValid::mask);
    }
    /// The index while it is valid.
    std::optional<std::uint8_t> validRegion() const {
        const std::uint16_t word = getRegionWord();
        return RegionValid::get(word) ? std::optional<std::uint8_t>(Region::get(word)) : std::nullopt;
    }

    bool isInTempSelectionFlagValid() const { return SelectionValid::get(getRegionWord()); }
    void setInTempSelectionFlagValid() { change(SelectionValid::mask, SelectionValid::mask); }
    void setInTempSelectionFlagInvalid() { change(SelectionValid::mask, 0); }
    bool getIsInTempSelection() const { return Selected::get(getRegionWord()); }
    /// Also makes the selection state valid.
    void setIsInTempSelection(bool selected) {
        change(Selected::mask | SelectionValid::mask, Selected::place(selected) | SelectionValid::mask);
    }

    /// [unused:6][region:7][region valid:1][selected:1][selection valid:1]
    std::uint16_t getRegionWord() const { return m_word.load(std::memory_order_relaxed); }

private:
    using SelectionValid = BitField<std::uint16_t, 0>;
    using Selected = BitField<std::uint16_t, 1>;
    using RegionValid = BitField<std::uint16_t, 2>;
    using Region = BitField<std::uint16_t, 3, 7>;

    void change(std::uint16_t mask, std::uint16_t bits) {
        m_word.store((getRegionWord() & ~mask) | bits, std::memory_order_relaxed);
    }

    std::atomic<std::uint16_t> m_word = SelectionValid::mask | RegionValid::mask;
};

} // namespace Calvenor::Vistrane::Engine
