#pragma once

#include <vistrane/platform/filters/filter_result.h>

namespace Calvenor::Vistrane::Engine {

// With `intersectionOf`, these combine the answers of two regions for the same box or point.

constexpr FilterResult complementOf(FilterResult a) {
    return a == FilterResult::Intersects ? a : insideIf(a == FilterResult::Outside);
}

constexpr FilterResult unionOf(FilterResult a, FilterResult b) {
    return complementOf(intersectionOf(complementOf(a), complementOf(b)));
}

constexpr FilterResult differenceOf(FilterResult a, FilterResult b) {
    return intersectionOf(a, complementOf(b));
}

/// A point is never on the border: anything but "outside" keeps it.
constexpr FilterResult forPoint(FilterResult a) {
    return insideIf(a != FilterResult::Outside);
}

} // namespace Calvenor::Vistrane::Engine
