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

/// Whether a member that adds, or else takes away, can still change `region`.
constexpr bool canChange(FilterResult region, bool adding) {
    return region != insideIf(adding);
}

/// `region` after a member that adds, or else takes away, what `member` answers.
constexpr FilterResult addedOrTakenAway(FilterResult region, bool adding, FilterResult member) {
    return adding ? unionOf(region, member) : differenceOf(region, member);
}

/// The region that `members` make from nothing, in order, each adding what it holds or, if `adds(member)` is false,
/// taking it away. A member that could change nothing is not tested: `test(member)` is asked only where it counts.
template <class Members, class Adds, class Test>
FilterResult addedAndTakenAway(const Members& members, Adds adds, Test test) {
    FilterResult region = FilterResult::Outside;
    for (const auto& member : members) {
        const bool adding = adds(member);
        if (canChange(region, adding))
            region = addedOrTakenAway(region, adding, test(member));
    }
    return region;
}

} // namespace Calvenor::Vistrane::Engine
