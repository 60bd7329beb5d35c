#include <tests/fuzz/mutations.h>
#include <tests/fuzz/steps.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>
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
/// What a number becomes: past the finite, or so near its limits that arithmetic on it leaves them.
constexpr double nonFiniteFactors[] = {INFINITY, -INFINITY, NAN, 1e300, -1e300, 1e-300, DBL_MAX, 0};
/// Texts that an escape or a decoder could change on the way.
constexpr const char* oddTexts[] = {"",     "&",    "&amp;", "&lt;",   "&#38;",      "<>\"'", "\t",  "a\nb",
                                    "\r\n", " a  ", "\x01",  "\u00e9", "\U0001f600", "inf",   "nan", "-0"};
/// The nodes of an operation tree.
constexpr std::string_view treeNodeNames[] = {"RootNode", "LeftChildNode", "RightChildNode"};
/// What can nest without end, and so may stand in a "Continuation" of the top element: a tree node or a group.
constexpr std::string_view groupName = "MultiSelection";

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

bool isText(const XMLAttribute& attribute) {
    double number = 0;
    return attribute.QueryDoubleValue(&number) != tinyxml2::XML_SUCCESS;
}

/// Puts a text that an escape or a decoder could change into a name, an id or any other text.
void mutateText(const std::vector<XMLElement*>& elements, Random& random) {
    std::vector<std::pair<XMLElement*, const char*>> texts;
    for (XMLElement* element : elements)
        for (const XMLAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
            if (isText(*attribute))
                texts.emplace_back(element, attribute->Name());
    if (texts.empty())
        return;
    const auto [element, name] = anyOf(texts, random);
    const std::string text = element->Attribute(name);
    const auto at = static_cast<std::size_t>(random.integer(0, static_cast<int>(text.size())));
    element->SetAttribute(name, (text.substr(0, at) + anyOf(oddTexts, random) + text.substr(at)).c_str());
}

void mutateAttribute(XMLElement& element, Random& random) {
    std::vector<std::string> names;
    for (const XMLAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        names.emplace_back(attribute->Name());
    if (names.empty())
        return;
    const char* name = anyOf(names, random).c_str();
    double number = 0;
    element.QueryDoubleAttribute(name, &number);
    switch (random.integer(0, 6)) {
    case 0:
        return element.DeleteAttribute(name);
    case 1:
        return element.SetAttribute(name, anyOf(extremeIntegers, random));
    case 2:
        return element.SetAttribute(name, random.integer(0, 9));
    case 3:
        return element.SetAttribute(name, anyOf(oddTexts, random));
    case 4:
        return element.SetAttribute(name, number * anyOf(nonFiniteFactors, random));
    default:
        return element.SetAttribute(name, anyOf(extremeReals, random));
    }
}

bool isTreeNode(const XMLElement* element) {
    return std::ranges::find(treeNodeNames, element->Name()) != std::end(treeNodeNames);
}

bool isNesting(const XMLElement* element) {
    return isTreeNode(element) || element->Name() == groupName;
}

std::vector<XMLElement*> continuationsOf(XMLElement& top) {
    std::vector<XMLElement*> found;
    for (XMLElement* element = top.FirstChildElement("Continuation"); element;
         element = element->NextSiblingElement("Continuation"))
        found.push_back(element);
    return found;
}

/// As the writer does for a node that lies deep: moves it into a new continuation and leaves a reference behind.
void moveIntoContinuation(tinyxml2::XMLDocument& document, XMLElement& node) {
    XMLElement& top = *document.RootElement();
    XMLElement* reference = document.NewElement(node.Name());
    reference->SetAttribute("Continued", static_cast<unsigned>(continuationsOf(top).size()));
    node.Parent()->InsertAfterChild(&node, reference);
    top.InsertEndChild(document.NewElement("Continuation"))->InsertEndChild(&node);
}

/// The reverse: puts back what a reference stands for, so that the tree lies deeper than the writer would leave it.
void takeBackContinuation(XMLElement& reference) {
    const std::vector<XMLElement*> continuations = continuationsOf(*reference.GetDocument()->RootElement());
    const unsigned index = reference.UnsignedAttribute("Continued", UINT_MAX);
    if (index >= continuations.size() || !continuations[index]->FirstChildElement())
        return;
    reference.Parent()->InsertAfterChild(&reference, continuations[index]->FirstChildElement());
    reference.Parent()->DeleteChild(&reference);
}

/// Makes a node the left child of a new one in its place, so that everything below it lies a level deeper.
void deepen(tinyxml2::XMLDocument& document, XMLElement& node, Random& random) {
    XMLElement* left = document.NewElement("LeftChildNode");
    while (const XMLAttribute* attribute = node.FirstAttribute()) {
        left->SetAttribute(attribute->Name(), attribute->Value());
        node.DeleteAttribute(attribute->Name());
    }
    while (tinyxml2::XMLNode* child = node.FirstChild())
        left->InsertEndChild(child);
    node.SetAttribute("OperationFlag", random.integer(0, 2));
    node.InsertEndChild(left);
}

/// Moves a tree node or a group into a continuation or back, or points it at some continuation, used or not. A
/// tree may become deeper instead.
void mutateContinuation(tinyxml2::XMLDocument& document, const std::vector<XMLElement*>& elements, Random& random) {
    std::vector<XMLElement*> nodes;
    std::ranges::copy_if(elements, std::back_inserter(nodes), isNesting);
    if (nodes.empty())
        return;
    XMLElement& node = *anyOf(nodes, random);
    if (node.Attribute("Continued") && random.integer(0, 1) == 0)
        return takeBackContinuation(node);
    switch (random.integer(0, isTreeNode(&node) ? 3 : 2)) {
    case 0:
        return node.SetAttribute("Continued",
                                 random.integer(0, static_cast<int>(continuationsOf(*document.RootElement()).size())));
    case 3:
        return deepen(document, node, random);
    default:
        return moveIntoContinuation(document, node);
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
    switch (random.integer(0, 9)) {
    case 0:
        element.Parent()->DeleteChild(&element);
        break;
    case 1:
        element.Parent()->InsertAfterChild(&element, element.DeepClone(&document));
        break;
    case 2:
        element.InsertFirstChild(anyOf(elements, random)->DeepClone(&document));
        break;
    case 3:
        mutateContinuation(document, elements, random);
        break;
    case 4:
        mutateText(elements, random);
        break;
    default:
        mutateAttribute(element, random);
    }
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    text = printer.CStr();
}

void mutateSteps(std::string& input, Random& random, std::size_t maxSize) {
    const auto split = splitSteps(input);
    if (!split || split->empty() || input.size() > maxSize)
        return;
    std::vector<std::string> steps;
    for (const StepView& step : *split)
        steps.emplace_back(step.bytes);
    const auto any = [&] { return static_cast<std::size_t>(random.integer(0, static_cast<int>(steps.size()) - 1)); };
    const std::size_t at = any(), other = any();
    constexpr std::size_t operandsAt = 2;
    // The steps alone, without what may follow them.
    const std::size_t size =
        1 + std::accumulate(steps.begin(), steps.end(), std::size_t{0},
                            [](std::size_t sum, const std::string& step) { return sum + step.size(); });
    switch (random.integer(0, 7)) {
    case 0:
        if (steps.size() < maxStepCount && size + steps[other].size() <= maxSize)
            steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), steps[other]);
        break;
    case 1:
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 2:
        std::swap(steps[at], steps[other]);
        break;
    case 3:
        if (size - steps[at].size() + steps[other].size() <= maxSize)
            steps[at] = steps[other];
        break;
    case 4:
        steps[at][0] = static_cast<char>(random.integer(0, 255));
        break;
    case 5:
    case 6:
        if (steps[at].size() > operandsAt)
            steps[at][static_cast<std::size_t>(random.integer(operandsAt, static_cast<int>(steps[at].size()) - 1))] =
                static_cast<char>(random.integer(0, 255));
        break;
    default: {
        std::string operands = steps[at].substr(operandsAt);
        overwriteNumber(operands, random);
        steps[at].replace(operandsAt, std::string::npos, operands);
        break;
    }
    }
    input = joinSteps(steps);
}

} // namespace fuzz
