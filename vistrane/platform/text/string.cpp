/*
 * Converts text between UTF-8, UTF-16 and wide text, which holds one code point in each `wchar_t`.
 * Wide text is the hub: there is no direct way between the two encodings. Reading UTF-8 never
 * fails, since each byte that cannot be decoded is escaped as a surrogate, and `toUtf8` turns that
 * escape back into the byte.
 */
#include <vistrane/platform/text/string.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

namespace Calvenor::Vistrane::Foundation {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t lastCharacter = 0x10FFFF;
constexpr char32_t highSurrogates = 0xD800;
constexpr char32_t lowSurrogates = 0xDC00;
constexpr char32_t surrogateRange = 0x400;
constexpr char32_t firstSupplementary = 0x10000;
/// The first character that needs 1, 2, 3 and 4 bytes of UTF-8.
constexpr std::array<char32_t, 4> firstOfLength{0, 0x80, 0x800, firstSupplementary};

constexpr bool inRange(char32_t c, char32_t first, char32_t count) {
    return c >= first && c < first + count;
}

constexpr bool isCharacter(char32_t c) {
    return c <= lastCharacter && !inRange(c, highSurrogates, 2 * surrogateRange);
}

// A byte that is no part of a well-formed character is kept as a lone low surrogate, so that any byte string comes
// back from wide text unchanged. Such a byte is never below 0x80, which is a character of its own.
constexpr char32_t firstStrayByte = 0x80;
constexpr char32_t strayByteCount = 0x80;

constexpr wchar_t escapedStrayByte(unsigned char byte) {
    return static_cast<wchar_t>(lowSurrogates + byte);
}

constexpr bool isEscapedStrayByte(char32_t c) {
    return inRange(c, lowSurrogates + firstStrayByte, strayByteCount);
}

/// Takes one well-formed character off the front, or nothing.
std::optional<char32_t> takeCharacter(std::string_view& utf8) {
    const auto lead = static_cast<unsigned char>(utf8.front());
    // The leading ones give the length: 0 for a one-byte character, 2 to 4 for longer ones.
    // Exactly 1 marks a continuation byte, which cannot begin a character.
    const int ones = std::countl_one(lead);
    const std::size_t length = std::max(ones, 1);
    if (ones == 1 || length > firstOfLength.size() || length > utf8.size())
        return std::nullopt;

    // The mask keeps the lead byte's payload, and each further byte adds six bits. For C3 A9, 0xC3
    // & 0x1F is 3, and 3 << 6 | 0x29 is U+00E9.
    char32_t c = lead & (0x7FU >> ones);
    for (const char next : utf8.substr(1, length - 1)) {
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = c << 6 | (next & 0x3F);
    }
    // Overlong forms such as C0 80 would come back shorter, and ED B2 80 would decode to U+DC80,
    // the escape of the stray byte 0x80. Refusing both keeps the round trip exact.
    if (c < firstOfLength[length - 1] || !isCharacter(c))
        return std::nullopt;
    // The view moves only on success, so after a refusal the caller still finds the lead byte at
    // the front.
    utf8.remove_prefix(length);
    return c;
}

void appendCharacter(std::string& utf8, char32_t c) {
    constexpr std::array<char32_t, 4> leadBits{0, 0xC0, 0xE0, 0xF0};
    // Counts the continuation bytes: U+20AC lies between 0x800 and 0x10000, which gives 2, and the
    // bytes E2 82 AC.
    auto following = std::ranges::upper_bound(firstOfLength, c) - firstOfLength.begin() - 1;
    utf8 += static_cast<char>(leadBits[following] | c >> (6 * following));
    while (following-- > 0)
        utf8 += static_cast<char>(0x80 | (c >> (6 * following) & 0x3F));
}

wchar_t toLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
}

} // namespace

std::wstring toWide(std::string_view utf8) {
    std::wstring text;
    text.reserve(utf8.size());
    while (!utf8.empty()) {
        if (const auto c = takeCharacter(utf8)) {
            text += static_cast<wchar_t>(*c);
        } else {
            // Only one byte is escaped before decoding is tried again, so in E2 82 41 the first
            // two are escaped and the "A" is still read.
            text += escapedStrayByte(static_cast<unsigned char>(utf8.front()));
            utf8.remove_prefix(1);
        }
    }
    return text;
}

std::string toUtf8(std::wstring_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const wchar_t wide : text) {
        const auto c = static_cast<char32_t>(wide);
        // Tested first, because an escape is a surrogate and would otherwise become the
        // replacement character.
        if (isEscapedStrayByte(c))
            utf8 += static_cast<char>(c - lowSurrogates);
        else
            appendCharacter(utf8, isCharacter(c) ? c : replacementCharacter);
    }
    return utf8;
}

std::wstring fromUtf16(std::u16string_view utf16) {
    std::wstring text;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. A surrogate without its
        // partner is kept as it stands.
        if (inRange(c, highSurrogates, surrogateRange) && i + 1 < utf16.size() &&
            inRange(utf16[i + 1], lowSurrogates, surrogateRange))
            c = firstSupplementary + (c - highSurrogates) * surrogateRange + (utf16[++i] - lowSurrogates);
        text += static_cast<wchar_t>(c);
    }
    return text;
}

std::u16string toUtf16(std::wstring_view text) {
    std::u16string utf16;
    for (const wchar_t wide : text) {
        const auto c = static_cast<char32_t>(wide);
        if (c >= firstSupplementary && c <= lastCharacter) {
            utf16 += static_cast<char16_t>(highSurrogates + (c - firstSupplementary) / surrogateRange);
            utf16 += static_cast<char16_t>(lowSurrogates + (c - firstSupplementary) % surrogateRange);
        } else {
            // Lone surrogates pass through here, and with them the escaped stray bytes.
            utf16 += static_cast<char16_t>(c > lastCharacter ? replacementCharacter : c);
        }
    }
    return utf16;
}

VqString& VqString::trim() {
    constexpr std::wstring_view space = L" \t\n\v\f\r";
    // For text that is all white space, `npos + 1` wraps to 0 and everything is erased.
    m_text.erase(m_text.find_last_not_of(space) + 1);
    m_text.erase(0, m_text.find_first_not_of(space));
    return *this;
}

bool VqString::isEqualTo(const VqString& other, bool ignoreCase) const {
    return ignoreCase ? std::ranges::equal(m_text, other.m_text, {}, toLower, toLower) : m_text == other.m_text;
}

} // namespace Calvenor::Vistrane::Foundation
