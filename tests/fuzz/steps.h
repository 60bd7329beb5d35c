#pragma once

// An input of host calls is a byte that counts its steps, then the steps, each a byte for its kind, a byte for its
// length and that many bytes of operands. A step stands by itself, so that a mutation can repeat, drop or move whole
// steps, and a change to one step's operands leaves the others as they were.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// The most steps that an input may hold.
inline constexpr std::size_t maxStepCount = 64;

struct StepView {
    std::uint8_t kind;
    std::string_view operands;
    /// The whole step, kind and length included.
    std::string_view bytes;
};

/// The steps that the first byte counts, which view `input`. Nothing when fewer of them are whole, or when they are
/// more than `maxStepCount`. Bytes after them are not read.
std::optional<std::vector<StepView>> splitSteps(std::string_view input);
/// The input of these steps.
std::string joinSteps(const std::vector<std::string>& steps);

/// Writes steps for seeds, with the operands that their readers take.
class StepWriter {
public:
    /// Starts a step; the operands that follow belong to it until the next.
    StepWriter& step(std::uint8_t kind);
    StepWriter& byte(std::uint8_t value);
    /// Two bytes, low first.
    StepWriter& word(std::uint16_t value);
    /// Eight bytes, as the reader takes a number that it cannot hold in one.
    StepWriter& raw(double value);
    std::string finish();

private:
    std::string& current();

    std::vector<std::string> m_steps;
};

} // namespace fuzz
