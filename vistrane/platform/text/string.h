#pragma once

#include <vistrane/platform/namespaces.h>

#include <compare>
#include <string>
#include <string_view>

namespace Calvenor::Vistrane::Foundation {

// Narrow text and paths are UTF-8, whatever the locale; stored wide text is UTF-16. A byte that is not valid UTF-8
// becomes one of U+DC80 to U+DCFF and comes back as itself, so every file name survives the round trip.

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view utf16);
std::u16string toUtf16(std::wstring_view text);

/// Wide text at the library's boundary.
class VqString {
public:
    VqString() = default;
    VqString(std::wstring text) : m_text(std::move(text)) {}
    VqString(const wchar_t* text) : m_text(text ? text : L"") {}
    /// Narrow text ends at its first zero byte.
    VqString(const char* utf8) : m_text(toWide(utf8 ? utf8 : "")) {}
    VqString(const std::string& utf8) : VqString(utf8.c_str()) {}

    const std::wstring& wide() const { return m_text; }
    std::string utf8() const { return toUtf8(m_text); }
    bool isEmpty() const { return m_text.empty(); }
    std::size_t length() const { return m_text.size(); }

    /// Removes white space from both ends.
    VqString& trim();
    /// Case is ignored for the letters A to Z only.
    bool isEqualTo(const VqString& other, bool ignoreCase = false) const;

    auto operator<=>(const VqString&) const = default;

private:
    std::wstring m_text;
};

} // namespace Calvenor::Vistrane::Foundation
