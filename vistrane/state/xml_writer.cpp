/*
 * Formats attributes as text for a host's stream and escapes strings on the way. Typed lists are
 * dispatched by `WriteByType` to the function for each value's type, and these meet in
 * `putAttribute`. Only strings pass through `escaped`; numbers go to the stream as they are.
 */
#include <vistrane/state/xml_writer.h>

#include <string_view>

namespace Calvenor::Vistrane::Engine {
namespace {

// Keeps the value's own type, so that overload resolution picks the matching `put` of the stream.
template <typename Value>
void putAttribute(CxmlWriter* writer, const std::wstring& name, const Value& value) {
    // The name is put unescaped, so callers must pass one that is already a valid XML name.
    writer->stream()->put(" ")->put(name)->put("=");
    writer->stream()->put("\"")->put(value)->put("\"");
}

/// Tab, line feed and carriage return are the only characters below the blank that XML 1.0 can hold.
bool isHeldByXml(wchar_t character) {
    return character >= L' ' || character == L'\t' || character == L'\n' || character == L'\r';
}

// Looks at each input character once and never at its own output, so the "&" of an entity it adds
// isn't escaped again. For a<"b" an attribute gets a&lt;&quot;b&quot; and element text gets
// a&lt;"b".
std::wstring escaped(std::wstring_view text, bool inAttribute) {
    std::wstring result;
    // Only a lower estimate when something is escaped, since entities are longer than the
    // character they replace.
    result.reserve(text.size());
    for (const wchar_t character : text) {
        if (character == L'&')
            result += L"&amp;";
        else if (character == L'<')
            result += L"&lt;";
        else if (character == L'"' && inAttribute)
            result += L"&quot;";
        else if (character == L'>' && !inAttribute)
            result += L"&gt;";
        else if (isHeldByXml(character))
            result += character;
    }
    return result;
}

// Has an overload for each alternative of `TypedAttribute::value`, so no number is converted to
// another type. A new alternative needs an overload here too.
struct WriteByType {
    CxmlWriter* writer;
    std::wstring name;

    void operator()(const std::wstring& value) const { writeStringAttribute(writer, name, value); }
    void operator()(std::uint32_t value) const { writeUIntAttribute(writer, name, value); }
    void operator()(std::int32_t value) const { writeIntAttribute(writer, name, value); }
    void operator()(double value) const { writeDoubleAttribute(writer, name, value); }
};

} // namespace

void writeStringAttribute(CxmlWriter* writer, const std::wstring& name, const std::wstring& value) {
    putAttribute(writer, name, escaped(value, true));
}

std::wstring escapedText(std::wstring_view text) {
    return escaped(text, false);
}

void writeUIntAttribute(CxmlWriter* writer, const std::wstring& name, std::uint32_t value) {
    putAttribute(writer, name, value);
}

void writeIntAttribute(CxmlWriter* writer, const std::wstring& name, std::int32_t value) {
    putAttribute(writer, name, value);
}

void writeDoubleAttribute(CxmlWriter* writer, const std::wstring& name, double value) {
    putAttribute(writer, name, value);
}

void writeAttributeList(CxmlWriter* writer, std::initializer_list<TypedAttribute> attributes) {
    for (const TypedAttribute& attribute : attributes)
        std::visit(WriteByType{writer, attribute.name}, attribute.value);
}

} // namespace Calvenor::Vistrane::Engine
