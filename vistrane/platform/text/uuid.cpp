/*
 * Makes random identifiers and converts them to and from text. One pattern serves both directions:
 * each x is a hexadecimal digit, and two digits make a byte, the high half first.
 */
#include <vistrane/platform/text/uuid.h>

#include <algorithm>
#include <random>

namespace Calvenor::Vistrane::Foundation {
namespace {

constexpr std::wstring_view pattern = L"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
constexpr std::wstring_view lowerDigits = L"0123456789abcdef";
constexpr std::wstring_view upperDigits = L"0123456789ABCDEF";

std::mt19937_64 seededGenerator() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
}

/// How far the n-th hexadecimal digit is shifted within its byte.
constexpr int shiftOf(std::size_t digit) {
    return digit % 2 == 0 ? 4 : 0;
}

} // namespace

VqUUID::VqUUID() : m_bytes() {
    // Each thread seeds its own generator once, so making an identifier takes no lock.
    thread_local std::mt19937_64 generator = seededGenerator();
    std::ranges::generate(m_bytes, [] { return static_cast<std::uint8_t>(generator()); });
    m_bytes[6] = (m_bytes[6] & 0x0F) | 0x40; // version 4: random
    m_bytes[8] = (m_bytes[8] & 0x3F) | 0x80; // the variant of RFC 4122
}

VqUUID VqUUID::fromLegacyString(std::wstring_view text) {
    if (text.starts_with(L'{') && text.ends_with(L'}'))
        text = text.substr(1, text.size() - 2);
    if (text.size() != pattern.size())
        return nil();

    Bytes bytes{};
    std::size_t digit = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'-' && text[i] == L'-')
            continue;
        // `npos` is the largest value, so the minimum picks whichever search succeeded: "B" gives
        // `npos` and 11, hence 11.
        const std::size_t value = std::min(lowerDigits.find(text[i]), upperDigits.find(text[i]));
        // Refuses a digit where a dash belongs, and a dash or any other character where a digit
        // belongs.
        if (pattern[i] == L'-' || value == std::wstring_view::npos)
            return nil();
        bytes[digit / 2] |= value << shiftOf(digit);
        ++digit;
    }
    return VqUUID(bytes);
}

std::wstring VqUUID::toLegacyString() const {
    std::wstring text = L'{' + std::wstring(pattern) + L'}';
    std::size_t digit = 0;
    for (wchar_t& c : text) {
        if (c == L'x') {
            // The shift binds before the mask: byte 0x4F gives "4" for its even digit and "f" for
            // its odd one.
            c = lowerDigits[m_bytes[digit / 2] >> shiftOf(digit) & 0xF];
            ++digit;
        }
    }
    return text;
}

} // namespace Calvenor::Vistrane::Foundation
