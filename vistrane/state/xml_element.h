#pragma once

#include <vistrane/state/xml_writer.h>

#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// A node of the property tree that `onSave` builds under the host's top element, and that the host writes out.
/// The library never reads such a tree back: state returns through the records that `onLoad` takes.
class CxmlElement {
public:
    struct Attribute {
        std::wstring name;
        std::wstring value;
    };

    explicit CxmlElement(std::wstring name) : m_name(std::move(name)) {}
    CxmlElement(const CxmlElement&) = delete;
    CxmlElement& operator=(const CxmlElement&) = delete;
    /// Deletes the whole tree below, however deep.
    virtual ~CxmlElement();

    /// Whether the element says nothing, so that a host may leave it out.
    virtual bool isEmpty() const { return false; }
    /// Whether the values of this element alone, besides each number being finite, would read back as they stand.
    virtual bool readsBack() const { return true; }
    virtual void writeAttributes(CxmlWriter*) const {}
    virtual bool hasText() const { return !m_text.empty(); }
    /// Puts the text as it is, without escaping.
    virtual void writeText(CxmlWriter* writer) const;
    /// Stores `text` folded: leading white space is dropped and every other run becomes one blank, or a line feed once
    /// the line holds 80 characters.
    virtual void setText(const std::wstring& text);

    /// Appends `child` and takes it over. Null is ignored.
    void addChild(CxmlElement* child);
    /// Deletes the children after the first `count`, as a save that could not finish does with what it added.
    void removeChildrenFrom(std::size_t count) noexcept;

    const std::wstring& name() const { return m_name; }
    const std::wstring& text() const { return m_text; }
    /// In the order in which they were added.
    const std::vector<std::unique_ptr<CxmlElement>>& children() const { return m_children; }

    /// Attributes of the host's own. The library neither fills nor writes them.
    std::vector<Attribute>& genericAttributes() { return m_genericAttributes; }
    const std::vector<Attribute>& genericAttributes() const { return m_genericAttributes; }

private:
    std::wstring m_name;
    std::vector<Attribute> m_genericAttributes;
    std::vector<std::unique_ptr<CxmlElement>> m_children;
    std::wstring m_text;
};

/// Whether `top` and the whole tree below it would read back as they stand: every number that their attributes hold
/// is finite, since a host writes numbers as text and XML has no common form for the others, and each element's own
/// `readsBack` holds. The engine takes nothing that would save a tree of which this is false.
bool readsBack(const CxmlElement& top);

} // namespace Calvenor::Vistrane::Engine
