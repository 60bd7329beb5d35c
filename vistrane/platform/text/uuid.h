#pragma once

#include <vistrane/platform/namespaces.h>

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Calvenor::Vistrane::Foundation {

/// A 128-bit identifier.
class VqUUID {
public:
    static constexpr std::size_t legacyLength = 38;

    /// A fresh random identifier.
    VqUUID();
    static constexpr VqUUID nil() { return VqUUID(Bytes{}); }
    /// Takes either case, with or without the braces. Any other text gives `nil()`.
    static VqUUID fromLegacyString(std::wstring_view text);

    /// "{8-4-4-4-12}" hexadecimal digits in lower case.
    std::wstring toLegacyString() const;
    constexpr bool isNil() const { return m_bytes == Bytes{}; }

    auto operator<=>(const VqUUID&) const = default;

private:
    using Bytes = std::array<std::uint8_t, 16>;
    constexpr explicit VqUUID(const Bytes& bytes) : m_bytes(bytes) {}

    Bytes m_bytes;
};

} // namespace Calvenor::Vistrane::Foundation
