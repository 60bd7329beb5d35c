#pragma once

// The few templates that carry every element class. A class states its name and its kinds of child, and has a public
// field for each attribute, named as the attribute is:
//
//     auto& camera = viewport->add<CvqpAlArcBallCamera>();
//     camera.add<CvqpDistance>(12.5);
//     camera.slot<CvqpDistance>()->Value;

#include <vistrane/platform/math/vector.h>
#include <vistrane/state/xml_element.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Calvenor::Vistrane::Engine {

/// An element's name as a template argument.
template <std::size_t Size>
struct ElementName {
    constexpr ElementName(const wchar_t (&name)[Size]) { std::copy_n(name, Size, text); }

    wchar_t text[Size];
};

/// Among an element's kinds of child, one of which it holds any number. Every other kind has a slot.
template <typename Kind>
struct ListOf;

template <typename Type, typename... Types>
concept OneOf = (std::same_as<Type, Types> || ...);

/// An element with children of the given kinds.
template <typename... Kinds>
class ParentElement : public CxmlElement {
public:
    /// Makes a child from `arguments`, appends it and returns it.
    template <typename Kind, typename... Arguments>
    Kind& add(Arguments&&... arguments) {
        static_assert(OneOf<Kind, Kinds...> || OneOf<ListOf<Kind>, Kinds...>, "no such kind of child");
        auto* child = new Kind(std::forward<Arguments>(arguments)...);
        addChild(child);
        return *child;
    }

    /// The first child of a kind, or null. Later ones are written too, but take no slot.
    template <OneOf<Kinds...> Kind>
    Kind* slot() const {
        for (const auto& child : children())
            if (auto* match = dynamic_cast<Kind*>(child.get()))
                return match;
        return nullptr;
    }

    /// Every child of a kind, in order.
    template <typename Kind>
    std::vector<Kind*> list() const {
        static_assert(OneOf<ListOf<Kind>, Kinds...>, "no such list of children");
        std::vector<Kind*> matches;
        for (const auto& child : children())
            if (auto* match = dynamic_cast<Kind*>(child.get()))
                matches.push_back(match);
        return matches;
    }

protected:
    explicit ParentElement(std::wstring name) : CxmlElement(std::move(name)) {}
};

template <ElementName Name, typename... Kinds>
class Element : public ParentElement<Kinds...> {
public:
    Element() : ParentElement<Kinds...>(Name.text) {}
};

/// An element that only groups its slots, and is empty while each of them is free or holds an empty element.
template <ElementName Name, typename... Kinds>
class GroupElement : public Element<Name, Kinds...> {
public:
    bool isEmpty() const override { return (saysNothing(this->template slot<Kinds>()) && ...); }

private:
    static bool saysNothing(const CxmlElement* child) { return !child || child->isEmpty(); }
};

/// Keeps a position among a choice's slots that no element takes.
class ReservedSlot final : public CxmlElement {
    ReservedSlot() = delete;
};

/// An element whose slots are alternatives: only the first child that is added takes one.
template <ElementName Name, typename... Kinds>
class ChoiceElement : public Element<Name, Kinds...> {
public:
    template <OneOf<Kinds...> Kind>
    Kind* slot() const {
        return dynamic_cast<Kind*>(chosen());
    }

protected:
    /// The position of the slot that is taken, or the number of slots.
    int chosenIndex() const { return indexOf(chosen()); }

private:
    static constexpr int slotCount = sizeof...(Kinds);

    static int indexOf(const CxmlElement* child) {
        const bool matches[] = {dynamic_cast<const Kinds*>(child) != nullptr...};
        return static_cast<int>(std::find(matches, matches + slotCount, true) - matches);
    }

    CxmlElement* chosen() const {
        for (const auto& child : this->children())
            if (indexOf(child.get()) < slotCount)
                return child.get();
        return nullptr;
    }
};

/// An element with the one attribute "Value".
template <ElementName Name, typename Type>
class ValueElement : public CxmlElement {
public:
    ValueElement() : CxmlElement(Name.text) {}
    /// Flags, enumerations and signed numbers are cast: -1 becomes 4294967295.
    template <typename Source>
    explicit ValueElement(const Source& value) : CxmlElement(Name.text), Value(static_cast<Type>(value)) {}

    void writeAttributes(CxmlWriter* writer) const override { writeAttributeList(writer, {{L"Value", Value}}); }

    Type Value{};
};

template <ElementName Name>
using UIntElement = ValueElement<Name, std::uint32_t>;
template <ElementName Name>
using DoubleElement = ValueElement<Name, double>;
template <ElementName Name>
using StringElement = ValueElement<Name, std::wstring>;

/// An element with the attributes "x", "y" and "z".
template <ElementName Name>
class LowerCaseVectorElement : public CxmlElement {
public:
    explicit LowerCaseVectorElement(const VqVector3d& v = {}) : CxmlElement(Name.text), x(v.x), y(v.y), z(v.z) {}

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"x", x}, {L"y", y}, {L"z", z}});
    }

    double x, y, z;
};

/// An element with the attributes "X", "Y" and "Z".
template <ElementName Name>
class UpperCaseVectorElement : public CxmlElement {
public:
    explicit UpperCaseVectorElement(const VqVector3d& v = {}) : CxmlElement(Name.text), X(v.x), Y(v.y), Z(v.z) {}

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"X", X}, {L"Y", Y}, {L"Z", Z}});
    }

    double X, Y, Z;
};

} // namespace Calvenor::Vistrane::Engine
