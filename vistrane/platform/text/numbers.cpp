/*
 * Writes numbers through `std::to_chars`, which ignores the locale, into a buffer sized beforehand
 * for the longest result.
 */
#include <vistrane/platform/text/numbers.h>

#include <algorithm>
#include <limits>

namespace Calvenor::Vistrane::Foundation {
namespace {

template <typename... Format>
std::string format(double value, int digits, Format... style) {
    constexpr int longestWholePart = std::numeric_limits<double>::max_exponent10 + 3; // with sign and point
    // With 6 decimals this makes 311 + 17 = 328 characters; the longest value, the negated largest
    // double, needs 1 + 309 + 1 + 6 = 317.
    std::string text(longestWholePart + std::max(digits, std::numeric_limits<double>::max_digits10), '\0');
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value, style...).ptr};
}

} // namespace

std::string formatFixed(double value, int decimals) {
    return format(value, decimals, std::chars_format::fixed, decimals);
}

std::string formatGeneral(double value, int digits) {
    return format(value, digits, std::chars_format::general, digits);
}

std::string formatShortest(double value) {
    return format(value, 0);
}

} // namespace Calvenor::Vistrane::Foundation
