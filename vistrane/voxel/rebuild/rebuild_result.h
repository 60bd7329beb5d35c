#pragma once

#include <vistrane/platform/code.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// Outcomes that the engine handles itself and never shows to a host as a `VqCode`.
enum class VqInternalCode : std::int32_t { NothingToRemove = 90100 };

/// A value of either of two enumerations. It compares equal only to the very enumerator it was made from.
template <class Extension, class Base>
class InheritEnum {
public:
    enum class Kind : std::uint8_t { OfExtension = 0, OfBase = 1 };

    constexpr InheritEnum(Extension code) : m_value(static_cast<std::uint32_t>(code)), m_kind(Kind::OfExtension) {}
    constexpr InheritEnum(Base code) : m_value(static_cast<std::uint32_t>(code)), m_kind(Kind::OfBase) {}

    constexpr std::uint32_t value() const { return m_value; }
    constexpr Kind kind() const { return m_kind; }

    constexpr bool operator==(const InheritEnum&) const = default;

private:
    std::uint32_t m_value;
    Kind m_kind;
};

/// What a rebuild does with a block.
enum class VoxelContainerStatus : std::uint32_t { Kept = 0, Dropped = 1, Rebuilt = 2 };

} // namespace Calvenor::Vistrane::Engine
