#include <support/saved_state.h>

#include <vistrane/platform/text/numbers.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/state/editing_elements.h>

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

class TreeWriter {
public:
    std::string write(const CxmlElement& top) && {
        writeElement(top, 0);
        return std::move(m_stream.text);
    }

private:
    /// Leaves room below the parser's limit of 100 for a leaf's tool, its members and its clip stack.
    static constexpr int deepestTreeNode = 32;

    void writeElement(const CxmlElement& element, int depth) {
        startLine(depth) += '<' + toUtf8(element.name());
        if (depth > deepestTreeNode && dynamic_cast<const TreeNodeElement*>(&element)) {
            writeUIntAttribute(&m_writer, L"Continued", static_cast<std::uint32_t>(m_continued.size()));
            m_continued.push_back(&element);
            m_stream.text += "/>\n";
            return;
        }
        element.writeAttributes(&m_writer);
        for (const CxmlElement::Attribute& attribute : element.genericAttributes())
            writeStringAttribute(&m_writer, attribute.name, attribute.value);
        if (element.children().empty() && !element.hasText()) {
            m_stream.text += "/>\n";
            return;
        }
        m_stream.text += ">\n";
        writeContent(element, depth + 1);
        startLine(depth) += "</" + toUtf8(element.name()) + ">\n";
    }

    void writeContent(const CxmlElement& element, int depth) {
        if (element.hasText()) {
            m_stream.inText = true;
            element.writeText(&m_writer);
            m_stream.inText = false;
            m_stream.text += '\n';
        }
        for (const auto& child : element.children())
            writeElement(*child, depth);
        if (depth == 1)
            writeContinuations();
    }

    void writeContinuations() {
        // By index, since writing one may add another.
        for (std::size_t i = 0; i < m_continued.size(); ++i) {
            startLine(1) += "<Continuation>\n";
            writeElement(*m_continued[i], 2);
            startLine(1) += "</Continuation>\n";
        }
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
