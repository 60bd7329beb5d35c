/*
 * Compares the engine's signed distance to a plane with the bare plane equation, whose
 * coefficients come from that same plane. Both run over the same random points and count those
 * strictly in front, and the counts must match before the times are judged.
 */
#include <bench/comparison.h>
#include <support/random.h>
#include <vistrane/geometry/plane.h>

#include <array>
#include <vector>

namespace {

using Coefficients = std::array<double, 4>;

double planeEquation(const Coefficients& c, const XoGePoint3d& point) {
    return c[0] * point.x + c[1] * point.y + c[2] * point.z + c[3];
}

VISTRANE_BENCHMARK(PlaneDistance) {
    constexpr int pointCount = 10'000, passes = 1000;
    support::Random random;
    std::vector<XoGePoint3d> points;
    for (int index = 0; index < pointCount; ++index)
        points.emplace_back(random.real(-9, 9), random.real(-9, 9), random.real(-9, 9));

    const XoGePlane plane(XoGePoint3d(1, 2, 3), XoGePoint3d(-2, 0, 1), XoGePoint3d(0, 5, -1));
    Coefficients coefficients;
    plane.getCoefficients(coefficients[0], coefficients[1], coefficients[2], coefficients[3]);
    auto* equation = &planeEquation;
    // Hides the pointer's value from the compiler, so that the equation stays a real call and is
    // not inlined into the loop.
    benchmark::DoNotOptimize(equation);

    const auto countInFront = [&](auto distance) {
        // 10,000 points in 1,000 passes reach at most 10 million, well within an int.
        int count = 0;
        for (int pass = 0; pass < passes; ++pass)
            for (const XoGePoint3d& point : points)
                count += distance(point) > 0.0;
        return count;
    };
    int byPlane = 0, byEquation = 0;
    const auto [engine, baseline] = bench::timeBoth(
        [&] { byPlane = countInFront([&](const XoGePoint3d& point) { return plane.signedDistanceTo(point); }); },
        [&] { byEquation = countInFront([&](const XoGePoint3d& point) { return equation(coefficients, point); }); });
    bench::require(byPlane == byEquation, "both put the same points in front of the plane");
    bench::expectCostAtMost("signed distance / plane equation through a function pointer", engine, baseline, 3.0);
}

} // namespace
