#include <vistrane/state/xml_element.h>

#include <vistrane/platform/memory/owned_tree.h>

#include <cmath>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Takes what elements write, and notes whether a number was not finite.
class FiniteNumberCheck final : public CxmlStream {
public:
    CxmlStream* put(const char*) override { return this; }
    CxmlStream* put(const double& value) override {
        m_finite = m_finite && std::isfinite(value);
        return this;
    }
    CxmlStream* put(const std::int32_t&) override { return this; }
    CxmlStream* put(const std::uint32_t&) override { return this; }
    CxmlStream* put(const std::wstring&) override { return this; }

    bool allFinite() const { return m_finite; }

private:
    bool m_finite = true;
};

} // namespace

CxmlElement::~CxmlElement() {
    // An operation tree is one level deep for each tool, too deep for destructors that call each other, and a tree may
    // go just when memory has run out.
    emptyWithoutMemory(
        *this, [](CxmlElement & element) -> auto& { return element.m_children; },
        [](const std::unique_ptr<CxmlElement>& child) { return child.get(); });
}

void CxmlElement::writeText(CxmlWriter* writer) const {
    writer->stream()->put(m_text);
}

void CxmlElement::setText(const std::wstring& text) {
    constexpr std::size_t lineWidth = 80;
    std::wstring folded;
    std::size_t lineStart = 0;
    bool inWord = false;
    for (const wchar_t character : text) {
        const bool isSpace = character == L' ' || character == L'\t' || character == L'\n';
        if (!isSpace) {
            folded += character;
        } else if (inWord && folded.size() - lineStart < lineWidth) {
            folded += L' ';
        } else if (inWord) {
            folded += L'\n';
            lineStart = folded.size();
        }
        inWord = !isSpace;
    }
    m_text = std::move(folded);
}

void CxmlElement::addChild(CxmlElement* child) {
    if (std::unique_ptr<CxmlElement> owned{child})
        m_children.push_back(std::move(owned));
}

void CxmlElement::removeChildrenFrom(std::size_t count) noexcept {
    while (m_children.size() > count)
        m_children.pop_back();
}

bool readsBack(const CxmlElement& top) {
    FiniteNumberCheck check;
    CxmlWriter writer(&check);
    // Without recursion, since a tool can be a group nested as deep as the host likes.
    std::vector<const CxmlElement*> pending{&top};
    while (!pending.empty() && check.allFinite()) {
        const CxmlElement* element = pending.back();
        pending.pop_back();
        if (!element->readsBack())
            return false;
        element->writeAttributes(&writer);
        for (const auto& child : element->children())
            pending.push_back(child.get());
    }
    return check.allFinite();
}

} // namespace Calvenor::Vistrane::Engine
