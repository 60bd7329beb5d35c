/*
 * Keeps one table of length units, which answers both for their size in metres and for their PROJ
 * names, and beside it the display unit that the whole process shares. Setting the display unit
 * converts nothing.
 */
#include <vistrane/platform/coordinates/units.h>

#include <vistrane/platform/coordinates/spatial_reference.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace Calvenor::Vistrane::Foundation {
namespace {

struct Unit {
    VqUnitType type;
    double metres;
    const wchar_t* identifier;
};

// `Unknown` has no row, so both look-ups miss it. The survey foot is about 0.3048006 m: taken for
// a plain foot, it would shift a coordinate of 1,000,000 by some 0.6 m.
constexpr std::array<Unit, 9> units{{
    {VqUnitType::Meter, 1, L"m"},
    {VqUnitType::Centimeter, 0.01, L"cm"},
    {VqUnitType::Millimeter, 0.001, L"mm"},
    {VqUnitType::Kilometer, 1000, L"km"},
    {VqUnitType::Inch, 0.0254, L"in"},
    {VqUnitType::Foot, 0.3048, L"ft"},
    {VqUnitType::UsSurveyFoot, 1200.0 / 3937, L"us-ft"},
    {VqUnitType::Yard, 0.9144, L"yd"},
    {VqUnitType::Mile, 1609.344, L"mi"},
}};

// Atomic, so that one thread may set it while others read.
std::atomic<VqUnitType> displayUnit = VqUnitType::Meter;

} // namespace

VqUnitType VqUnitService::getUnitType() {
    return displayUnit;
}

void VqUnitService::setUnitType(VqUnitType unit) {
    displayUnit = unit;
}

double VqSpatialReferenceUtils::getUnitInMeters(VqUnitType unit) const {
    const auto* found = std::ranges::find(units, unit, &Unit::type);
    // The 0 is no usable size: test for it before dividing.
    return found == units.end() ? 0 : found->metres;
}

VqCode VqSpatialReferenceUtils::getUnitIdentifier(VqUnitType unit, VqString& identifier) const {
    const auto* found = std::ranges::find(units, unit, &Unit::type);
    if (found == units.end())
        return VqCode::UnsupportedOption;
    identifier = found->identifier;
    return VqCode::Success;
}

} // namespace Calvenor::Vistrane::Foundation
