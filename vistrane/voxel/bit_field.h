#pragma once

#include <vistrane/platform/namespaces.h>

#include <bit>
#include <concepts>

namespace Calvenor::Vistrane::Engine {

static_assert(std::endian::native == std::endian::little, "records are copied between files and memory as they are");

/// `Width` bits of a packed word from bit `First` on. Unlike a C++ bit-field, its place is the same for any compiler.
template <std::unsigned_integral Word, int First, int Width = 1>
struct BitField {
    static constexpr Word maximum = (Word{1} << Width) - 1;
    static constexpr Word mask = maximum << First;

    [[gnu::always_inline]] static constexpr Word get(Word word) { return (word >> First) & maximum; }
    /// `value` in its place. Bits that do not fit are dropped, never spilled into a neighbour.
    [[gnu::always_inline]] static constexpr Word place(Word value) { return (value & maximum) << First; }
    [[gnu::always_inline]] static constexpr void set(Word& word, Word value) { word = (word & ~mask) | place(value); }

    /// `value` truncated and held within the field's range; 0 for NaN.
    static constexpr Word clamped(float value) {
        return value >= maximum ? maximum : value > 0 ? static_cast<Word>(value) : Word{0};
    }
};

} // namespace Calvenor::Vistrane::Engine
