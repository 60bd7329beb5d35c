#include <vistrane/state/xml_element.h>

#include <algorithm>
#include <iterator>

namespace Calvenor::Vistrane::Engine {

CxmlElement::~CxmlElement() {
    // An operation tree is one level deep for each tool, too deep for destructors that call each other.
    std::vector<std::unique_ptr<CxmlElement>> pending = std::move(m_children);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const std::unique_ptr<CxmlElement> element = std::move(pending.back());
        pending.pop_back();
        std::move(element->m_children.rbegin(), element->m_children.rend(), std::back_inserter(pending));
        element->m_children.clear();
    }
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

} // namespace Calvenor::Vistrane::Engine
