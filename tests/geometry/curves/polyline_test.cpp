/*
 * Checks knot arrays, the behavior splines get from their common base, polylines, and polylines
 * that carry derivatives sampled from another curve. A small quadratic spline stands for the base,
 * and corner() supplies a polyline whose parameters differ from its lengths, so mixing the two up
 * shows. Many tests narrow, edit or transform a curve and then ask again, since an answer found
 * earlier may no longer hold. Polylines sampled from a source can be linked to it, and then their
 * lifetime depends on what happens to that source.
 */
#include <tests/geometry/curves/shapes.h>
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/aug_polyline.h>

#include <gmock/gmock.h>

namespace {

using namespace shapes;
using testing::ElementsAre;

XoGeKnotArray knotsOf(const std::vector<double>& values) {
    XoGeKnotArray knots;
    knots.setValues(XoGeDoubleArray(values));
    return knots;
}

// Both segments have length 1, but the first spans two units of parameter and the second one: 11
// is the middle of the first, 12.5 that of the second.
auto corner() {
    return polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {10, 12, 13});
}

/// A quadratic B-spline with two spans: a kind that keeps what the spline base provides.
class Arch final : public XoGeImpSplineEnt3d {
public:
    explicit Arch(bool periodic = false) {
        // The inner knot 1 splits the range 0 to 2 into two spans. Three equal knots at each end
        // make the curve start and end on its outer control points.
        m_knots = knotsOf({0, 0, 0, 1, 2, 2, 2});
        m_controlPoints = XoGePoint3dArray(std::vector<Point>{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}});
        m_interval = knotRange();
        m_periodic = periodic;
    }

    Arch* copyForHandle(const void*) const override { return copy(); }
    Arch* copy() const override { return new Arch(*this); }
    void splitAtParameter(double, XoGeImpCurve3d*&, XoGeImpCurve3d*&) const override {}
    int degree() const override { return 2; }
    bool hasStraightSpans() const override { return false; }
    bool useChordLengthParams() override { return false; }
    void evaluate(int, XoGePointEvalCache& cache, bool) const override {
        const double t = cache.parameter();
        // The control points describe a single parabola, so one formula serves both spans and no
        // knot lookup is needed. At t = 1 it gives (2, 2, 0), the midpoint of the two inner
        // control points.
        cache.setPosition({2 * t, 2 * t * (2 - t), 0});
        cache.setDerivative(1, {2, 4 - 4 * t, 0});
        cache.setDerivative(2, {0, -4, 0});
        cache.setDerivative(3, {});
    }
};

TEST(KnotArray, FindsSpansMultiplicitiesAndMirrorImages) {
    const XoGeKnotArray knots = knotsOf({0, 0, 1, 2, 3, 3});
    XoGeIntervalHandle span;
    // A parameter at the last knot value gives index 4, the first of the two knots at 3. One below
    // the range gives index 1, where the first span of nonzero length starts.
    EXPECT_EQ(knots.locateSpan(2, 3, span), 4);
    EXPECT_EQ(knots.locateSpan(2, -5, span), 1);
    EXPECT_EQ(knots.locateSpan(2, 1.5, span), 2);
    EXPECT_EQ(span.interval(), XoGeRange(1, 2));
    span.release();
    EXPECT_TRUE(span.interval().hasNoBounds());

    // Knots 5e-10 apart count as one value, so the knot at index 4 has multiplicity 2 and
    // distinctValues lists 1 once.
    XoGeKnotArray repeated = knotsOf({0, 0, 0, 1, 1 + 5e-10, 3});
    EXPECT_EQ(repeated.repeatCountAt(1), 3);
    EXPECT_EQ(repeated.repeatCountAt(4), 2);
    XoGeDoubleArray distinct;
    repeated.distinctValues(distinct);
    EXPECT_THAT(distinct, ElementsAre(0, 1, 3));
    repeated.reverse();
    // Reversal mirrors the values within the same range, k becoming 0 + 3 - k: the pair near 1
    // moves to 2 and the triple 0 to 3.
    EXPECT_TRUE(repeated.isEqualTo(knotsOf({0, 2, 2, 3, 3, 3})));
    EXPECT_FALSE(repeated.isEqualTo(knots));
}

TEST(SplineEntity, IntervalsLiveWithinTheKnotRangeAndNarrowingEndsPeriodicity) {
    Arch arch(true);
    double period = 0;
    arch.resetInterval();
    EXPECT_TRUE(arch.isPeriodic(period, false));
    EXPECT_EQ(period, 2);
    arch.setInterval({0.5, 1}, true);
    EXPECT_FALSE(arch.isPeriodic(period, true));
    XoGeRange extended;
    arch.getInterval(extended, false, true);
    // The upper end may extend to the last knot, 2, while the lower end stays at the narrowed 0.5.
    EXPECT_EQ(extended, XoGeRange(0.5, 2));
    // A simple knot in a curve of degree 2 leaves 2 - 1 = 1 continuous derivative. The answer
    // comes from the knots, although the formula behind this curve is smooth throughout.
    EXPECT_EQ(arch.smoothnessAtKnot(3, tol), 1);
}

TEST(SplineEntity, TheBoxIsCutDownToTheActingControlPoints) {
    Arch arch;
    XoGeImpBoundBlock3d block;
    Point min, max;
    arch.boundingBlock(block, 3, nullptr, false).getMinMaxPoints(min, max);
    EXPECT_EQ(min, Point(0, 0, 0));
    EXPECT_EQ(max, Point(4, 2, 0));

    arch.setInterval({1.2, 2}, true);
    arch.boundingBlock(block, 3, nullptr, false);
    for (const Point& point : denseSamples(arch, 20))
        EXPECT_TRUE(block.contains(point, 1e-10));
    // From 1.2 to 2 just the last three control points act: (1, 2), (3, 2) and (4, 0). The edge
    // from the first to the last passes x = 2 at y = 4/3, so (2, 1) lies outside their triangle,
    // though an upright box around them would hold it.
    EXPECT_FALSE(block.contains({2, 1, 0}, 1e-10));
}

TEST(SplineEntity, AFailedFitIsTriedAgainWhenItCouldNowSucceed) {
    // The third vertex lies 0.01 above the plane of the others, too far for tol but not for a
    // tolerance of 0.1.
    const auto twisted = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}});
    XoGeImpPlanarEnt plane;
    XoGeImpLinearEnt3d carrier;
    EXPECT_FALSE(twisted->isPlanar(plane, tol));
    EXPECT_FALSE(twisted->isLinear(carrier, tol));
    EXPECT_TRUE(twisted->isPlanar(plane, {0.1, 0.1}));
    EXPECT_TRUE(adopt(twisted->project(&plane, up, tol))->isPlanar(plane, tol));
    // A failure remembered from above does not answer for a new control point or transform, so the
    // fits have to be made again.
    twisted->replaceControlPoint(2, {1, 1, 0});
    EXPECT_TRUE(twisted->isPlanar(plane, tol));
    // The zero factor drops the y coordinates, which leaves the vertices on the x axis.
    twisted->transformBy(scaling(1, 0, 1));
    EXPECT_TRUE(twisted->isLinear(carrier, tol));
}

TEST(SplineEntity, DegeneratesToAPositionOrToItself) {
    XoGeEntityType form{};
    const auto curve = corner();
    EXPECT_FALSE(curve->isDegenerate(form, tol));
    // An interval of a single parameter leaves one point, so the form is a position.
    curve->setInterval({11, 11}, true);
    EXPECT_TRUE(curve->isDegenerate(form, tol));
    EXPECT_EQ(form, XoGeEntityType::Position3d);
    // Now the last two vertices coincide. The curve still counts as degenerate, but the form
    // reported is the polyline itself.
    curve->replaceControlPoint(2, {1, 0, 0});
    EXPECT_TRUE(curve->isDegenerate(form, tol));
    EXPECT_EQ(form, XoGeEntityType::Polyline3d);
    EXPECT_TRUE(XoGeImpPolyline3d().isDegenerate(form, tol));
}

TEST(Polyline, EvaluatesByItsKnotsAndContinuesBeyondThem) {
    EXPECT_EQ(corner()->pointAt(11), Point(0.5, 0, 0));
    // Beyond the last knot the last segment goes on at its own speed, here half a unit past (1, 1,
    // 0).
    EXPECT_EQ(corner()->pointAt(13.5), Point(1, 1.5, 0));
    // Without given parameters the knots add up the chord lengths: 5 for the 3-4-5 segment, then
    // 1.
    EXPECT_THAT(polyline({{0, 0, 0}, {3, 4, 0}, {3, 4, 1}})->knots(), ElementsAre(0, 5, 6));

    // The first and last segments have no length and no direction of their own. The tangent there
    // has to come from the segment between them, also when evaluating beyond the start.
    const auto repeatedEnds = polyline({{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 0, 0}});
    for (double param : {-1.0, 0.0, 2.0}) {
        XoGeVector3dArray tangent;
        EXPECT_EQ(repeatedEnds->pointAt(param, 1, tangent), Point(param, 0, 0));
        EXPECT_EQ(tangent[0], Vector::xAxis);
    }
}

TEST(Polyline, LocatesPointsOnAllItsSegmentsWhateverTheInterval) {
    const auto curve = corner();
    curve->setInterval({10.5, 11}, true);
    EXPECT_EQ(curve->parameterOf({1, 0.25, 0}, tol), 12.25);
    EXPECT_EQ(curve->parameterOf({1, 1 + 1e-11, 0}, tol), 13);
    // A point off the polyline gives -1, which cannot be mistaken for a position here, as the
    // knots start at 10.
    EXPECT_EQ(curve->parameterOf({0.5, 0.5, 0}, tol), -1);
    EXPECT_TRUE(curve->isInRange(13, tol));
    EXPECT_EQ(curve->pointAtUpper(), Point(1, 1, 0));
}

TEST(Polyline, FindsThePointNearestALineOfSightAlsoAlongASegment) {
    EXPECT_EQ(corner()->closestPointAlong({0.5, 0.2, 5}, up, tol), Point(0.5, 0, 0));
    // The line of sight runs parallel to the first segment, about 1.08 away from it. It passes the
    // second at distance 1, so the answer lies there.
    EXPECT_EQ(corner()->closestPointAlong({7, 0.4, 1}, Vector::xAxis, tol), Point(1, 0.4, 0));
}

// The direction of the spike jumps at its tip, so the shortest connection need not be
// perpendicular to either of its segments. A search for perpendiculars alone would miss it.
TEST(Polyline, ASharpVertexIsClosestToASmoothCurveInBothOrders) {
    const Curve smooth = offset(ellipse({}, 3, 2), -0.5);
    const Point tip(1.3, 2.6, 0);
    const Curve spike = polyline({{0.9, 9, 0}, tip, {2, 7.7, 0}, {8, 8, 0}});
    EXPECT_NEAR(smooth->distanceTo(spike.get(), tol), smooth->distanceTo(tip, tol), 1e-10);
    EXPECT_NEAR(spike->distanceTo(smooth.get(), tol), smooth->distanceTo(tip, tol), 1e-10);
}

TEST(Polyline, ItsBlockIsAxisAlignedWhenAskedToKeepItOriented) {
    XoGeImpBoundBlock3d block;
    const auto diagonal = polyline({{0, 0, 0}, {2, 2, 0}});
    EXPECT_TRUE(diagonal->boundingBlock(block, 3, nullptr, true).contains({2, 0, 0}, 0));
    // Without the request the box may turn along the diagonal, and the corner (2, 0, 0) of the
    // upright box falls outside.
    EXPECT_FALSE(diagonal->boundingBlock(block, 3, nullptr, false).contains({2, 0, 0}, 1e-10));
}

TEST(Polyline, ProjectionTakesChordLengthsAndKeepsANarrowedStretch) {
    const auto ramp = polyline({{0, 0, 0}, {3, 0, 4}, {3, 2, 4}});
    const XoGeImpPlanarEnt ground;
    EXPECT_EQ(adopt(ramp->project(&ground, up, tol))->interval(), XoGeRange(0, 5));
    ramp->setInterval({2.5, 6}, true);
    // Chord lengths make the ramp run 0, 5, 7 and its shadow 0, 3, 5. The bounds keep their share
    // of a segment: 2.5 is half of the first and becomes 1.5, and 6 is half of the second and
    // becomes 4.
    EXPECT_EQ(adopt(ramp->project(&ground, up, tol))->interval(), XoGeRange(1.5, 4));
}

TEST(Polyline, BreaksIntoPiecesByItsOwnParametersThatOutliveIt) {
    XoGeVoidPointerArray pieces;
    XoGeIntArray isNew;
    const XoGeRange range(11, 13);
    // The polyline is a temporary that is gone after this statement, so the pieces must not depend
    // on it. Being marked as new, they belong to the caller, and the two holders below take them.
    ASSERT_TRUE(corner()->breakIntoPieces(pieces, isNew, &range));
    ASSERT_THAT(isNew, ElementsAre(1, 1));
    const Curve trimmed(static_cast<XoGeImpCurve3d*>(pieces[0]));
    const Curve whole(static_cast<XoGeImpCurve3d*>(pieces[1]));
    EXPECT_EQ(pointAtShare(*trimmed, 0), Point(0.5, 0, 0));
    EXPECT_EQ(pointAtShare(*whole, 1), Point(1, 1, 0));
    // The composite has parameters of its own, from 0 to 2, instead of the polyline's 10 to 13.
    EXPECT_EQ(adopt<XoGeImpCompositeCurve3d>(corner()->toSegmentComposite())->interval(), XoGeRange(0, 2));
}

TEST(Polyline, CrossesItselfOnceAndNeverOverlapsItself) {
    const auto loop = polyline({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 10, 20, 30});
    XoGeIntersectionResults results;
    ASSERT_TRUE(loop->offsetSelfIntersections(results, up, 0, tol));
    EXPECT_EQ(results.numOverlaps(), 0);
    const auto crossings = crossingsOf(results);
    // The first and third segments cross halfway, at (1, 1, 0), hence 5 and 25. Vertices shared by
    // neighboring segments must not count as crossings.
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_NEAR(crossings[0].param1, 5, 1e-12);
    EXPECT_NEAR(crossings[0].param2, 25, 1e-12);
    EXPECT_FALSE(corner()->offsetSelfIntersections(results, up, 0, tol));
}

TEST(AugPolyline, DerivativesAreFetchedOnDemandAndFollowReversalAndSplitting) {
    const XoGeImpEllipArc3d source;
    XoGeImpAugPolyline3d sampled(&source, 0, 2, 0.01, 0);
    EXPECT_EQ(sampled.interval(), XoGeRange(0, 2));
    sampled.reverseDirection();

    XoGePoint3dArray vertices;
    XoGeVector3dArray firsts, seconds;
    sampled.copyVerticesTo(vertices);
    sampled.copyFirstDerivativesTo(firsts);
    sampled.copySecondDerivativesTo(seconds);
    ASSERT_EQ(seconds.length(), vertices.length());
    for (int i = 0; i < vertices.length(); ++i) {
        // Once reversed, the unit circle is run clockwise, where the tangent at v is v cross up:
        // at (1, 0, 0) it is (0, -1, 0). The second derivative, -v, is the same in both
        // directions.
        EXPECT_TRUE(near(firsts[i], vertices[i].toVector().crossProduct(up)));
        EXPECT_TRUE(near(seconds[i], -vertices[i].toVector()));
    }

    XoGeImpCurve3d* halves[2] = {};
    sampled.splitAtParameter(0.7, halves[0], halves[1]);
    const Curve before(halves[0]);
    const auto after = adopt<XoGeImpAugPolyline3d>(halves[1]);
    after->copyFirstDerivativesTo(firsts);
    // The second half must carry the derivatives of its own vertices, starting at the split and
    // not at the start of the whole.
    ASSERT_EQ(firsts.length(), after->controlPointCount());
    EXPECT_TRUE(near(firsts[0], after->controlPointOf(0).toVector().crossProduct(up)));
}

TEST(AugPolyline, LinkedToItsSourceItFollowsMovesAndDiesOfOtherChanges) {
    XoGeImpEllipArc3d source;
    const auto attach = [&] {
        auto sampled = make<XoGeImpAugPolyline3d>(&source, 0, 2, 0.01, 1);
        // The link keeps the polyline once the maker's hold ends.
        XoGeImpAugPolyline3d* const linked = sampled.get();
        source.link(linked, XoGeAssoc::samplePoints);
        return linked;
    };
    const XoGeImpAugPolyline3d* sampled = attach();
    source.transformBy(skewTurn());
    EXPECT_EQ(sampled->pointAtUpper(), source.pointAt(2));
    // Unlike the rotation before it, a scaling ends the link. The link was what kept the polyline,
    // so the pointer in sampled must not be used from here on.
    source.scaleAbout(1.2, {});
    EXPECT_EQ(source.firstLink(), nullptr);
    attach();
    source.reverseDirection();
    EXPECT_EQ(source.firstLink(), nullptr);
}

} // namespace
