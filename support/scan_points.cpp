// The ready-made point sets of scan_builder.h.

#include <support/scan_builder.h>
#include <support/scan_layout.h>

#include <vistrane/platform/math/normals.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace support {

namespace {

using namespace Calvenor::Vistrane::Foundation;
using scan_layout::millimetresPerMetre;

/// SplitMix64: a sequence that depends only on its seed and index, the same with every standard library.
class Random {
public:
    // The seed is mixed before the index is added. With a plain sum, seed 1 at index 1 and seed 2
    // at index 0 would share one sequence. No point depends on the draws of an earlier one.
    Random(std::uint64_t seed, std::uint64_t index) : m_state(mix(mix(seed) + index)) {}

    // `limit` is a divisor and must be above 0; results run from 0 to `limit` - 1.
    std::uint64_t below(std::uint64_t limit) { return mix(m_state += 0x9E3779B97F4A7C15) % limit; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }

    // Both ends count: from 0.0004 to 0.0021, `first` is 1 and `last` is 2, so the result is 0.001
    // or 0.002. The slack keeps a bound whose product falls a hair beside a whole number. The
    // maximum keeps the difference from going below zero before its cast to an unsigned type.
    double wholeMillimetreBetween(double low, double high) {
        constexpr double slack = 1e-6;
        const double first = std::ceil(low * millimetresPerMetre - slack);
        const double last = std::max(first, std::floor(high * millimetresPerMetre + slack));
        return (first + static_cast<double>(below(static_cast<std::uint64_t>(last - first) + 1))) / millimetresPerMetre;
    }

private:
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state;
};

// Braced members are evaluated in order, so the draws have a fixed sequence, and moving one
// changes the attributes after it. Normal 0 is never drawn.
ScanPoint withRandomAttributes(const VqVector3d& position, std::size_t index, Random& random) {
    return {.position = position,
            .color = {random.byte(), random.byte(), random.byte()},
            .intensity = random.byte(),
            .normal = static_cast<std::uint16_t>(1 + random.below(NormalUtils::normalCount - 1)),
            .lidarClass = static_cast<std::uint8_t>(1 + random.below(6)),
            .primitiveClass = static_cast<std::uint8_t>(random.below(16)),
            .segment = static_cast<std::uint16_t>(random.below(10)),
            .timeStamp = static_cast<double>(index)};
}

/// Green valleys, brown slopes and white tops, for a height from 0 to 1.
std::array<std::uint8_t, 3> colorAtHeight(double height) {
    constexpr VqVector3d valley(50, 130, 60), slope(160, 125, 80), top(245, 245, 250);
    // At 0.5 both branches give `slope`, so the colours meet without a jump; 0.25 lies halfway
    // between `valley` and `slope`.
    const VqVector3T<std::uint8_t> color(height < 0.5 ? VqVector3d::lerp(valley, slope, 2 * height)
                                                      : VqVector3d::lerp(slope, top, 2 * height - 1));
    return {color.x, color.y, color.z};
}

} // namespace

std::vector<ScanPoint> randomPoints(std::size_t count, const VqBox& bounds, std::uint64_t seed) {
    std::vector<ScanPoint> points;
    points.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        // With a generator for each point, a longer set begins with the points of a shorter one of
        // the same seed and bounds.
        Random random(seed, index);
        VqVector3d position;
        for (int axis = 0; axis < 3; ++axis)
            position[axis] = random.wholeMillimetreBetween(bounds.getMin()[axis], bounds.getMax()[axis]);
        points.push_back(withRandomAttributes(position, index, random));
    }
    return points;
}

std::vector<ScanPoint> gridPoints(const VqVector3d& origin, const std::array<int, 3>& counts, double spacing) {
    std::vector<ScanPoint> points;
    for (int z = 0; z < counts[2]; ++z) {
        for (int y = 0; y < counts[1]; ++y) {
            for (int x = 0; x < counts[0]; ++x) {
                // The size before the insertion is the new point's index, here and as its time
                // stamp.
                Random random(1, points.size());
                points.push_back(withRandomAttributes(origin + VqVector3d(x, y, z) * spacing, points.size(), random));
            }
        }
    }
    return points;
}

PointSource landscape(double width) {
    const double amplitude = width / 20;
    // Two full waves across the width, which must not be 0.
    const double frequency = 4 * std::numbers::pi / width;
    // The values are captured by copy and no state is kept between calls, so an index gives the
    // same point in any order and on any thread.
    return [=](std::size_t index) {
        Random random(1, index);
        const double x = random.wholeMillimetreBetween(0, width);
        const double y = random.wholeMillimetreBetween(0, width);
        const double u = frequency * x, v = frequency * y;
        const double height = (1 + std::sin(u) * std::cos(v)) / 2;
        // The surface is z = amplitude * (1 + sin u * cos v), and the normal is (-dz/dx, -dz/dy,
        // 1). The steepness comes to pi / 5 for any width.
        const double steepness = amplitude * frequency;
        const VqVector3d normal(-steepness * std::cos(u) * std::cos(v), steepness * std::sin(u) * std::sin(v), 1);
        // 3.99 and 9.99 keep the highest point in range: at height 1 the class is 5 and the
        // segment 9, not 6 and 10.
        return ScanPoint{.position = {x, y, 2 * amplitude * height},
                         .color = colorAtHeight(height),
                         .intensity = static_cast<std::uint8_t>(55 + 200 * height),
                         .normal = static_cast<std::uint16_t>(NormalUtils::indexForNormal(normal)),
                         .lidarClass = static_cast<std::uint8_t>(2 + 3.99 * height),
                         .segment = static_cast<std::uint16_t>(9.99 * height),
                         .timeStamp = static_cast<double>(index)};
    };
}

} // namespace support
