/*
 * Checks what a curve can do when it offers little more than evaluation: lengths, closest points,
 * bounding blocks, winding, orientation and offsets. Many tests use dense samples as an upper
 * bound that the result must not exceed; others compare with values worked out by hand. The curves
 * come mostly from the formula helpers in the fixtures, with lines, arcs and a composite mixed in.
 * Random motions keep the results from depending on a convenient position.
 */
#include <tests/geometry/kernel_fixtures.h>
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/composite_curve.h>
#include <vistrane/geometry/curves/ellip_arc.h>
#include <vistrane/geometry/line_impl.h>
#include <vistrane/geometry/plane_impl.h>

#include <algorithm>

namespace kernel_test {
namespace {

// The perimeter of an ellipse with radii 2 and 1, kept as a number because it has no elementary
// closed form.
constexpr double ellipsePerimeter = 9.688448220547675;

/// Checks both argument orders against dense samples.
void expectClosestPoints(const XoGeImpCurve3d& a, const XoGeImpCurve3d& b) {
    // Samples lie on the curves, so their least distance can only be too large. The result may
    // fall below it but must not exceed it by more than rounding.
    const double bruteForce = leastDistance(denseSamples(a, 150), denseSamples(b, 150));
    for (const auto& [first, second] : {std::pair(&a, &b), std::pair(&b, &a)}) {
        XoGeImpPointOnCurve3d onFirst, onSecond;
        first->closestBoundPointTo(second, onFirst, onSecond, tol);
        EXPECT_TRUE(first->interval().contains(onFirst.parameter()) &&
                    second->interval().contains(onSecond.parameter()));
        // The points are evaluated afresh from the parameters, so a parameter that does not belong
        // to the point found would fail here.
        EXPECT_LE(first->pointAt(onFirst.parameter()).distanceTo(second->pointAt(onSecond.parameter())),
                  bruteForce + 1e-9);
    }
}

TEST(GenericCurve, LengthIsSignedAndParameterAtLengthUndoesIt) {
    const FormulaCurve oval = ellipse(2, 1);
    EXPECT_NEAR(oval.length(0, 2 * pi, 1e-10), ellipsePerimeter, 1e-8);
    EXPECT_NEAR(oval.length(pi, 0, 1e-10), -ellipsePerimeter / 2, 1e-8);
    // Whole turns drop out of the parameter because the curve is periodic: 3.25 perimeters from 0
    // end a quarter of the way round, at pi / 2 by symmetry. Going back a quarter from pi ends
    // there too.
    EXPECT_NEAR(oval.parameterAtLength(0, 3.25 * ellipsePerimeter, true, 1e-10), pi / 2, 1e-7);
    EXPECT_NEAR(oval.parameterAtLength(pi, ellipsePerimeter / 4, false, 1e-10), pi / 2, 1e-7);

    // The point sits at t^3 on the x axis, so its speed is zero at the start, where dividing by
    // the speed would fail. Length 8 is reached at t = 2. From t = 1 only 27 - 1 = 26 is left, so
    // a request for 100 stops at the upper bound, 3.
    const FormulaCurve fromRest = cubic({}, {}, {}, Vector::xAxis, 0, 3);
    EXPECT_NEAR(fromRest.parameterAtLength(0, 8, true, 1e-10), 2, 1e-9);
    EXPECT_NEAR(fromRest.parameterAtLength(0, 8, true, 1e-30), 2, 1e-9) << "finer than the parameter resolves";
    EXPECT_EQ(fromRest.parameterAtLength(1, 100, true, 1e-10), 3);
    // This curve is a single point. A length of 1 cannot be reached on it, but the answer must
    // still be finite.
    EXPECT_TRUE(std::isfinite(ellipse(0, 0).parameterAtLength(0, 1, true, 1e-10)));
}

TEST(GenericCurve, AreaUnderTheChordChangesSignWithTheOrder) {
    FormulaCurve oval = ellipse(2, 1);
    oval.transformBy(Random().motion());
    double forwards = 0, backwards = 0;
    ASSERT_TRUE(oval.area(1, 2.5, forwards, tol) && oval.area(2.5, 1, backwards, tol));
    // A chord cuts a b / 2 (d - sin d) off an ellipse when the parameters differ by d. With radii
    // 2 and 1 and d = 1.5 that is 1.5 - sin 1.5. The sign is left open because the random motion
    // may turn the plane over.
    EXPECT_NEAR(std::abs(forwards), 1.5 - std::sin(1.5), 1e-9);
    EXPECT_NEAR(backwards, -forwards, 1e-9);
    // The first range starts below the interval although the curve is periodic, and the second
    // curve lies in no plane. Both are refused.
    EXPECT_FALSE(oval.area(-1, 1, forwards, tol));
    EXPECT_FALSE(cubic({}, Vector::xAxis, Vector::yAxis, Vector::zAxis, 0, 1).area(0, 1, forwards, tol));
}

TEST(GenericCurve, OneSidedDerivativesLookPastAJoint) {
    // The formula ignores the order: derivatives are the x axis below 1, the y axis above 1 and
    // zero at 1 itself. Evaluating exactly at the joint would therefore show up as a zero vector.
    const FormulaCurve corner([](double t, int) { return t < 1   ? Vector::xAxis
                                                         : t > 1 ? Vector::yAxis
                                                                 : Vector(); }, 0,
                              2);
    XoGeVector3dArray below, above;
    corner.pointAtFromBelow(1, 1, below);
    corner.pointAtFromAbove(1, 4, above);
    EXPECT_THAT(below, testing::ElementsAre(Vector::xAxis));
    // Four derivatives are asked for, and the formula would give the y axis for the fourth as
    // well. The zero shows that it is filled in, not evaluated.
    EXPECT_THAT(above, testing::ElementsAre(Vector::yAxis, Vector::yAxis, Vector::yAxis, Vector()));
}

TEST(GenericCurve, FindsThePlaneThatTwoCurvesShare) {
    const XoGeMatrix3d motion = Random().motion();
    const auto sharesPlane = [&](auto a, auto b) {
        a.transformBy(motion);
        b.transformBy(motion);
        XoGeImpPlanarEnt plane;
        const bool shared = XoGeImpCurve3d::getCommonPlane(&a, &b, plane, tol);
        // The normal must have unit length even when no shared plane is found.
        EXPECT_NEAR(plane.normal().length(), 1, 1e-12);
        EXPECT_TRUE(!shared || (plane.isOn(a.pointAt(0.7), tol) && plane.isOn(b.pointAt(0.7), tol)));
        return shared;
    };
    const auto line = [](Point point, Vector direction) { return XoGeImpLinearEnt3d(point, direction, false, false); };
    EXPECT_TRUE(sharesPlane(ellipse(2, 1), ellipse(1, 1, {5, 5, 0})));
    EXPECT_FALSE(sharesPlane(ellipse(2, 1), ellipse(1, 1, {0, 0, 1e-6})));
    EXPECT_TRUE(sharesPlane(line({0, 9, 0}, {1, 1, 0}), ellipse(2, 1)));
    EXPECT_FALSE(sharesPlane(ellipse(2, 1), line({}, {1, 1, 1})));
    // Parallel lines share a plane, and so do two pieces of the same line, where many planes would
    // do. A gap of 1e-14 is hardly usable as a direction, yet the plane must still hold both
    // lines. The last pair is skew.
    EXPECT_TRUE(sharesPlane(line({}, {1, 0, 0}), line({0, 1, 1}, {-2, 0, 0})));
    EXPECT_TRUE(sharesPlane(line({}, {1, 0, 0}), line({4, 0, 0}, {1, 0, 0})));
    EXPECT_TRUE(sharesPlane(line({}, {1, 0, 0}), line({1e-4, 1e-14, 0}, {1, 0, 0})));
    EXPECT_FALSE(sharesPlane(line({}, {1, 0, 0}), line({0, 0, 1}, {0, 1, 0})));
}

TEST(GenericCurve, ClosestPointToAPointBeatsBruteForce) {
    Random random;
    for (int round = 0; round < 30; ++round) {
        const FormulaCurve curve = randomCubic(random);
        const Point target = random.point();
        std::vector<Point> samples = denseSamples(curve);
        EXPECT_LE(curve.distanceTo(target, tol), leastDistance(samples, {target}) + 1e-12);
        double param = 0;
        EXPECT_TRUE(curve.isOn(curve.pointAt(0.3), param, tol));
        EXPECT_NEAR(param, 0.3, 1e-9);

        const Vector direction = random.vector();
        // Closeness along a direction is ordinary distance after projection onto a plane across
        // that direction. The plane passes through the target, so the target is its own
        // projection.
        const XoGeImpPlanarEnt screen(target, direction);
        for (Point& sample : samples)
            sample = screen.footOf(sample);
        EXPECT_LE(screen.footOf(curve.closestPointAlong(target, direction, tol)).distanceTo(target),
                  leastDistance(samples, {target}) + 1e-9);
    }
    // With both bounds at 2 the curve is the single point (2, 0, 0), which is the answer whatever
    // the direction.
    EXPECT_EQ(cubic({}, Vector::xAxis, {}, {}, 2, 2).closestPointAlong(Point(), Vector::zAxis, tol), Point(2, 0, 0));
}

TEST(GenericCurve, ClosestPointsOfCubicsBeatBruteForce) {
    Random random;
    for (int round = 0; round < 12; ++round)
        expectClosestPoints(randomCubic(random), randomCubic(random));
}

TEST(GenericCurve, ClosestPointsOfEllipsesAndSegmentsBeatBruteForce) {
    Random random;
    for (int round = 0; round < 8; ++round) {
        FormulaCurve oval = ellipse(2, 1);
        // Odd rounds keep the two ellipses near each other, so that they can cross; even rounds
        // may move them far apart.
        oval.transformBy(random.motion(round % 2 ? 2 : 20));
        expectClosestPoints(oval, ellipse(1, 0.5));
        expectClosestPoints(oval, XoGeImpLinearEnt3d(random.point(), random.point(), true, true));
    }
    // The line runs at y = 4 above an ellipse that reaches y = 1, so the distance is 3 at any
    // speed. At speed 1e-7 the closest point has the parameter -9e7, so a search must not assume
    // parameters of ordinary size.
    for (const double speed : {1e-7, 1.0, 1e9}) {
        const XoGeImpLinearEnt3d line(Point(9, 4, 0), Vector(speed, 0, 0), false, false);
        EXPECT_NEAR(ellipse(2, 1).distanceTo(&line, tol), 3, 1e-9);
    }
}

TEST(GenericCurve, ClosestPointsOfLinesAsSeenAlongADirection) {
    XoGeImpLinearEnt3d a(Point(0, 0, 0), Point(1, 0, 1), true, true);
    // The line is at (t, 0, t), and the new interval stretches it beyond its two defining points,
    // from (2, 0, 2) to (6, 0, 6). Seen along z, it crosses b at x = 3, halfway along b, where the
    // heights are 3 and 8.
    a.setInterval({2, 6}, true);
    const XoGeImpLinearEnt3d b(Point(3, -1, 9), Point(3, 1, 7), true, true);
    const XoGeImpLinearEnt3d endOn(Point(4, 1, 0), Point(4, 1, 1), true, true);
    Point onOther;
    EXPECT_EQ(a.closestPointAlong(&b, Vector::zAxis, onOther, tol), Point(3, 0, 3));
    EXPECT_EQ(onOther, Point(3, 0, 8));
    EXPECT_EQ(a.closestPointAlong(&endOn, Vector::zAxis, onOther, tol), Point(4, 0, 4));
    // Seen along z, endOn shrinks to one spot, so its points all look equally close. The expected
    // one is the end nearest in space to (4, 0, 4), which is the upper end at z = 1.
    EXPECT_EQ(endOn.closestPointAlong(&a, Vector::zAxis, onOther, tol), Point(4, 1, 1));
    EXPECT_EQ(onOther, Point(4, 0, 4));
}

TEST(GenericCurve, ClosestPointsOfArcsAsSeenAlongADirection) {
    Random random;
    for (int round = 0; round < 6; ++round) {
        XoGeImpEllipArc3d a({}, Vector::xAxis, Vector::yAxis, 2, 1, 1, 5), b = a;
        a.transformBy(random.motion(3));
        b.transformBy(random.motion(3));
        const XoGeImpPlanarEnt screen(Point(), random.vector());
        const auto shadowOf = [&](std::vector<Point> points) {
            for (Point& point : points)
                point = screen.footOf(point);
            return points;
        };
        Point onB;
        const Point onA = a.closestPointAlong(&b, screen.normal(), onB, tol);
        // The points returned must lie on the arcs themselves, not on the screen; only the
        // comparison with the samples is made between projections.
        EXPECT_LT(a.distanceTo(onA, tol) + b.distanceTo(onB, tol), 1e-8);
        EXPECT_LE(screen.footOf(onA).distanceTo(screen.footOf(onB)),
                  leastDistance(shadowOf(denseSamples(a, 100)), shadowOf(denseSamples(b, 100))) + 1e-8);
    }
}

TEST(GenericCurve, UnprojectsAPointOntoItself) {
    const FormulaCurve twisted = cubic({}, Vector::xAxis, Vector::yAxis, Vector::zAxis, -1, 2);
    // The curve is at (t, t^2, t^3). A line along z through (1.5, 2.25) meets it at t = 1.5, while
    // one through (1.5, 2) passes beside it.
    const XoGeImpPosition3d shadow(1.5, 2.25, 0), beside(1.5, 2, 0);
    XoGeImpPointOnCurve3d found;
    EXPECT_TRUE(twisted.unprojectPoint(&shadow, nullptr, Vector::zAxis, found, tol));
    EXPECT_NEAR(found.parameter(), 1.5, 1e-9);
    EXPECT_FALSE(twisted.unprojectPoint(&beside, nullptr, Vector::zAxis, found, tol));
}

TEST(GenericCurve, FootOfNormalIsTheOneNearestToTheStart) {
    const FormulaCurve circle = ellipse(1, 1);
    // The normals through (3, 3) meet the circle at pi / 4 and 5 pi / 4. From 6.2 the first is
    // nearer, but only across the seam: pi / 4 + 2 pi is about 7.07, which is 0.87 away, against
    // 2.27 for the other.
    for (const auto& [start, foot] :
         {std::pair(1.0, 0.25 * pi), std::pair(3.0, 1.25 * pi), std::pair(6.2, 0.25 * pi)}) {
        XoGeImpPointOnCurve3d point(&circle, start);
        EXPECT_TRUE(circle.footOfNormal({3, 3, 5}, point, tol));
        EXPECT_NEAR(point.parameter(), foot, 1e-9);
    }

    const FormulaCurve twisted = cubic({}, Vector::xAxis, Vector::yAxis, Vector::zAxis, -1, 1);
    XoGeImpPointOnCurve3d point(&twisted);
    const Point target(0.5, 0.1, -0.3);
    ASSERT_TRUE(twisted.footOfNormal(target, point, tol));
    EXPECT_NEAR((point.point3d() - target).dotProduct(point.deriv(1)), 0, 1e-10);

    // The feet for (-1, 2) lie at about 117 and -63 degrees, both outside the quarter from 0 to 90
    // degrees.
    const FormulaCurve quarter = ellipse(1, 1, {}, 0.25);
    EXPECT_FALSE(quarter.footOfNormal({-1, 2, 0}, point, tol));
}

TEST(GenericCurve, SamplesStayWithinTheChordError) {
    // It crosses its chord right in the middle.
    const FormulaCurve wiggle = cubic({}, {1, -1, 0}, {}, Vector::yAxis, -1, 1);
    XoGeImpPointOnCurve3d scratch;
    XoGePoint3dArray points;
    XoGeDoubleArray params;
    XoGeVector3dArray first, second;
    // The curve is at (t, t^3 - t), which is on the x axis at -1, 0 and 1 but about 0.38 away from
    // it in between. A test of the middle alone would see no error and accept a single chord.
    wiggle.samplePoints(-1, 1, 1e-3, scratch, points, params, &first, &second);
    EXPECT_EQ(std::pair(params.first(), params.last()), std::pair(-1.0, 1.0));
    EXPECT_LT(points.length(), 200);
    for (int index = 1; index < points.length(); ++index) {
        const XoGeImpLinearEnt3d chord(points[index - 1], points[index], true, true);
        EXPECT_LT(chord.distanceTo(wiggle.pointAt((params[index - 1] + params[index]) / 2), tol), 1e-3);
        EXPECT_EQ(second[index], Vector(0, 6 * params[index], 0));
    }
    // A straight line has no chord error, so its two ends are enough.
    XoGeImpLinearEnt3d().samplePoints(0, 5, 1e-3, scratch, points, params, nullptr, nullptr);
    EXPECT_THAT(params, testing::ElementsAre(0, 5));
}

void expectBlocksHold(const XoGeImpCurve3d& curve) {
    for (const bool oriented : {true, false}) {
        XoGeImpBoundBlock3d block;
        curve.boundingBlock(block, 3, nullptr, oriented);
        EXPECT_TRUE(std::ranges::all_of(denseSamples(curve, 100), [&](const Point& p) { return block.isOn(p, tol); }));
        // A huge block would hold the samples as well, so one side is limited to show that the
        // block is of a sensible size.
        EXPECT_LT(block.sides()[0].length(), 50);
    }
}

TEST(GenericCurve, BlocksHoldDenseSamplesAlsoWithAWarmCache) {
    Random random;
    for (int round = 0; round < 6; ++round) {
        FormulaCurve curve = round ? randomCubic(random) : ellipse(2, 1);
        XoGeImpBoundBlock3d block;
        curve.boundingBlock(block, 2, nullptr, true);
        expectBlocksHold(curve);

        curve.turnAbout(pi / 4, {1, 0, 1}, {});
        // The blocks requested so far are cached. The turn has to carry them along, so the same
        // request must not evaluate the curve again, and the turned blocks must still hold it.
        curve.evaluations = 0;
        curve.boundingBlock(block, 3, nullptr, true);
        EXPECT_EQ(curve.evaluations, 0);
        expectBlocksHold(curve);

        // Reversing reports a modification, after which nothing cached may stay attached to the
        // curve.
        curve.reverseDirection();
        EXPECT_EQ(curve.firstLink(), nullptr);
    }
}

TEST(GenericCurve, ABlockHoldsAPeakRightBesideAnEnd) {
    // The first samples lie an eighth apart; the curve backs out of its start for half of that.
    expectBlocksHold(cubic({}, {-0.23, 0, 0}, {2, 0, 0}, {-1.2, 0, 0}, 0, 1));
    // Here x falls to about -0.01 near t = 0.059 and is positive again at t = 0.125, so samples at
    // 0 and 0.125 both miss the dip.
    expectBlocksHold(cubic({}, {-0.36, 0, 0}, {3.3, 0, 0}, {-2.8, 0, 0}, 0, 1));
}

TEST(GenericCurve, ACachedBlockDoesNotSurviveAPerspective) {
    FormulaCurve curve = ellipse(2, 1);
    XoGeImpBoundBlock3d block;
    curve.boundingBlock(block, 3, nullptr, true);
    XoGeMatrix3d perspective;
    // This entry makes the divisor depend on x, so the image of a block is in general no longer a
    // block and the cached one cannot be carried along.
    perspective(3, 0) = 0.1;
    curve.transformBy(perspective);
    EXPECT_FALSE(findCachedBoundBlock(&curve, curve.interval(), 3, block));
}

TEST(GenericCurve, ACurveThatIsNotANumberEndsEverySearch) {
    // Comparisons with NaN are false, so a search that waits for its error to become small might
    // not end. The expected results are fallbacks: a block reaching out to 1e7, and OnCurve.
    const FormulaCurve broken([](double t, int) { return Vector(t > 0.5 ? NAN : t, 1, 0); }, 0, 1);
    XoGeImpBoundBlock3d block;
    bool positive = false;
    EXPECT_EQ(broken.boundingBlock(block, 3, nullptr, true).corners().back(), Point(1e7, 1e7, 1e7));
    EXPECT_EQ(broken.classifyPoint({0, 0}, positive, tol), XoGeImpCurve3d::OnCurve);
}

TEST(GenericCurve, ClassifiesPointsByOddWinding) {
    Random random;
    for (const bool clockwise : {false, true}) {
        FormulaCurve oval = ellipse(2, 1);
        if (clockwise)
            oval.reverseDirection();
        for (int round = 0; round < 30; ++round) {
            // The first rays run through the seam.
            const XoGePoint2d point(random.real(-2.5, 2.5), round < 6 ? 0.0 : random.real(-1.2, 1.2));
            const bool inside = std::hypot(point.x / 2, point.y) < 1;
            // For a point inside, the flag starts with the wrong value, so it has to be written:
            // true if the curve runs counter-clockwise, false if clockwise. Outside, the
            // expectation is the opposite.
            bool positive = clockwise;
            EXPECT_EQ(oval.classifyPoint(point, positive, tol), inside ? oval.Inside : oval.Outside);
            EXPECT_EQ(positive, inside != clockwise);
        }
        bool positive = false;
        EXPECT_EQ(oval.classifyPoint({2 * std::cos(1.0), std::sin(1.0)}, positive, tol), oval.OnCurve);
    }
    bool positive = false;
    // Two turns wind around the point twice, and an even count means outside.
    EXPECT_EQ(ellipse(1, 1, {}, 2).classifyPoint({0.1, 0.2}, positive, tol), XoGeImpCurve3d::Outside);
}

TEST(GenericCurve, OrientationDoesNotDependOnWhereTheCurveStarts) {
    for (int eighth = 0; eighth < 8; ++eighth) {
        FormulaCurve oval = ellipse(2, 1);
        // At multiples of a quarter turn the curve starts at an extreme point of its outline, and
        // in between it does not.
        oval.turnAbout(eighth * pi / 4, Vector::zAxis, {});
        EXPECT_TRUE(oval.hasPositiveOrientation());
        oval.reverseDirection();
        EXPECT_FALSE(oval.hasPositiveOrientation());
    }
}

/// At the angle t + phase its radius is 1 + 0.4 cos(rays t).
FormulaCurve star(int rays, double phase) {
    const auto formula = [=](double t, int order) {
        const auto turning = [&](double frequency) {
            return Vector(wave(frequency, phase + pi / 2, t, order), wave(frequency, phase, t, order), 0);
        };
        // The product of cos(t + phase) and 0.4 cos(rays t) equals 0.2 times the sum of two
        // cosines with the frequencies 1 + rays and 1 - rays, and likewise for the sine. Only
        // plain waves remain, so the derivatives are exact.
        return turning(1) + (turning(1 + rays) + turning(1 - rays)) * 0.2;
    };
    return {formula, 0.0, 2 * pi, 2 * pi};
}

TEST(GenericCurve, OrientationHoldsForJaggedAndForFlatOutlines) {
    const auto expectCounterClockwise = [](XoGeImpCurve3d&& outline) {
        EXPECT_TRUE(outline.hasPositiveOrientation());
        outline.reverseDirection();
        EXPECT_FALSE(outline.hasPositiveOrientation());
    };
    for (const double phase : {0.0, 1.0, 2.0, 4.0})
        expectCounterClockwise(star(30, phase));

    // A rectangle of 100 by 1 whose seam lies within its bottom side, so that the first and last
    // sides continue each other.
    const Point corners[] = {{0, 0, 0}, {60, 0, 0}, {60, 1, 0}, {-40, 1, 0}, {-40, 0, 0}, {0, 0, 0}};
    std::vector<XoGeImpLinearEnt3d> sides;
    for (int index = 0; index < 5; ++index)
        sides.emplace_back(corners[index], corners[index + 1], true, true);
    XoGeVoidPointerArray pieces;
    // Pointers are taken only once the vector is full, because its growth would move the sides.
    for (XoGeImpCurve3d& side : sides)
        pieces.append(&side);
    expectCounterClockwise(XoGeImpCompositeCurve3d(pieces, false));
}

/// A closed loop with a right-angled corner at its seam, the origin. It runs counter-clockwise.
FormulaCurve teardrop() {
    // The point is at (1 - t^2, t - t^3). It leaves the origin along (2, -2) and returns along
    // (-2, -2), which are at right angles.
    return cubic({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, -1, 1);
}

TEST(GenericCurve, AnArcClosesTheOffsetAtACornerInTheSeam) {
    const FormulaCurve loop = teardrop();
    // The loop runs counter-clockwise, so -0.1 goes outwards, where the arc fills the gap at the
    // corner and the whole offset stays 0.1 away. Inwards the arc does not fill a gap, and its
    // stretch is reported instead: a quarter circle of radius 0.1, about 0.157 long.
    for (const double distance : {-0.1, 0.1}) {
        XoGeDoubleArray starts, ends;
        const XoGeOwned<XoGeImpEntity3d> made(loop.offsetCurve(distance, Vector::zAxis, &starts, &ends, 0, tol));
        const auto& offset = static_cast<const XoGeImpCurve3d&>(*made);
        EXPECT_EQ(offset.type(true), XoGeEntityType::CompositeCurve3d);
        EXPECT_TRUE(offset.isClosed(tol));
        if (distance < 0) {
            EXPECT_TRUE(starts.isEmpty());
            for (const Point& point : denseSamples(offset, 40))
                EXPECT_NEAR(loop.distanceTo(point, tol), 0.1, 1e-9);
        } else {
            ASSERT_EQ(starts.length(), 1);
            EXPECT_NEAR(ends[0] - starts[0], 0.1 * pi / 2, 1e-9);
        }
    }
    // A smooth seam needs no arc, so the result stays a plain offset curve and not a composite.
    const FormulaCurve oval = ellipse(2, 1);
    EXPECT_EQ(XoGeOwned<XoGeImpEntity3d>(oval.offsetCurve(0.1, Vector::zAxis, nullptr, nullptr, 0, tol))->type(true),
              XoGeEntityType::OffsetCurve3d);
}

} // namespace
} // namespace kernel_test
