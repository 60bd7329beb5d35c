/*
 * Converts values between the world, global and geo-global frames and checks them against numbers
 * worked out by hand. The fixture sets a transformation and a geo-reference on a bare state; a
 * shared template then sends a point, a box, a placement and an oriented box through each of the
 * six conversions. Further tests cover the static converter, directions, float points and the
 * engine's own transformation.
 */
#include <tests/project/fixtures.h>

namespace {

struct Frames : Test {
    Frames() {
        state.getWorldCoordInfo()->setToGlobalFromWorld(VqTransform(quarterTurnAndDouble, {1, 0, 0}));
        state.getWorldCoordInfo()->setGeoReference({10, 20, 30});
    }

    /// (x, y, z) becomes (-2y, 2x, 2z).
    const VqRotationMatrix quarterTurnAndDouble = VqRotationMatrix::fromRows({0, -2, 0}, {2, 0, 0}, {0, 0, 2});
    // World to global takes off the geo-reference, turns and doubles, then shifts: (11, 22, 33) -
    // (10, 20, 30) = (1, 2, 3), then (-4, 2, 6), then (-3, 2, 6). Geo-global leaves out the
    // subtraction: (-44, 22, 66), then (-43, 22, 66).
    const VqVector3d world{11, 22, 33};
    const VqVector3d global{-3, 2, 6};
    const VqVector3d geoGlobal{-43, 22, 66};
    BareState state;
};

/// Converts a point, and a box, a placement and an oriented box that are centred on it.
template <class Conversion>
void expectCarries(const VqVector3d& from, const VqVector3d& to, double scale, Conversion convert) {
    EXPECT_THAT(convert(from), IsNear(to, 1e-12));
    const VqBox box = convert(VqBox(from, 1.0));
    EXPECT_THAT(box.getCenter(), IsNear(to, 1e-12));
    // The box has a half-edge of 1. A quarter turn maps the axes onto each other, so the size
    // changes by the scale alone.
    EXPECT_NEAR(box.getSize().x, 2 * scale, 1e-12);
    EXPECT_TRUE(convert(VqBox()).isEmpty());

    const VqTransform placement(VqRotationMatrix::rotX(1), from);
    // Converting a placement and then applying it must equal applying it first and converting the
    // resulting point.
    EXPECT_THAT(convert(placement) * VqVector3d(1, 2, 3), IsNear(convert(placement * VqVector3d(1, 2, 3)), 1e-12));
    const VqOrientedBoundingBox oriented = convert(VqOrientedBoundingBox(placement, {1, 2, 3}));
    // The scale goes into the placement; the half-extents stay as they are.
    EXPECT_EQ(oriented, VqOrientedBoundingBox(convert(placement), {1, 2, 3}));
}

TEST_F(Frames, CarryEveryKindOfValueBetweenAnyTwo) {
    expectCarries(world, global, 2, [&](const auto& value) { return state.worldToGlobal(value); });
    expectCarries(global, world, 0.5, [&](const auto& value) { return state.globalToWorld(value); });
    expectCarries(world, geoGlobal, 2, [&](const auto& value) { return state.worldToGeoGlobal(value); });
    expectCarries(geoGlobal, world, 0.5, [&](const auto& value) { return state.geoGlobalToWorld(value); });
    // These two frames differ by a shift only, here (-40, 20, 60), the geo-reference after the
    // turn and doubling. Hence a scale of 1.
    expectCarries(global, geoGlobal, 1, [&](const auto& value) { return state.globalToGeoGlobal(value); });
    expectCarries(geoGlobal, global, 1, [&](const auto& value) { return state.geoGlobalToGlobal(value); });
}

TEST_F(Frames, AreTheSameThroughTheConverter) {
    EXPECT_EQ(VqCoordConverter::worldToGlobal(&state, world), global);
    EXPECT_EQ(VqCoordConverter::globalToWorld(&state, global), world);
    EXPECT_EQ(VqCoordConverter::worldToGeoGlobal(&state, world), geoGlobal);
    EXPECT_EQ(VqCoordConverter::geoGlobalToWorld(&state, geoGlobal), world);
    EXPECT_EQ(VqCoordConverter::globalToGeoGlobal(&state, global), geoGlobal);
    EXPECT_EQ(VqCoordConverter::geoGlobalToGlobal(&state, geoGlobal), global);
}

TEST_F(Frames, TurnAndScaleDirectionsWithoutShiftingThem) {
    EXPECT_EQ(state.worldDirection2GlobalDirection({1, 0, 0}), VqVector3d(0, 2, 0));
    EXPECT_EQ(state.globalDirection2worldDirection({0, 2, 0}), VqVector3d(1, 0, 0));
    EXPECT_EQ(VqCoordConverter::worldDirection2GlobalDirection(&state, {1, 0, 0}), VqVector3d(0, 2, 0));
    EXPECT_EQ(VqCoordConverter::globalDirection2worldDirection(&state, {0, 2, 0}), VqVector3d(1, 0, 0));
}

TEST_F(Frames, ConvertFloatPointsInDoublePrecision) {
    // The subtraction leaves -0.25, which doubles and turns into y = -0.5. With a reference
    // rounded to float, y would be 0.
    state.getWorldCoordInfo()->setGeoReference({16'777'216.25, 0, 0}); // No float holds the quarter.
    EXPECT_EQ(state.worldToGlobal(VqVector3f(16'777'216.0f, 0, 0)), VqVector3f(1, -0.5f, 0));
}

TEST(EngineGlobalTransformation, KeepsTheInverseAndTheMeanScale) {
    EngineGlobalTransformation transformation;
    EXPECT_EQ(transformation.getScale(), 1);
    transformation.setImpMatrix(VqTransform(VqRotationMatrix::scaling({1, 2, 2}), {5, 0, 0}));
    // The mean is the root of the mean square: (1 + 4 + 4) / 3 = 3. An arithmetic mean would give
    // 5 / 3.
    EXPECT_DOUBLE_EQ(transformation.getScale(), std::sqrt(3.0));
    EXPECT_EQ(transformation.getInverseMatrix() * VqVector3d(6, 2, 2), VqVector3d(1, 1, 1));
}

} // namespace
