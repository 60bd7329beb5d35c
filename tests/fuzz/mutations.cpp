#include <tests/fuzz/mutations.h>

#include <tinyxml2.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {
namespace {

using support::Random;
using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

constexpr std::int64_t extremeIntegers[] = {
    0, 1, 2, -1, 31, 32, 33, 61, 255, 256, 65'535, 1 << 19, INT32_MAX, INT32_MIN, 1ll << 40, INT64_MAX, INT64_MIN};
constexpr double extremeReals[] = {0,    -1,    1e-300, 1e-7,    0.5,      300,      1e6,       1e18,
                                   3e38, -3e38, 1e200,  DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, NAN};

const auto& anyOf(const auto& values, Random& random) {
    return values[random.integer(0, static_cast<int>(std::size(values)) - 1)];
}

template <class T>
void overwrite(std::string& bytes, T value, Random& random) {
    if (bytes.size() >= sizeof value)
        std::memcpy(&bytes[random.integer(0, static_cast<int>(bytes.size() - sizeof value))], &value, sizeof value);
}

void collect(XMLElement* first, std::vector<XMLElement*>& elements) {
    for (XMLElement* element = first; element; element = element->NextSiblingElement()) {
        elements.push_back(element);
        collect(element->FirstChildElement(), elements);
    }
}

void mutateAttribute(XMLElement& element, Random& random) {
    std::vector<std::string> names;
    for (const XMLAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        names.emplace_back(attribute->Name());
    if (names.empty())
        return;
    const char* name = anyOf(names, random).c_str();
    switch (random.integer(0, 4)) {
    case 0:
        return element.DeleteAttribute(name);
    case 1:
        return element.SetAttribute(name, anyOf(extremeIntegers, random));
    case 2:
        return element.SetAttribute(name, random.integer(0, 9));
    default:
        return element.SetAttribute(name, anyOf(extremeReals, random));
    }
}

} // namespace

void overwriteNumber(std::string& bytes, Random& random) {
    switch (random.integer(0, 3)) {
    case 0:
        return overwrite(bytes, static_cast<std::int32_t>(anyOf(extremeIntegers, random)), random);
    case 1:
        return overwrite(bytes, anyOf(extremeIntegers, random), random);
    default:
        return overwrite(bytes, anyOf(extremeReals, random), random);
    }
}

void mutateXml(std::string& text, Random& random) {
    tinyxml2::XMLDocument document;
    std::vector<XMLElement*> elements;
    if (document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS)
        collect(document.RootElement(), elements);
    if (elements.empty())
        return;

    XMLElement& element = *anyOf(elements, random);
    switch (random.integer(0, 7)) {
    case 0:
        element.Parent()->DeleteChild(&element);
        break;
    case 1:
        element.Parent()->InsertAfterChild(&element, element.DeepClone(&document));
        break;
    case 2:
        element.InsertFirstChild(anyOf(elements, random)->DeepClone(&document));
        break;
    default:
        mutateAttribute(element, random);
    }
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    text = printer.CStr();
}

} // namespace fuzz
