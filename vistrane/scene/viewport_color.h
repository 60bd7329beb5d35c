#pragma once

#include <vistrane/platform/math/vector.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// The two colours of a viewport's background, which the host draws.
struct ViewportColor {
    constexpr ViewportColor() = default;
    constexpr explicit ViewportColor(const VqVector4T<float>& both) : first(both), second(both) {}
    constexpr ViewportColor(const VqVector4T<float>& first, const VqVector4T<float>& second)
        : first(first), second(second) {}

    bool operator==(const ViewportColor&) const = default;

    /// A flat grey.
    static const ViewportColor& getDefaultLegacy() { return defaultLegacy; }
    /// A lighter and a darker blue-grey.
    static const ViewportColor& getDefaultCustom() { return defaultCustom; }

    static const ViewportColor defaultLegacy;
    static const ViewportColor defaultCustom;

    VqVector4T<float> first;
    VqVector4T<float> second;
};

/// The fixed legacy background, a custom one, and the choice between them.
class ViewportColorProvider {
public:
    /// Any other value stands for the legacy pair.
    enum class ColorId : std::int32_t { Legacy = 0, Custom = 1 };

    void activateColor(ColorId id) { m_active = id; }
    void setCustomColor(const ViewportColor& color) { m_custom = color; }
    const ViewportColor& getActiveColor() const { return pairOf(m_active); }
    ViewportColor getColor(ColorId id) const { return pairOf(id); }

private:
    const ViewportColor& pairOf(ColorId id) const { return id == ColorId::Custom ? m_custom : m_legacy; }

    ViewportColor m_legacy = ViewportColor::defaultLegacy;
    ViewportColor m_custom = ViewportColor::defaultCustom;
    ColorId m_active = ColorId::Legacy;
};

} // namespace Calvenor::Vistrane::Engine
