#pragma once

// One fuzz target for each kind of outside input. scripts/fuzz runs them under libFuzzer; the ordinary tests run them
// over their seeds.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Decides how inputs are mutated.
enum class Format {
    Binary,
    Xml,
    Steps, ///< Host calls, as `splitSteps` reads them.
};

struct Target {
    std::string_view name;
    Format format;
    /// Sound inputs to start from.
    std::vector<std::string> (*seeds)();
    /// Takes any bytes through everything that reads them, and answers whether the engine accepted them. Whatever it
    /// throws is a finding, like a crash, a hang, a leak or an allocation out of proportion.
    bool (*run)(std::string_view input);
};

extern const Target scanFile, layerCache, svoFile, colorRamp, editingState, hostCalls;

inline constexpr std::array targets{&scanFile, &layerCache, &svoFile, &colorRamp, &editingState, &hostCalls};

/// For what the engine promises whatever the input.
inline void require(bool holds, const char* promise) {
    if (!holds)
        throw std::logic_error(std::string("broken promise: ") + promise);
}

} // namespace fuzz
