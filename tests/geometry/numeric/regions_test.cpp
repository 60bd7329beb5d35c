/*
 * Checks zonotopes, which are an origin plus generators each scaled from 0 to 1, and cones of
 * directions, for containment and disjointness. Both are also built from samples of a curve, where
 * a record holds the point followed by its tangent. Expected answers come from small figures in
 * the plane, from a separate separating-axis test on random regions, and from points on a helix.
 * Samples must cover the curve finely enough, or the builders report failure.
 */
#include <vistrane/geometry/numeric/cone.h>
#include <vistrane/geometry/numeric/zonotope.h>
#include <vistrane/geometry/sample_list.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using std::numbers::pi;
constexpr double tol = 1e-10;

// An empty generator list gives a single point.
NmZonotope spannedBy(const NmVector& origin, const std::vector<NmVector>& generators) {
    NmZonotope region;
    region.setGenerators(origin, static_cast<int>(generators.size()), generators.data());
    return region;
}

NmZonotope boxOf(const NmVector& a, const NmVector& b) {
    NmZonotope region;
    region.setBox(a.length(), a.begin(), b.begin());
    return region;
}

// The cone reaches from axis - generator to axis + generator: axis (1, 0) with generator (0, 1)
// has the edges (1, -1) and (1, 1).
NmCone wedge(const NmVector& axis, const NmVector& generator) {
    const double* generators[] = {generator.begin()};
    return {2, axis.begin(), 1, generators};
}

/// In the plane, two zonotopes are apart exactly when the normal of one of their generators separates them.
bool haveSeparatingAxis(const NmZonotope& a, const NmZonotope& b) {
    std::vector<NmVector> generators;
    NmVector betweenCentres = b.origin() - a.origin();
    for (const NmZonotope* region : {&a, &b}) {
        for (int k = 0; k < region->generatorCount(); ++k) {
            generators.push_back(region->generator(k));
            // The origin is a corner, not the centre; half of each generator leads from one to the
            // other.
            betweenCentres += (region == &a ? -0.5 : 0.5) * region->generator(k);
        }
    }
    for (const NmVector& edge : generators) {
        const NmVector normal{-edge[1], edge[0]};
        // Adds up the half widths of both regions along the normal. For the unit square and the
        // box from (1.5, 0) to (2, 2), the centres are 1.25 apart in x and the reach is 0.5 + 0.25
        // = 0.75, so they are separate. Touching regions count as meeting.
        double reach = 0.0;
        for (const NmVector& generator : generators)
            reach += std::abs(normal.dot(generator)) / 2;
        if (std::abs(normal.dot(betweenCentres)) > reach)
            return true;
    }
    return false;
}

// The curve (cos t, sin t, t²), then its derivative; the tangent therefore starts at index 3.
NmVector helixRecord(double t) {
    return {std::cos(t), std::sin(t), t * t, -std::sin(t), std::cos(t), 2 * t};
}

XoGeSampleList helixSamples(double to, int gaps) {
    XoGeSampleList samples;
    for (int k = 0; k <= gaps; ++k)
        samples.append(helixRecord(to * k / gaps));
    return samples;
}

TEST(NmZonotope, BoxesAreClosedAndExact) {
    // Any two opposite corners will do, in any order of coordinates.
    const NmZonotope unit = boxOf({1.0, 0.0}, {0.0, 1.0});
    EXPECT_TRUE(unit.contains({1.0, 1.0}, 0.0));
    // For a box the tolerance of contains has no effect: 1e-15 outside is outside, even with
    // tolerance 1.
    EXPECT_FALSE(unit.contains({1 + 1e-15, 0.5}, 1.0));
    EXPECT_TRUE(unit.meetsAxisRay({-3.0, 0.5}, tol));
    EXPECT_FALSE(unit.meetsAxisRay({2.0, 0.5}, tol));
    EXPECT_FALSE(unit.isDisjoint(boxOf({1.0, 1.0}, {2.0, 2.0}), tol));
    EXPECT_TRUE(unit.isDisjoint(boxOf({1.5, 0.0}, {2.0, 2.0}), tol));
    // This segment lies on x + y = 2.1 and just misses the corner (1, 1), though its extents in x
    // and y overlap the square's. The next one, on x + y = 1.9, cuts the corner off.
    EXPECT_TRUE(unit.isDisjoint(spannedBy({2.1, 0.0}, {{-2.1, 2.1}}), tol));
    EXPECT_FALSE(unit.isDisjoint(spannedBy({1.9, 0.0}, {{-1.9, 1.9}}), tol));
}

TEST(NmZonotope, ASkewRegionHoldsItsPointsAlsoWhenMadeFromABox) {
    // Maps (x, y) to (2x, x + y), so the square becomes the parallelogram (0, 0), (2, 1), (2, 2),
    // (0, 1). The points (0, 1.5) and (2, 0.5) lie in its enclosing box but not in it, which shows
    // that it is no longer handled as a box.
    NmMatrix shear(2);
    shear.setColumn(0, {2.0, 1.0});
    shear.setColumn(1, {0.0, 1.0});
    NmZonotope region = boxOf({0.0, 0.0}, {1.0, 1.0});
    region.transformBy(shear);
    EXPECT_TRUE(region.contains({1.0, 1.0}, tol));
    EXPECT_TRUE(region.contains({2.0, 2.0}, tol));
    EXPECT_FALSE(region.contains({0.0, 1.5}, tol));
    EXPECT_FALSE(region.contains({2.0, 0.5}, tol));
    EXPECT_TRUE(region.meetsAxisRay({0.0, 1.5}, tol));
    EXPECT_FALSE(region.meetsAxisRay({2.0, 0.5}, tol));
    region.translateBy({0.0, -1.0});
    EXPECT_TRUE(region.contains({2.0, 0.5}, tol));
}

TEST(NmZonotope, PointsCompareWithinTheToleranceAndContainNothing) {
    const NmZonotope point = spannedBy({1.0, 1.0}, {});
    // A region without generators does not even contain its own point; the tolerance matters just
    // for isDisjoint.
    EXPECT_FALSE(point.contains({1.0, 1.0}, tol));
    EXPECT_FALSE(point.isDisjoint(spannedBy({1.0, 1 + 1e-9}, {}), 1e-6));
    EXPECT_TRUE(point.isDisjoint(spannedBy({1.0, 1 + 1e-9}, {}), tol));
}

TEST(NmZonotope, DisjointnessAgreesWithSeparatingAxes) {
    std::mt19937 random(5);
    const auto any = [&] {
        std::uniform_real_distribution uniform(-1.0, 1.0);
        return NmVector{uniform(random), uniform(random)};
    };
    int apart = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        std::vector<NmVector> generators;
        // Gives a from 0 to 3 generators: a point, a segment, a parallelogram or a hexagon.
        for (int k = 0; k < trial % 4; ++k)
            generators.push_back(any());
        const NmZonotope a = spannedBy(any(), generators);
        const NmZonotope b = spannedBy(any(), {any(), any()});
        apart += haveSeparatingAxis(a, b);
        EXPECT_EQ(a.isDisjoint(b, tol), haveSeparatingAxis(a, b));
        EXPECT_EQ(b.isDisjoint(a, tol), haveSeparatingAxis(a, b));
    }
    // Keeps the comparison meaningful: both outcomes must occur often among the 1000 pairs.
    EXPECT_GT(apart, 100);
    EXPECT_LT(apart, 900);
}

TEST(NmZonotope, AFitHoldsTheCurveBetweenItsSamplesOrAsksForMore) {
    NmZonotope region;
    // Three gaps are too coarse for this curve, and the refused fit leaves region as it was.
    EXPECT_FALSE(NmZonotope::fitToSamples(helixSamples(4, 3), 3, 0, 3, 4.0 / 3, region, 0.0));
    EXPECT_EQ(region.dimension(), 0);

    ASSERT_TRUE(NmZonotope::fitToSamples(helixSamples(4, 64), 3, 0, 64, 4.0 / 64, region, 1e-7));
    for (double t = 0; t <= 4; t += 0.01)
        EXPECT_TRUE(region.contains(helixRecord(t).begin(), tol)) << t;
    // A point just past the end must be outside, so a fit cannot pass by being far too large.
    EXPECT_FALSE(region.contains(helixRecord(4.2).begin(), tol));
}

TEST(NmCone, AWedgeHoldsTheDirectionsBetweenItsEdges) {
    const NmCone cone = wedge({1.0, 0.0}, {0.0, 1.0});
    // behind is outside the cone, but its opposite (2, -1) is inside, so the line through it
    // counts. The zero vector counts as contained.
    const double inside[] = {1, 0.5}, edge[] = {1, -1}, outside[] = {0, 1}, behind[] = {-2, 1}, zero[] = {0, 0};
    for (const double* direction : {inside, edge, zero})
        EXPECT_TRUE(cone.contains(direction, tol));
    EXPECT_FALSE(cone.containsLine(outside, tol));
    EXPECT_FALSE(cone.contains(behind, tol));
    EXPECT_TRUE(cone.containsLine(behind, tol));
    EXPECT_NEAR(cone.aperture(), pi / 2, 1e-15);

    // A cone and its negative share no direction, yet as sets of lines they are the same.
    EXPECT_TRUE(cone.isDisjoint(cone.negated(), tol));
    EXPECT_FALSE(cone.isDisjointLine(cone.negated(), tol));
    // This wedge has edges (±0.9, 1), steeper than the edge (1, 1) of the first; with 1.1 they
    // overlap.
    EXPECT_TRUE(cone.isDisjointLine(wedge({0.0, 1.0}, {0.9, 0.0}), tol));
    EXPECT_FALSE(cone.isDisjoint(wedge({0.0, 1.0}, {1.1, 0.0}), tol));
    EXPECT_TRUE(cone.isDisjoint(NmCone(2, outside, 0, nullptr), tol));
}

TEST(NmCone, TheEmptyFormOverlapsEverything) {
    // Tangents that turn by a right angle give the empty form, and so do a generator along the
    // axis and a zero axis. Since such a cone bounds nothing, it must never be reported as
    // disjoint. built starts as a valid cone to show that it is replaced.
    XoGeSampleList rightAngle;
    for (const NmVector& record : {NmVector{0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}})
        rightAngle.append(record);
    const NmCone narrow = wedge({1.0, 0.0}, {0.0, 0.1});
    NmCone built = narrow;
    buildTangentCone(rightAngle, 2, 0, 2, built);

    for (const NmCone& cone : {built, wedge({1.0, 0.0}, {2.0, 0.0}), wedge({0.0, 0.0}, {0.0, 1.0})}) {
        EXPECT_TRUE(cone.isEmptyForm());
        EXPECT_EQ(cone.generatorCount(), 0);
        EXPECT_EQ(cone.aperture(), 0.0);
        EXPECT_FALSE(cone.isDisjoint(narrow, tol));
        EXPECT_FALSE(narrow.isDisjoint(cone, tol));
    }
}

TEST(NmCone, ATangentConeHoldsItsOwnTangentsInSpace) {
    const XoGeSampleList samples = helixSamples(1.5, 8);
    NmCone cone;
    ASSERT_TRUE(buildTangentCone(samples, 3, 0, 8, cone));
    ASSERT_EQ(cone.generatorCount(), 2);
    for (int k = 0; k <= 8; ++k)
        EXPECT_TRUE(cone.contains(samples.valuesAt(k) + 3, tol)) << k;
    // The temporary record lives until the end of the full expression, so the pointer into it is
    // valid during the call.
    EXPECT_FALSE(cone.contains(helixRecord(-0.3).begin() + 3, tol));
}

TEST(NmCone, ATangentThatTurnsBackIsFoldedAndMakesTheConeImproper) {
    XoGeSampleList samples;
    for (double y : {0.1, -0.1, 0.0})
        samples.append({0.0, 0.0, 1.0, y});
    samples.append({0.0, 0.0, -1.0, 0.0});
    // With last = 3 the tangent (-1, 0) joins in. It is folded to (1, 0), so axis and aperture
    // stay the same and just the return value turns false.
    for (int last : {2, 3}) {
        NmCone cone;
        EXPECT_EQ(buildTangentCone(samples, 2, 0, last, cone), last == 2);
        EXPECT_NEAR(cone.axis()[0], 1.0, 1e-15);
        EXPECT_NEAR(cone.aperture(), 2 * std::atan(0.1), 1e-12);
    }
}

} // namespace
