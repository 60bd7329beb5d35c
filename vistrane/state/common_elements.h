/*
 * Supplies small building blocks for larger saved elements: names and bounds are plain aliases,
 * while visibility and colour are classes because they add constructors or write attributes.
 */
#pragma once

// Value elements that more than one kind of object saves.

#include <vistrane/state/element.h>

namespace Calvenor::Vistrane::Engine {

using CvqpNodeName = StringElement<L"NodeName">;
using CvqpMin = UpperCaseVectorElement<L"Min">;
using CvqpMax = UpperCaseVectorElement<L"Max">;

// The flag is held as an unsigned integer, 1 or 0, and an element made without an argument says
// visible.
class CvqpVisible : public UIntElement<L"Visible"> {
public:
    explicit CvqpVisible(bool visible = true) : ValueElement(visible) {}
};

class CvqpColor : public Element<L"Color"> {
public:
    CvqpColor() = default;
    CvqpColor(double red, double green, double blue) : R(red), G(green), B(blue) {}

    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"R", R}, {L"G", G}, {L"B", B}});
    }

    double R = 0, G = 0, B = 0;
};

} // namespace Calvenor::Vistrane::Engine
