/*
 * Checks the visibility tests of the frustum and the level of detail that a camera view picks for
 * a box. Expected values come from a second, direct calculation: random points go through clip
 * space, and box corners are projected to pixels one by one. Fixed cases then cover borders, empty
 * and huge boxes, and projections without a far plane. All projections here have the near plane at
 * 1, which the numbers in the tests rely on.
 */
#include <support/matchers.h>
#include <support/random.h>
#include <vistrane/scene/camera_view.h>
#include <vistrane/scene/frustum.h>

#include <limits>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

VqProjection perspective(double halfAngle = 45, double aspect = 1) {
    VqProjection projection;
    projection.setPerspective(halfAngle, aspect, 1, 100);
    return projection;
}

VqProjection orthographic(double half = 50) {
    VqProjection projection;
    projection.setOrthographic(-half, half, -half, half, 1, 100);
    return projection;
}

// Puts the limits for an infinite far distance into the depth row. With the near plane at 1, a
// point at distance d gets the depth (d - 2) / d: -1 at the near plane, and below 1 however far
// away it is.
VqProjection withoutFarPlane(VqProjection projection) {
    projection(2, 2) = -1;
    projection(2, 3) = -2;
    return projection;
}

// Wraps a plain transform in the interface through which the camera view places a box in the
// world.
struct Placement : VqGenericTransformation {
    explicit Placement(const VqTransform& transform = {}) : transform(transform) {}
    void transformPoint(const VqVector3d& in, VqVector3d& out) const override { out = transform * in; }
    VqTransform transform;
};

TEST(Frustum, AgreesWithATestInClipSpace) {
    support::Random random;
    int inside = 0;
    for (int round = 0; round < 20; ++round) {
        const VqProjection projection = round % 2 ? perspective(random.real(20, 60), 1.5) : orthographic();
        const VqTransform modelView = random.pose(20);
        alFrustum frustum;
        frustum.setFrustum(projection, modelView);
        for (int i = 0; i < 200; ++i) {
            const VqVector3d point = random.vector(-90, 90);
            const VqVector4d clip = projection.toClip(modelView * point);
            // Strictly less, because a point on a border plane counts as outside.
            const bool expected = std::max({std::abs(clip.x), std::abs(clip.y), std::abs(clip.z)}) < clip.w;
            inside += expected;
            ASSERT_EQ(frustum.pointInFrustum(point), expected);
            if (expected) {
                // The box reaches 0.02 past the point on each side, enough to clear the small
                // margin that the lazy test demands at the planes.
                ASSERT_TRUE(frustum.BoxInfrustumLazy(VqBox(point, 0.02)));
            }
        }
    }
    // Guards against a run in which nearly all points miss and the comparison proves little.
    EXPECT_GT(inside, 200);
}

TEST(Frustum, DrawsItsBordersAsDocumented) {
    alFrustum cube;
    // The identity projection makes the frustum the cube from -1 to 1, so distances to its planes
    // can be read off.
    cube.setFrustum({});
    EXPECT_FALSE(cube.pointInFrustum(VqVector3d(1, 0, 0)));
    // This sphere reaches in to 0.9. The next one only touches the plane at 1.5 - 0.5 = 1, which
    // is not enough.
    EXPECT_TRUE(cube.sphereInFrustum({1.4, 0, 0}, 0.5));
    EXPECT_FALSE(cube.sphereInFrustum({1.5, 0, 0}, 0.5));
    // Reaching 0.005 past the plane is too little for the lazy test, 0.02 is enough.
    EXPECT_FALSE(cube.BoxInfrustumLazy({{0.995, 0, 0}, {3, 1, 1}}));
    EXPECT_TRUE(cube.BoxInfrustumLazy({{0.98, 0, 0}, {3, 1, 1}}));
    EXPECT_FALSE(cube.BoxInfrustumLazy({}));
    EXPECT_TRUE(cube.transformedBoxInFrustum(VqBox({9, 0, 0}, 1.0), VqTransform::translation({-9, 0, 0})));
    EXPECT_FALSE(cube.transformedBoxInFrustum(VqBox({}, 1.0), VqTransform::translation({-9, 0, 0})));
}

TEST(Frustum, KeepsItsFarCornersWhenTheFarPlaneGoesToInfinity) {
    alFrustum frustum;
    // The finite projection has to come first: an infinite one has no far corners of its own and
    // keeps those of the call before. The last round shows that the sixth plane comes back.
    for (const bool infinite : {false, true, false}) {
        frustum.setFrustum(infinite ? withoutFarPlane(perspective()) : perspective());
        EXPECT_EQ(frustum.getPlaneCount(), infinite ? 5 : 6);
        EXPECT_EQ(frustum.pointInFrustum(VqVector3d(0, 0, -1e6)), infinite);
        EXPECT_THAT(frustum.getCorner(0), IsNear(VqVector3d(-100, 100, -100), 1e-9));
        EXPECT_THAT(frustum.getCorner(6), IsNear(VqVector3d(1, -1, -1), 1e-9));
        VqVector3f point;
        // Screen positions run from 0 to 1 with y pointing down, and the point lies on the far
        // plane: x = -100 + 0.75 * 200 = 50.
        frustum.getRayDir(point, 0.75f, 1.0f);
        EXPECT_THAT(point, IsNear(VqVector3d(50, -100, -100), 1e-4));
    }
}

TEST(CameraView, TheLevelIsTheLogarithmOfTheSizeOnScreen) {
    constexpr int width = 800, height = 600;
    // Pixels covered by one unit at distance 1: 300 / tan(30) = 520. Dividing by the depth gives
    // the scale at each corner.
    const double focalPixels = height / 2.0 / std::tan(std::numbers::pi / 6);
    support::Random random;
    for (int round = 0; round < 200; ++round) {
        const VqTransform modelView = random.pose(50);
        const auto threshold = static_cast<float>(random.real(0.5, 20));
        const alCameraView view(modelView, perspective(30, 4.0 / 3), width, height, threshold);

        const VqBox box(VqVector3d(), random.real(0.01, 3));
        // At least 20 units in front of the eye, so that no corner comes near the near plane,
        // where the projected size would blow up.
        const VqTransform toEye = VqTransform::translation({0, 0, -random.real(20, 80)}) * random.pose(3);
        VqBox2D pixels;
        for (const VqVector3d& corner : getCorners(box)) {
            const VqVector3d eye = toEye * corner;
            pixels.updateBounds(VqVector2d(eye.x, eye.y) * (focalPixels / -eye.z));
        }
        const double size = std::max(pixels.getSize().x, pixels.getSize().y);
        // Each doubling of the size over the threshold adds a level: 40 pixels at a threshold of
        // 10 give 1 + log2(4) = 3. Visible boxes below the threshold still get level 1.
        const int expected = 1 + std::max(0, static_cast<int>(std::ceil(std::log2(size / threshold))));
        // The view applies modelView after the placement, so its inverse is multiplied in to leave
        // just toEye.
        ASSERT_EQ(view.calcLOD(box, Placement(modelView.getInverse() * toEye)), expected);
    }
}

TEST(CameraView, BoxesAtTheLimits) {
    // One world unit is one pixel.
    const auto levelOf = [](const VqBox& box, float threshold) {
        return alCameraView({}, orthographic(64), 128, 128, threshold).calcLOD(box, Placement());
    };
    const auto wide = [](double pixels) { return VqBox({0, 0, -6}, {pixels, 1, -5}); };
    EXPECT_EQ(levelOf(wide(4), 4), 1);
    // 5 / 4 is above 1, so the logarithm 0.32 is rounded up to a whole level.
    EXPECT_EQ(levelOf(wide(5), 4), 2);
    EXPECT_EQ(levelOf(wide(1024), 1), 11) << "not clipped to the screen";
    // Level 0 means out of view: past the right edge at 64, behind the eye, or beyond the far
    // plane at 100.
    EXPECT_EQ(levelOf(wide(4).getTranslated({65, 0, 0}), 1), 0);
    EXPECT_EQ(levelOf(wide(4).getTranslated({0, 0, 10}), 1), 0);
    EXPECT_EQ(levelOf(wide(4).getTranslated({0, 0, -100}), 1), 0);
    EXPECT_EQ(levelOf({}, 1), 0);
    EXPECT_EQ(levelOf(wide(4), -1), levelOf(wide(4), 0));
    // The width overflows to infinity, and the level must stop at the largest int.
    EXPECT_EQ(levelOf({{-DBL_MAX, 0, -6}, {DBL_MAX, 1, -5}}, 1), std::numeric_limits<int>::max());

    const alCameraView view({}, perspective(), 100, 100, 1);
    // The box is 6 wide and encloses the eye. On the near plane 2 units fill 100 pixels, so it
    // measures 6 * 50 = 300.
    EXPECT_NEAR(view.calcPixelSize(VqBox({}, 3.0), Placement()).x, 300, 1e-9) << "measured on the near plane";
}

TEST(CameraView, MeasuresAWorldUnitHalfwayIntoTheView) {
    // The random pose shows that the results depend on the projection alone.
    const VqTransform modelView = support::Random().pose(10);
    // Halfway from 1 to 100 is 99 / 2 = 49.5 behind the near plane. Without a far plane a fixed
    // 500 is used.
    for (const auto& [projection, halfway] : {std::pair(perspective(), 49.5), {withoutFarPlane(perspective()), 500}}) {
        CameraViewParams camera;
        alCameraView(modelView, projection, 200, 200, 1).getCameraParameters(camera);
        EXPECT_NEAR(camera.halfCenterDistToNearPlane, halfway, 1e-6);
        EXPECT_NEAR(camera.pixelSize, 2 * 100 / (1 + halfway), 1e-6);
    }
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
