#pragma once

#include <vistrane/state/element.h>

namespace Calvenor::Vistrane::Engine {

using CvqpVertex = LowerCaseVectorElement<L"Vertex">;

class CvqpFace : public Element<L"Face", ListOf<CvqpVertex>> {};

class CvqpLimitBox : public Element<L"LimitBox", ListOf<CvqpFace>> {
public:
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"Visible", Visible}, {L"NodeName", NodeName}, {L"FirstTime", FirstTime}});
    }

    std::uint32_t Visible = 0;
    std::wstring NodeName;
    std::uint32_t FirstTime = 0;
};

/// The top element that a host hands to a limit box's `onSave`.
class CvqpLimitBoxes : public Element<L"LimitBoxes", ListOf<CvqpLimitBox>> {};

} // namespace Calvenor::Vistrane::Engine
