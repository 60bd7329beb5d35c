#include <support/saved_state/saved_element.h>

#include <vistrane/platform/text/string.h>

#include <cmath>
#include <utility>

namespace support::saved {

SavedElement SavedElement::requiredChild(const char* name) const {
    const SavedElement found = child(name);
    require(static_cast<bool>(found));
    return found;
}

std::vector<SavedElement> SavedElement::children(const char* name) const {
    std::vector<SavedElement> found;
    for (const auto* element = child(name).m_element; element; element = element->NextSiblingElement(name))
        found.emplace_back(element);
    return found;
}

double SavedElement::number(const char* attribute) const {
    const auto value = required<double>(attribute);
    require(std::isfinite(value));
    return value;
}

std::wstring parseText(std::string_view value) {
    return toWide(value);
}

std::uint32_t parseWord(std::string_view value) {
    const auto number = parseNumber<std::int64_t>(value);
    require(number && *number >= INT32_MIN && *number <= UINT32_MAX);
    return static_cast<std::uint32_t>(*number);
}

SavedElement Continuations::resolve(SavedElement element) {
    if (!element.has("Continued"))
        return element;
    const auto index = element.required<std::size_t>("Continued");
    require(index < m_parts.size());
    const SavedElement continued = std::exchange(m_parts[index], {}).child();
    require(continued.name() == element.name());
    return continued;
}

VqBox boundsOf(SavedElement element) {
    VqVector3d min = VqBox().getMin(), max = VqBox().getMax();
    element.child("Min").readVector("XYZ", min);
    element.child("Max").readVector("XYZ", max);
    return {min, max};
}

} // namespace support::saved
