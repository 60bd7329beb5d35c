#pragma once

#include <vistrane/platform/namespaces.h>

namespace Calvenor::Vistrane::Foundation {

enum class VqUnitType : int {
    Unknown = 0,
    Meter = 1,
    Centimeter,
    Millimeter,
    Kilometer,
    Inch,
    Foot,
    UsSurveyFoot,
    Yard,
    Mile,
};

/// The unit in which the process shows lengths; the metre at first. The engine itself always computes in metres.
class VqUnitService {
public:
    static VqUnitType getUnitType();
    static void setUnitType(VqUnitType unit);
};

} // namespace Calvenor::Vistrane::Foundation
