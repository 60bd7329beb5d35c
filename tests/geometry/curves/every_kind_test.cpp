// What must hold for every kind of curve, in every state that its operations can leave it in.

#include <tests/geometry/curves/shapes.h>
#include <vistrane/geometry/bound_block_impl.h>
#include <vistrane/geometry/curves/aug_polyline.h>

#include <functional>
#include <random>
#include <span>

namespace {

using namespace shapes;

// One curve type under test. make builds a new curve on every call, so changes made by one check
// cannot reach another. The name becomes part of the test name through operator<<, so it must be
// unique and consist of letters, digits or underscores.
struct Kind {
    const char* name;
    Curve (*make)();

    friend std::ostream& operator<<(std::ostream& out, const Kind& kind) { return out << kind.name; }
};

// The pieces join end to start at (0, -1, 0), (1, 0, 0) and (-1, 1, 0). The first two joins are
// smooth, and the last is a corner.
Curve mixedComposite() {
    return composite(segment({-3, -1, 0}, {0, -1, 0}), circle({0, 0, 0}, 1, -pi / 2, 0),
                     ellipse({-1, 0, 0}, 2, 1, 0, pi / 2), segment({-1, 1, 0}, {-2, 3, 0}));
}

const Kind kinds[] = {
    {"Circle",
     []() -> Curve {
         return circle({1, 2, 0}, 2);
     }},
    {"TallArc",
     []() -> Curve {
         return ellipse({0, 1, 0}, 1, 2.5, 0.4, 4.5);
     }},
    {"Polyline",
     []() -> Curve {
         // The point (2, 1, 0) and its parameter 4 both occur twice, which gives a segment of no
         // length and no parameter range.
         return polyline({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 1, 0}, {-1, 3, 0}}, {1, 2.5, 4, 4, 4.7});
     }},
    {"AugPolyline", []() -> Curve { return make<XoGeImpAugPolyline3d>(ellipse({}, 2, 1).get(), 0.5, 4.0, 0.1, 1); }},
    {"Offset", []() -> Curve { return offset(ellipse({}, 2, 1, 0.3, 5), 0.3); }},
    {"NestedOffset",
     []() -> Curve {
         Curve inner = offset(ellipse({}, 2, 1, 0.3, 5), -0.2);
         // Reversal swaps left and right, so the second distance is measured from the opposite
         // side to the first.
         inner->reverseDirection();
         return offset(inner, 0.5, up, true);
     }},
    {"TrimmedView", []() -> Curve { return offset(circle({}, 2, 1, 5), 0.0, {}); }},
    {"Composite", mixedComposite},
};

// A change applied to a new curve before it is checked. enter receives the owning pointer and not
// just the curve, because a state may put another object in its place, as the copied one does.
struct State {
    const char* name;
    void (*enter)(Curve&);
};

void narrow(Curve& curve) {
    curve->setInterval({paramAtShare(*curve, 0.13), paramAtShare(*curve, 0.78)}, true);
}

// The stretched state has to stay last: the offset test drops the final entry by position, not by
// name.
const State states[] = {
    {"plain", [](Curve&) {}},
    {"reversed", [](Curve& curve) { curve->reverseDirection(); }},
    {"narrowed", narrow},
    {"narrowed and copied",
     [](Curve& curve) {
         narrow(curve);
         curve.reset(curve->copy());
     }},
    {"mirrored", [](Curve& curve) { curve->transformBy(skewTurn() * scaling(1, -1, 1)); }},
    {"scaled",
     [](Curve& curve) {
         curve->scaleAbout(-1.5, {1, 1, 0});
     }},
    {"stretched", [](Curve& curve) { curve->transformBy(scaling(1.5, 0.7, 1) * skewTurn()); }},
};

class EveryCurveKind : public testing::TestWithParam<Kind> {
protected:
    // Runs the check on a newly made curve for each state, so states do not build on each other. A
    // failed ASSERT leaves only the check itself, and the remaining states still run with their
    // names in the trace.
    void inEveryState(const std::function<void(XoGeImpCurve3d&)>& check) {
        for (const State& state : states) {
            SCOPED_TRACE(state.name);
            Curve curve = GetParam().make();
            state.enter(curve);
            check(*curve);
        }
    }
};

/// Shares of the interval that miss every corner.
constexpr double shares[] = {0.037, 0.311, 0.593, 0.959};

TEST_P(EveryCurveKind, DerivativesMatchFiniteDifferences) {
    inEveryState([](XoGeImpCurve3d& curve) {
        // The step must keep t - h and t + h on the same smooth piece, which the choice of shares
        // provides. It is also a compromise: a larger h worsens the approximation, a smaller one
        // lets rounding spoil the division by h * h.
        constexpr double h = 1e-4;
        XoGeImpPointOnCurve3d onCurve(&curve);
        for (double share : shares) {
            const double t = paramAtShare(curve, share);
            XoGeVector3dArray derivatives;
            const Point point = curve.pointAt(t, 4, derivatives);
            const Vector ahead = curve.pointAt(t + h) - point;
            const Vector behind = point - curve.pointAt(t - h);
            EXPECT_TRUE(near(derivatives[0], (ahead + behind) / (2 * h), 1e-6));
            EXPECT_TRUE(near(derivatives[1], (ahead - behind) / (h * h), 1e-5));
            // Entry 3 is the fourth derivative. It is answered with the zero vector even on a
            // circle, where the true one is not zero, so callers cannot take it as a value.
            EXPECT_EQ(derivatives[3], Vector());

            // A point that is told its position, or is a copy, must not use what it last evaluated.
            onCurve.setParameter(t, point);
            EXPECT_TRUE(near(XoGeImpPointOnCurve3d(onCurve).deriv(2), derivatives[1]));
            EXPECT_TRUE(near(onCurve.deriv(1), derivatives[0]));
        }
    });
}

TEST_P(EveryCurveKind, TransformsMoveEveryPointAndAgreeWithTransformedBoundPoints) {
    inEveryState([](XoGeImpCurve3d& curve) {
        for (const XoGeMatrix3d& matrix : {skewTurn() * scaling(-2, 2, 2), scaling(2, 0.5, 1) * skewTurn()}) {
            const Curve moved(curve.copy());
            EXPECT_TRUE(moved->isEqualTo(&curve, tol));
            moved->transformBy(matrix);
            EXPECT_FALSE(moved->isEqualTo(&curve, tol));
            // Parameters are compared at the two ends only. Inside, the check below asks just that
            // the image lies on the moved curve, at whatever parameter, while the bound point has
            // to keep the parameters of its source.
            EXPECT_TRUE(near(pointAtShare(*moved, 0), matrix * pointAtShare(curve, 0)));
            EXPECT_TRUE(near(pointAtShare(*moved, 1), matrix * pointAtShare(curve, 1)));

            XoGeImpPointOnCurve3d onCurve(&curve);
            onCurve.transformBy(matrix);
            for (double share : shares) {
                const Point image = matrix * pointAtShare(curve, share);
                EXPECT_TRUE(near(onCurve.pointAt(paramAtShare(curve, share)), image));
                EXPECT_LT(moved->distanceTo(image, tol), 1e-9);
            }
        }
    });
}

TEST_P(EveryCurveKind, BlocksHoldDenseSamples) {
    inEveryState([](XoGeImpCurve3d& curve) {
        for (bool oriented : {false, true}) {
            XoGeImpBoundBlock3d block;
            curve.boundingBlock(block, 3, nullptr, oriented);
            for (const Point& point : denseSamples(curve, 60))
                ASSERT_TRUE(block.contains(point, 1e-10)) << point << oriented;
            // Without a point that must be outside, a block without limits would pass.
            EXPECT_FALSE(block.contains({20, 0, 0}, 1e-10));
        }
    });
}

TEST_P(EveryCurveKind, ReversalRunsThroughTheSamePointsBackwards) {
    inEveryState([](XoGeImpCurve3d& curve) {
        const Curve reversed(curve.copy());
        reversed->reverseDirection();
        for (double share : {0.0, 0.2, 0.55, 1.0})
            EXPECT_TRUE(near(pointAtShare(*reversed, 1 - share), pointAtShare(curve, share)));
        reversed->reverseDirection();
        // The parameter comes from the untouched curve, so reversing twice has to restore the
        // interval as well as the shape.
        EXPECT_TRUE(near(reversed->pointAt(paramAtShare(curve, 0.3)), pointAtShare(curve, 0.3)));
    });
}

TEST_P(EveryCurveKind, SplittingKeepsThePointsAndTheLength) {
    inEveryState([](XoGeImpCurve3d& curve) {
        XoGeImpCurve3d* first = nullptr;
        XoGeImpCurve3d* second = nullptr;
        curve.splitAtParameter(paramAtShare(curve, 0.4), first, second);
        const Curve before(first);
        const Curve after(second);
        ASSERT_TRUE(before && after);
        for (double share : {0.0, 0.35, 1.0}) {
            // Share s of the first part is share 0.4 s of the whole, and of the second part 0.4 +
            // 0.6 s. For s = 0.35 these are 0.14 and 0.61.
            EXPECT_TRUE(near(pointAtShare(*before, share), pointAtShare(curve, 0.4 * share)));
            EXPECT_TRUE(near(pointAtShare(*after, share), pointAtShare(curve, 0.4 + 0.6 * share)));
        }
        EXPECT_NEAR(wholeLength(*before) + wholeLength(*after), wholeLength(curve), 1e-9);

        // A parameter outside the interval yields no parts. Both pointers still hold the addresses
        // from the first split, so the call has to overwrite them with null.
        after->splitAtParameter(after->interval().lower() - 0.1, first, second);
        EXPECT_TRUE(!first && !second);
    });
}

TEST_P(EveryCurveKind, LengthsMatchChordSumsAndInvert) {
    inEveryState([](XoGeImpCurve3d& curve) {
        const std::vector<Point> points = denseSamples(curve, 1000);
        double chords = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i)
            chords += points[i].distanceTo(points[i - 1]);
        // Chords are never longer than the curve, and one that cuts a corner falls short by up to
        // about a step, which is why the limit is so much wider than in the splitting test.
        EXPECT_NEAR(wholeLength(curve), chords, 0.01);

        const double from = paramAtShare(curve, 0.1);
        const double to = paramAtShare(curve, 0.85);
        const double length = curve.length(from, to, 1e-10);
        EXPECT_NEAR(curve.parameterAtLength(from, length, true, 1e-10), to, 1e-7);
        EXPECT_NEAR(curve.parameterAtLength(to, length, false, 1e-10), from, 1e-7);
    });
}

TEST_P(EveryCurveKind, AreasMatchThoseOfInscribedPolygons) {
    inEveryState([](XoGeImpCurve3d& curve) {
        const std::vector<Point> points = denseSamples(curve, 1000);
        Vector polygon;
        // Adds up signed triangles that fan out from the first point. An open curve is thereby
        // closed by the chord between its ends, and parts that run clockwise count as negative.
        for (std::size_t i = 1; i < points.size(); ++i)
            polygon += (points[i - 1] - points[0]).crossProduct(points[i] - points[0]) / 2;

        XoGeImpPlanarEnt plane;
        ASSERT_TRUE(curve.isPlanar(plane, tol));
        double area = 0;
        ASSERT_TRUE(curve.area(curve.interval().lower(), curve.interval().upper(), area, tol));
        // The sign depends on the normal. A composite is measured against -up, and the others
        // against the normal that isPlanar has just returned.
        EXPECT_NEAR(area, polygon.dotProduct(asCompositeCurve(&curve) ? -up : plane.normal()), 1e-3);
    });
}

TEST_P(EveryCurveKind, ClosestPointsBeatDenseSamples) {
    std::mt19937 random(7);
    const auto any = [&] { return std::uniform_real_distribution(-3.0, 3.0)(random); };
    inEveryState([&](XoGeImpCurve3d& curve) {
        const std::vector<Point> samples = denseSamples(curve, 300);
        for (int trial = 0; trial < 6; ++trial) {
            // Braces fix the order of the three draws from left to right. The height stays between
            // -1 and 1, so the points lie near the curves but mostly off their plane.
            const Point point{any(), any(), any() / 3};
            XoGeImpPointOnCurve3d onCurve;
            curve.closestBoundPointTo(point, onCurve, tol);
            EXPECT_TRUE(curve.interval().contains(onCurve.parameter()));
            EXPECT_TRUE(near(onCurve.point3d(), curve.pointAt(onCurve.parameter())));
            EXPECT_LE(onCurve.point3d().distanceTo(point), nearestOf(samples, point) + 1e-9) << point;
        }

        const Curve other = segment({any(), any(), 1}, {any(), any(), -0.2});
        double sampled = INFINITY;
        for (const Point& sample : samples)
            sampled = std::min(sampled, other->distanceTo(sample, tol));
        // The sampled value is an upper bound on the true distance, so only rounding may exceed
        // it. The looser limit further down covers the gaps between samples.
        EXPECT_LE(curve.distanceTo(other.get(), tol), sampled + 1e-9);
        EXPECT_NEAR(other->distanceTo(&curve, tol), curve.distanceTo(other.get(), tol), 1e-9);
        EXPECT_GT(curve.distanceTo(other.get(), tol), sampled - 0.05);
    });
}

TEST_P(EveryCurveKind, ChordSamplesCoverExactlyTheirRangeWithinTheirTolerance) {
    inEveryState([](XoGeImpCurve3d& curve) {
        const double from = paramAtShare(curve, 0.1);
        const double to = paramAtShare(curve, 0.8);
        XoGePoint3dArray points;
        XoGeDoubleArray params;
        XoGeVector3dArray tangents;
        curve.getChordSamples(from, to, 0.01, points, params, &tangents, nullptr);
        ASSERT_EQ(tangents.length(), points.length());
        EXPECT_NEAR(params.first(), from, 1e-12);
        EXPECT_NEAR(params.last(), to, 1e-12);
        for (int i = 1; i < points.length(); ++i) {
            // Strict order also rules out a sample that is returned twice, for instance at a
            // corner or at the polyline's doubled parameter.
            EXPECT_LT(params[i - 1], params[i]);
            EXPECT_TRUE(near(points[i], curve.pointAt(params[i])));
            EXPECT_TRUE(near(points[i] + (points[i - 1] - points[i]) / 2,
                             curve.pointAt((params[i - 1] + params[i]) / 2), 0.01));
        }
    });
}

TEST_P(EveryCurveKind, ASecantMeetsItWhereItWasAimedInBothOrders) {
    inEveryState([](XoGeImpCurve3d& curve) {
        const Point first = pointAtShare(curve, shares[1]);
        // The line starts at the first chosen point and its direction reaches exactly to the
        // second, so the crossings must have the line parameters 0 and 1. The index 1 + 2 * i
        // below picks the same two shares.
        const Curve secant = line(first, pointAtShare(curve, shares[3]) - first);
        const auto crossings = intersect(curve, *secant);
        const auto mirrored = intersect(*secant, curve);
        ASSERT_EQ(crossings.size(), 2u);
        ASSERT_EQ(mirrored.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(crossings[i].param1, paramAtShare(curve, shares[1 + 2 * i]), 1e-8);
            EXPECT_NEAR(crossings[i].param2, i, 1e-8);
            EXPECT_TRUE(near(crossings[i].point, secant->pointAt(i)));
            EXPECT_NEAR(mirrored[i].param2, crossings[i].param1, 1e-8);
            EXPECT_EQ(mirrored[i].kind1, crossings[i].kind2);
        }
    });
}

/// How often the chords of dense samples cross in the XY plane.
std::size_t chordCrossings(const XoGeImpCurve3d& a, const XoGeImpCurve3d& b) {
    // Tells whether the ends of a chord lie on different sides of the line through the other
    // chord. With the other from (0, 0) to (2, 0), a chord from (1, -1) to (1, 1) gives -2 and 2,
    // so it does. Two chords cross only if this holds both ways, since one alone may pass beyond
    // the other's end.
    const auto straddles = [](const Point* chord, const Point* other) {
        const Vector along = other[1] - other[0];
        return (along.crossProduct(chord[0] - other[0]).z < 0) != (along.crossProduct(chord[1] - other[0]).z < 0);
    };
    constexpr int chords = 150;
    const std::vector<Point> first = denseSamples(a, chords);
    const std::vector<Point> second = denseSamples(b, chords);
    std::size_t count = 0;
    for (int i = 0; i < chords; ++i)
        for (int j = 0; j < chords; ++j)
            count += straddles(&first[i], &second[j]) && straddles(&second[j], &first[i]);
    return count;
}

TEST_P(EveryCurveKind, MeetsEveryOtherKindWhereTheirChordsCross) {
    const Curve curve = GetParam().make();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Curve other = kind.make();
        // The turn keeps a kind from lying on itself when both are the same, where overlaps would
        // take the place of countable crossings.
        other->transformBy(XoGeMatrix3d().setRotationAbout(1.1, up, {0.45, 0.3, 0}));
        const auto crossings = intersect(*curve, *other);
        const auto mirrored = intersect(*other, *curve);
        EXPECT_EQ(crossings.size(), chordCrossings(*curve, *other));
        EXPECT_EQ(mirrored.size(), crossings.size());
        for (const Crossing& crossing : crossings) {
            const XoGeImpPointOnCurve3d onCurve(curve.get(), crossing.param1);
            const XoGeImpPointOnCurve3d onOther(other.get(), crossing.param2);
            EXPECT_TRUE(near(onCurve.point3d(), crossing.point));
            EXPECT_TRUE(near(onOther.point3d(), crossing.point));
            // If this curve heads along x and the other along y, the product points up. This curve
            // then comes from negative x, which is the left of the other, and goes to its right.
            const bool fromLeft = onCurve.deriv(1).crossProduct(onOther.deriv(1)).z > 0;
            EXPECT_EQ(crossing.kind1, fromLeft ? XoGeCrossing::LeftToRight : XoGeCrossing::RightToLeft);
            // The mirrored list need not have the same order, so the twin is searched for by its
            // parameter.
            EXPECT_TRUE(std::ranges::any_of(mirrored, [&](const Crossing& twin) {
                return std::abs(twin.param2 - crossing.param1) < 1e-8 && twin.kind2 == crossing.kind1;
            }));
        }
    }
}

TEST_P(EveryCurveKind, ItsPlaneHoldsIt) {
    inEveryState([](XoGeImpCurve3d& curve) {
        // Starts as a plane that holds none of the curves, so isPlanar has to replace it for the
        // distances below to vanish.
        XoGeImpPlanarEnt plane({9, 9, 9}, Vector::xAxis);
        XoGeImpLinearEnt3d carrier;
        ASSERT_TRUE(curve.isPlanar(plane, tol));
        EXPECT_FALSE(curve.isLinear(carrier, tol));
        for (const Point& point : denseSamples(curve, 7))
            EXPECT_NEAR(plane.signedDistanceTo(point), 0.0, 1e-10);
    });
}

TEST_P(EveryCurveKind, OffsetsLieAtTheirDistanceOnTheirSide) {
    for (const State& state : std::span(states).first(std::size(states) - 1)) { // stretching is no longer an offset
        SCOPED_TRACE(state.name);
        Curve curve = GetParam().make();
        state.enter(curve);
        XoGeImpPlanarEnt plane;
        ASSERT_TRUE(curve->isPlanar(plane, tol));
        for (double distance : {0.05, -0.05}) {
            const Curve moved = adopt(curve->offsetCurve(distance, plane.normal(), nullptr, nullptr, 0, tol));
            ASSERT_TRUE(moved);
            for (double share : {0.0, shares[1], shares[2], 1.0}) {
                XoGeImpPointOnCurve3d onCurve(curve.get(), paramAtShare(*curve, share));
                // The normal crossed with the tangent points left: for a tangent along x and an
                // upward normal it is y, so a positive distance lies on the left.
                const Point expected =
                    onCurve.point3d() + plane.normal().crossProduct(onCurve.deriv(1)).normal() * distance;
                // The start must map to the start, so it is compared as a point. Elsewhere the
                // offset curve may use other parameters, and only its distance from the expected
                // point counts.
                EXPECT_LT(share == 0.0 ? pointAtShare(*moved, 0).distanceTo(expected)
                                       : moved->distanceTo(expected, tol),
                          1e-9);
            }
        }
    }
}

TEST_P(EveryCurveKind, WhatIsMadeFromItsFlatFormIsFlat) {
    const Curve curve = GetParam().make();
    const XoGeEntityType flatForm = flatFormOf(curve->type(true));
    curve->setType2d(flatForm);

    XoGeImpCurve3d* halves[2] = {};
    curve->splitAtParameter(paramAtShare(*curve, 0.4), halves[0], halves[1]);
    for (const Curve& part : {Curve(halves[0]), Curve(halves[1]), Curve(curve->copy())}) {
        EXPECT_EQ(part->type(true), flatForm);
        EXPECT_TRUE(part->belongsToKind(curve->type(false), false));
        EXPECT_TRUE(part->belongsToKind(XoGeEntityType::Curve2d, true));
    }
    EXPECT_TRUE(adopt(curve->offsetCurve(0.05, up, nullptr, nullptr, 0, tol))->is2d());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryCurveKind, testing::ValuesIn(kinds), testing::PrintToStringParamName());

/// Derives curves from each other and destroys them in random order; the sanitizers judge.
TEST(CurveLifetimes, DerivedCurvesOutliveWhatTheyWereMadeFrom) {
    std::mt19937 random(11);
    const XoGeImpPlanarEnt ground;
    std::vector<Curve> curves;
    for (int step = 0; step < 250; ++step) {
        if (curves.size() < 3)
            curves.push_back(kinds[random() % std::size(kinds)].make());
        // This refers into the vector, so it must not be used after the emplace_back below, which
        // may move the elements.
        const Curve& curve = curves[random() % curves.size()];
        XoGeImpCurve3d* made[2] = {};
        switch (random() % 5) {
        case 0:
            curve->splitAtParameter(paramAtShare(*curve, 0.45), made[0], made[1]);
            break;
        case 1:
            made[0] = adopt(curve->offsetCurve(0.1, up, nullptr, nullptr, 0, tol)).release();
            break;
        case 2:
            made[0] = adopt(curve->project(&ground, {0.1, 0.2, 1}, tol)).release();
            break;
        case 3:
            made[0] = composite(curve).release();
            break;
        default:
            made[0] = curve->copy();
        }
        // The raw pointers are owned by nobody until they enter the vector. Operations that yield
        // one curve, or none, leave the other entries null.
        for (XoGeImpCurve3d* result : made)
            if (result)
                curves.emplace_back(result);

        // Bound to the newest curve, which the loop below may erase while this point still exists.
        // Its destructor then has to cope with a curve that is already gone.
        const XoGeImpPointOnCurve3d watcher(curves.back().get(), paramAtShare(*curves.back(), 0.5));
        EXPECT_TRUE(std::isfinite(watcher.deriv(2).length()));
        // The limit is drawn again for each comparison and lies between 2 and 5. At least two
        // curves remain, so derived curves go on living after their sources have been erased.
        while (curves.size() > 2 + random() % 4)
            curves.erase(curves.begin() + random() % curves.size());
        for (const Curve& survivor : curves)
            EXPECT_TRUE(std::isfinite(pointAtShare(*survivor, 0.9).x));
    }
}

} // namespace
