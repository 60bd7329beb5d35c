#pragma once

#include <vistrane/platform/namespaces.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace Calvenor::Vistrane::Foundation {

// Numbers as text, the same in every locale.

/// As "%.*f" in the C locale.
std::string formatFixed(double value, int decimals = 6);
/// As "%.*g" in the C locale.
std::string formatGeneral(double value, int digits = 6);
/// The shortest text that reads back as the same value.
std::string formatShortest(double value);

/// Nothing unless the whole text, but for white space around it, is one number that `Number` can hold.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(space) + 1 - first);
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);

    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace Calvenor::Vistrane::Foundation
