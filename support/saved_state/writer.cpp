#include <support/saved_state.h>

#include <vistrane/platform/text/numbers.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/state/editing_elements.h>
#include <vistrane/state/selection_elements.h>

namespace support {
namespace {

using namespace Engine;

class TextStream final : public CxmlStream {
public:
    CxmlStream* put(const char* characters) override { return append(characters); }
    CxmlStream* put(const double& value) override { return append(formatShortest(value)); }
    CxmlStream* put(const std::int32_t& value) override { return append(std::to_string(value)); }
    CxmlStream* put(const std::uint32_t& value) override { return append(std::to_string(value)); }

    /// Tabs and line ends go out as references, since a parser would change them. Element text is escaped here,
    /// since elements hand it over as it is.
    CxmlStream* put(const std::wstring& characters) override {
        for (const char byte : toUtf8(inText ? escapedText(characters) : characters)) {
            if (byte == '\t' || byte == '\n' || byte == '\r')
                text += "&#" + std::to_string(byte) + ';';
            else
                text += byte;
        }
        return this;
    }

    std::string text;
    bool inText = false;

private:
    CxmlStream* append(std::string_view characters) {
        text += characters;
        return this;
    }
};

/// Writes without recursion. An element of a kind that can nest without end, a node of an operation tree or a group
/// among the members of a group, stands no deeper than `deepestNesting`: below that it is written as
/// `<Name Continued="n"/>`, and itself in the n-th "Continuation" at the end of the top element, where it starts
/// afresh at depth 2.
class TreeWriter {
public:
    std::string write(const CxmlElement& top) && {
        if (startElement(top, 0)) {
            writeContent(top, 1);
            // By index, since writing one may add another.
            for (std::size_t i = 0; i < m_continued.size(); ++i) {
                startLine(1) += "<Continuation>\n";
                if (const CxmlElement& continued = *m_continued[i]; startElement(continued, 2)) {
                    writeContent(continued, 3);
                    endElement(continued, 2);
                }
                startLine(1) += "</Continuation>\n";
            }
            endElement(top, 0);
        }
        return std::move(m_stream.text);
    }

private:
    /// Leaves room below the parser's limit of 100 for what an element of another kind holds: a tool, its volume and
    /// its clip stack.
    static constexpr int deepestNesting = 32;

    static bool nestsWithoutEnd(const CxmlElement& element) {
        return dynamic_cast<const TreeNodeElement*>(&element) || dynamic_cast<const CvqpMultiSelection*>(&element);
    }

    /// The children of `parent`, and theirs, with `parent`'s end left to the caller.
    void writeContent(const CxmlElement& parent, int depth) {
        struct Open {
            const CxmlElement* element;
            std::size_t next;
        };
        std::vector<Open> open{{&parent, 0}};
        while (!open.empty()) {
            const auto [element, next] = open.back();
            const int childDepth = depth + static_cast<int>(open.size()) - 1;
            if (next == element->children().size()) {
                open.pop_back();
                if (!open.empty())
                    endElement(*element, childDepth - 1);
                continue;
            }
            ++open.back().next;
            const CxmlElement& child = *element->children()[next];
            if (startElement(child, childDepth))
                open.push_back({&child, 0});
        }
    }

    /// Writes the start tag, and the text; true when the element's children and end tag are still to come.
    bool startElement(const CxmlElement& element, int depth) {
        startLine(depth) += '<' + toUtf8(element.name());
        if (depth > deepestNesting && nestsWithoutEnd(element)) {
            writeUIntAttribute(&m_writer, L"Continued", static_cast<std::uint32_t>(m_continued.size()));
            m_continued.push_back(&element);
            m_stream.text += "/>\n";
            return false;
        }
        element.writeAttributes(&m_writer);
        for (const CxmlElement::Attribute& attribute : element.genericAttributes())
            writeStringAttribute(&m_writer, attribute.name, attribute.value);
        if (element.children().empty() && !element.hasText()) {
            m_stream.text += "/>\n";
            return false;
        }
        m_stream.text += ">\n";
        if (element.hasText()) {
            m_stream.inText = true;
            element.writeText(&m_writer);
            m_stream.inText = false;
            m_stream.text += '\n';
        }
        return true;
    }

    void endElement(const CxmlElement& element, int depth) {
        startLine(depth) += "</" + toUtf8(element.name()) + ">\n";
    }

    std::string& startLine(int depth) { return m_stream.text.append(static_cast<std::size_t>(depth), '\t'); }

    TextStream m_stream;
    CxmlWriter m_writer{&m_stream};
    std::vector<const CxmlElement*> m_continued;
};

} // namespace

std::string toXml(const CxmlElement& top) {
    return TreeWriter().write(top);
}

} // namespace support
