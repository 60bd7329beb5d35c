#pragma once

// What the readers of saved state share.

#include <support/saved_state.h>

#include <vistrane/platform/text/numbers.h>

#include <tinyxml2.h>

#include <algorithm>
#include <initializer_list>
#include <new>
#include <type_traits>

namespace support::saved {

using namespace Engine;

/// Ends the reading of a text. It never leaves `readDocument`.
struct Malformed {};

inline void require(bool condition) {
    if (!condition)
        throw Malformed();
}

/// A parsed element, or the absence of one: that has no children and no attributes.
class SavedElement {
public:
    SavedElement(const tinyxml2::XMLElement* element = nullptr) : m_element(element) {}

    explicit operator bool() const { return m_element != nullptr; }
    std::string_view name() const { return m_element ? m_element->Name() : ""; }

    /// The first child of that name, or of any name.
    SavedElement child(const char* name = nullptr) const {
        return m_element ? m_element->FirstChildElement(name) : nullptr;
    }
    SavedElement requiredChild(const char* name) const;
    std::vector<SavedElement> children(const char* name = nullptr) const;

    bool has(const char* attribute) const { return text(attribute) != nullptr; }

    /// Leaves `field` as it is when there is no such attribute.
    template <typename Field>
    void read(const char* attribute, Field& field) const {
        if (const char* value = text(attribute))
            field = parse<Field>(value);
    }
    /// Reads the attribute "Value" of a child.
    template <typename Field>
    void readValue(const char* childName, Field& field) const {
        child(childName).read("Value", field);
    }
    /// Reads one component from each attribute; their names are one letter each.
    template <typename Vector>
    void readVector(std::string_view attributes, Vector& vector) const {
        for (std::size_t i = 0; i < attributes.size(); ++i)
            read(std::string(1, attributes[i]).c_str(), vector[i]);
    }

    /// The attribute's text as it stands, without conversion.
    std::string_view requiredText(const char* attribute) const {
        require(has(attribute));
        return text(attribute);
    }
    template <typename Field>
    Field required(const char* attribute) const {
        require(has(attribute));
        return parse<Field>(text(attribute));
    }
    /// A number of a volume's geometry: present and finite.
    double number(const char* attribute) const;
    VqVector3d vector(const char* x, const char* y, const char* z) const { return {number(x), number(y), number(z)}; }

    template <typename Field>
    static Field parse(std::string_view value);

private:
    const char* text(const char* attribute) const { return m_element ? m_element->Attribute(attribute) : nullptr; }

    const tinyxml2::XMLElement* m_element;
};

std::wstring parseText(std::string_view value);
/// 32 bits, written with or without a sign.
std::uint32_t parseWord(std::string_view value);

template <typename Field>
Field SavedElement::parse(std::string_view value) {
    if constexpr (std::is_same_v<Field, std::wstring>) {
        return parseText(value);
    } else if constexpr (std::is_same_v<Field, bool> || std::is_same_v<Field, int> || std::is_enum_v<Field>) {
        return static_cast<Field>(parseWord(value));
    } else {
        const auto number = parseNumber<std::conditional_t<std::is_floating_point_v<Field>, double, Field>>(value);
        require(number.has_value());
        return static_cast<Field>(*number);
    }
}

/// No element of a saved state has more than eight attributes; this leaves room for a few that a host adds itself.
inline constexpr std::size_t mostAttributes = 32;

/// Whether some tag of `xml` holds more than `limit` attributes. One pass over the text, which counts the signs "="
/// outside quoted values and looks into no comment, character data or declaration; it takes no memory.
bool hasTagWithMoreAttributesThan(std::string_view xml, std::size_t limit);

/// What `read` makes of the top element, which must have one of the given names. A document that needs more memory
/// than the host can give is refused like a malformed one: nothing but the answer leaves the reader.
///
/// A parser checks each attribute of an element against those before it, so that one element of many attributes
/// would take a time that grows with the square of its size. Such a document is refused before it is parsed, which
/// keeps reading in proportion to the text.
template <typename Read>
auto readDocument(std::string_view xml, std::initializer_list<std::string_view> topNames, Read read)
    -> std::optional<std::invoke_result_t<Read, SavedElement>> {
    if (hasTagWithMoreAttributesThan(xml, mostAttributes))
        return std::nullopt;
    try {
        tinyxml2::XMLDocument document;
        if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
            return std::nullopt;
        const SavedElement top = document.RootElement();
        if (std::ranges::find(topNames, top.name()) == topNames.end())
            return std::nullopt;
        return read(top);
    } catch (const Malformed&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

/// The parts of a document that stand in its "Continuation" elements, since they would lie deeper than a parser takes.
class Continuations {
public:
    explicit Continuations(SavedElement top) : m_parts(top.children("Continuation")) {}

    /// `element`, or the part that it stands for when it is written as `<Name Continued="n"/>`. Each part serves
    /// once, so that no text can make a tree or a group endless, or larger than itself.
    SavedElement resolve(SavedElement element);

private:
    std::vector<SavedElement> m_parts;
};

/// From the children "Min" and "Max".
VqBox boundsOf(SavedElement element);
/// From a "MultiSpatialFilter".
ClipManagerNode clipStackOf(SavedElement element);
/// From an "ImpFilter"; null when it holds no tool.
std::unique_ptr<SelectionNode> toolOf(SavedElement element, Continuations& continuations);

} // namespace support::saved
