#pragma once

#include <array>
#include <cstdint>

/// A level of the kernel's behaviour, by which an operation can choose between an older and a newer rule.
class XoGeReleaseLevel {
public:
    constexpr XoGeReleaseLevel(std::uint8_t major, std::uint8_t minor, std::uint8_t level3, std::uint8_t level4)
        : m_numbers{major, minor, level3, level4} {}

    /// The level at which this kernel works.
    static constexpr XoGeReleaseLevel current() { return {3, 2, 0, 0}; }

    constexpr bool operator<(const XoGeReleaseLevel& other) const { return m_numbers < other.m_numbers; }

private:
    /// The four release numbers, most significant first, then zeros.
    std::array<std::uint8_t, 10> m_numbers;
};
