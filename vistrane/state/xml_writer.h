#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace Calvenor::Vistrane::Engine {

/// Where elements put their attributes and text. The host implements it and chooses the text form of numbers.
/// Each put returns the stream, so that puts can be chained.
class CxmlStream {
public:
    virtual ~CxmlStream() = default;

    virtual CxmlStream* put(const char* text) = 0;
    virtual CxmlStream* put(const double& value) = 0;
    virtual CxmlStream* put(const std::int32_t& value) = 0;
    virtual CxmlStream* put(const std::uint32_t& value) = 0;
    virtual CxmlStream* put(const std::wstring& text) = 0;
};

/// The base of the host's writer, which walks a tree of elements and writes the tags around what they put.
class CxmlWriter {
public:
    /// `stream` stays the host's.
    explicit CxmlWriter(CxmlStream* stream) : m_stream(stream) {}
    virtual ~CxmlWriter() = default;

    CxmlStream* stream() const { return m_stream; }

private:
    CxmlStream* m_stream;
};

// Each of these puts a blank, the name, "=" and the value between double quotes.

/// Escapes `"`, `<` and `&`, so that the value reads back as it was. Leaves out the control characters that XML 1.0
/// cannot hold: all below the blank but tab, line feed and carriage return, among them the zeros with which a short
/// scan id is padded.
void writeStringAttribute(CxmlWriter* writer, const std::wstring& name, const std::wstring& value);
void writeUIntAttribute(CxmlWriter* writer, const std::wstring& name, std::uint32_t value);
void writeIntAttribute(CxmlWriter* writer, const std::wstring& name, std::int32_t value);
void writeDoubleAttribute(CxmlWriter* writer, const std::wstring& name, double value);

/// `text` as the content of an element, for a host's writer: `&`, `<` and `>` escaped (the last so that no "]]>"
/// stands in it), and the control characters left out as in `writeStringAttribute`.
std::wstring escapedText(std::wstring_view text);

struct TypedAttribute {
    const wchar_t* name;
    std::variant<std::wstring, std::uint32_t, std::int32_t, double> value;
};

/// Writes the attributes in order, each as its type asks.
void writeAttributeList(CxmlWriter* writer, std::initializer_list<TypedAttribute> attributes);

} // namespace Calvenor::Vistrane::Engine
