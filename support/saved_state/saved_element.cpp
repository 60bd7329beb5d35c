/*
 * Supplies the lookups, number checks and continuation handling on which the record readers rest.
 * A value that breaks a rule throws `Malformed`, which `readDocument` turns into an empty answer.
 * The attribute count runs on the raw text, before any parsing.
 */
#include <support/saved_state/saved_element.h>

#include <vistrane/platform/text/string.h>

#include <algorithm>
#include <cmath>
#include <iterator>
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
    // Read in 64 bits so that both spellings of a word fit: "-1" and "4294967295" give the same 32
    // bits.
    const auto number = parseNumber<std::int64_t>(value);
    require(number && *number >= INT32_MIN && *number <= UINT32_MAX);
    return static_cast<std::uint32_t>(*number);
}

SavedElement Continuations::resolve(SavedElement element) {
    if (!element.has("Continued"))
        return element;
    const auto index = element.required<std::size_t>("Continued");
    require(index < m_parts.size());
    // The exchange leaves an absent element behind. A second reference to the same number then
    // finds the name "", which fails the comparison below.
    const SavedElement continued = std::exchange(m_parts[index], {}).child();
    require(continued.name() == element.name());
    return continued;
}

bool hasTagWithMoreAttributesThan(std::string_view xml, std::size_t limit) {
    // What a parser reads as text up to its own end, whatever it holds.
    constexpr std::pair<std::string_view, std::string_view> opaque[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        // The first match counts, so "<!" must stay last in the table: it also begins comments and
        // character data.
        const auto* skipped =
            std::ranges::find_if(opaque, [&](const auto& part) { return rest.starts_with(part.first); });
        if (skipped != std::end(opaque)) {
            const std::size_t end = xml.find(skipped->second, at + skipped->first.size());
            // Without an end mark the rest of the text is skipped, which ends the loop.
            at = end == std::string_view::npos ? xml.size() : end + skipped->second.size();
            continue;
        }
        std::size_t attributes = 0;
        char quote = 0;
        // Inside quotes only the same quote mark has a meaning, so a="x=1>2" counts as one
        // attribute and does not end the tag. With a limit of 32, the 33rd sign returns true.
        for (++at; at < xml.size(); ++at) {
            const char c = xml[at];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '=' && ++attributes > limit)
                return true;
            else if (c == '>')
                break;
        }
    }
    return false;
}

VqBox boundsOf(SavedElement element) {
    // Starts from the bounds of a default box, which stand for whatever component is missing.
    VqVector3d min = VqBox().getMin(), max = VqBox().getMax();
    element.child("Min").readVector("XYZ", min);
    element.child("Max").readVector("XYZ", max);
    return {min, max};
}

} // namespace support::saved
