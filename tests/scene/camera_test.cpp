/*
 * Checks a free camera and an orbiting one by their numbers, without drawing anything: points go
 * through the projection and back, poses through matrices and drags through the arc ball, and the
 * results must agree. The orbit tests share poseAtRandom, which sets a pose and ends with
 * makeCurrent. That computes the projection and the model view and then applies them, so the
 * projection kind and the up axis are set before it.
 */
#include <support/matchers.h>
#include <support/random.h>
#include <vistrane/scene/veyra_camera.h>

#include <chrono>
#include <climits>

namespace Calvenor::Vistrane::Engine {
namespace {

using support::IsNear;

void makeCurrent(alVeyraCamera& camera) {
    camera.calcProjection(800, 600);
    camera.calcModelviewMat();
    camera.apply();
}

void poseAtRandom(alVeyraCamera& camera, support::Random& random) {
    camera.setOrientation(VqQuaternion::fromAxisAngle(random.direction(), random.real(-3, 3)));
    camera.setCenter(random.vector(-100, 100));
    camera.setDistance(random.real(10, 50));
    makeCurrent(camera);
}

// The start has to be in the mouse record before mouseDown, and updateMouse turns the camera
// before mouseUp ends the drag.
void drag(alVeyraCamera& camera, VqVector2d from, VqVector2d to) {
    *camera.getMouse() = {.x = from.x, .y = from.y};
    camera.mouseDown();
    *camera.getMouse() = {.x = to.x, .y = to.y};
    camera.updateMouse();
    camera.mouseUp();
}

// A quaternion and its negative are the same rotation, hence the absolute value.
void expectSameRotation(const VqQuaternion& a, const VqQuaternion& b) {
    EXPECT_NEAR(std::abs(a.dot(b)), 1.0, 1e-6);
}

TEST(Camera, LooksFromTheEyeAtTheTarget) {
    alCamera camera;
    camera.setSize(800, 600);
    camera.setPerspective(45, camera.getRatio(), 1, 100);
    const VqVector3d eye(3, -10, 4), target(1, 2, 0);
    camera.lookAt(eye, target, {0, 0, 1});
    camera.look();

    EXPECT_THAT(camera.getInvModelViewMat() * VqVector3d(), IsNear(eye, 1e-9));
    const VqVector2f middle = camera.projectCamera(target, true);
    EXPECT_NEAR(middle.x, 400, 1e-3);
    EXPECT_NEAR(middle.y, 300, 1e-3);
    EXPECT_LT(camera.projectCamera(target + VqVector3d(0, 0, 1), true).y, 300);
    EXPECT_TRUE(camera.getFrustum().pointInFrustum(target));
    EXPECT_FALSE(camera.isSideView());

    // Side, forward and up, with the eye at the origin. The moves take it to (3, 2, 4), so (3, 7,
    // 4) lies 5 units straight ahead.
    camera.setFromVectors({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    camera.moveForward(2);
    camera.moveSideward(3);
    camera.moveUpward(4);
    camera.look();
    EXPECT_THAT(camera.getCameraTransform() * VqVector3d(3, 7, 4), IsNear(VqVector3d(0, 0, -5), 1e-9));
    EXPECT_TRUE(camera.isSideView());
}

TEST(Camera, TheFieldOfViewSpansTheLongerSide) {
    for (const double aspect : {0.5, 2.0}) {
        alCamera camera;
        camera.setPerspective(60, aspect, 1, 100);
        const VqProjection centred = camera.getProjectionMatrix();
        // The smaller scale belongs to the longer side. 1 / sqrt(3) is 1 / tan(60 degrees), so the
        // angle runs from the view axis to the edge, not from edge to edge.
        EXPECT_NEAR(std::min(centred(0, 0), centred(1, 1)), 1 / std::sqrt(3.0), 1e-12);
        EXPECT_EQ(camera.getFov(), 60);
    }
    alCamera camera;
    camera.setPerspective(1, 3, -2, 5, 2, 10);
    EXPECT_THAT(camera.getProjectionMatrix().transformPoint({1, 5, -2}), IsNear(VqVector3d(-1, 1, -1), 1e-12));
    EXPECT_THAT(camera.getProjectionMatrix().transformPoint({15, -10, -10}), IsNear(VqVector3d(1, -1, 1), 1e-12));
}

TEST(Camera, SurvivesPointsAndSizesWithoutAnImage) {
    alCamera camera;
    camera.setSize(800, 400);
    camera.setSize(800, 0);
    EXPECT_EQ(camera.getRatio(), 2);
    camera.setSize(800, 400);
    camera.setPerspective(45, 2, 1, 100);
    camera.setFromMatrices(camera.getProjectionMatrix(), {});

    int x = 1, y = 1;
    // At z = 0 the point lies in the eye's plane, where w is 0 and cannot be divided by. x and y
    // start at 1 to show that the refusal still writes zeros.
    EXPECT_FALSE(camera.project({1, 1, 0}, x, y, true));
    EXPECT_EQ(std::pair(x, y), std::pair(0, 0));
    EXPECT_EQ(camera.getDeviceCoordinates({1, 1, 0, 1}, true), VqVector3d(0, 0, 1));
    EXPECT_TRUE(camera.project({1, 1, -1e-30}, x, y, true));
    EXPECT_EQ(std::pair(x, y), std::pair(INT_MAX, INT_MIN));

    bool ok = true;
    // With planes at 1 and 100, a point at distance t has the depth 100 / 99 * (1 - 1 / t). A
    // depth of 100 / 99 is thus infinitely far away and has no position.
    EXPECT_EQ(camera.unProjectCamera(VqVector3d(400, 200, 100.0 / 99), ok, false), VqVector3d());
    EXPECT_FALSE(ok);

    // The corner (1, 0.5, -2) lands at 0.5 on both device axes: x = 1.5 / 2 * 800 = 600, and y,
    // counted from the top, 0.5 / 2 * 400 = 100.
    const VqBox2D bounds = camera.toViewportBounds({{0, 0, -4}, {1, 0.5, -2}});
    EXPECT_EQ(bounds, VqBox2D({400, 100}, {600, 200}));
}

TEST(Camera, APointOnAPixelBorderBelongsToThePixelThatStartsThere) {
    alCamera camera;
    camera.setSize(800, 800);
    camera.setPerspective(-1, 1, -1, 1, 1, 1000);
    camera.setFromMatrices(camera.getProjectionMatrix(), {});
    for (int depth = 1; depth < 200; ++depth) {
        int x = 0, y = 0;
        // The exact result is the same at each depth, (1 - 0.875) / 2 * 800 = 50, but the rounding
        // differs: a value a hair below 50 must not become 49.
        ASSERT_TRUE(camera.project(VqVector3d(-0.875, 0.5, -1) * depth, x, y, false));
        ASSERT_EQ(std::pair(x, y), std::pair(50, 600)) << depth;
    }
}

TEST(Camera, AnglesOfAnySizeComeBackWithinATurn) {
    alCamera camera;
    // A multiple of 360 becomes 0 however large it is, infinity becomes 0 as well, and 810 leaves
    // 90.
    camera.setAngles({std::ldexp(360.0, 900), INFINITY, 720 + 90});
    EXPECT_EQ(camera.getRotation(), VqVector3d(0, 0, 90));
}

TEST(Camera, MouseLookAddsToThePitchButNotToTheYaw) {
    alCamera camera;
    camera.mouseMove(100, 50);
    camera.mouseMove(10, 50);
    // The last component follows the latest move alone: -0.2 * 10 = -2, shown as 358, where a sum
    // over both moves would give -22. The first builds up, and the large move below takes it no
    // further than 179.
    EXPECT_EQ(camera.getRotation(), VqVector3d(110, 0, 358));
    camera.mouseMove(1000, 1000);
    EXPECT_EQ(camera.getRotation(), VqVector3d(179, 0, -200));
}

TEST(OrbitCamera, PixelsRaysAndPosesRoundTrip) {
    support::Random random;
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        alVeyraCamera camera;
        camera.setOrtho(round % 2);
        // Twelve rounds pair both projections with the six axes, so 48 rounds give each pair four
        // poses.
        camera.setUpAxis(1 + round / 2 % 6);
        poseAtRandom(camera, random);
        const VqTransform upAxis = camera.getGlobalWorldTransformMat();
        EXPECT_THAT(camera.getInvModelViewMat() * VqVector3d(), IsNear(camera.getPosition(), 1e-9));
        EXPECT_THAT(VqRotationMatrix(camera.getRotation()).getRow(0),
                    IsNear(getSide(camera.getCameraTransform()), 1e-9));

        const VqVector3d point = camera.getCenter() + random.vector(-3, 3);
        const VqVector3d device = camera.getDeviceCoordinates({point, 1}, true);
        bool ok = false;
        EXPECT_THAT(camera.unProjectCamera(device, ok, true), IsNear(point, 1e-5));
        // The variants with the global transform work in the space before the up axis is applied,
        // so upAxis brings their results to world space.
        EXPECT_THAT(upAxis * camera.unProjectCameraWithGlobalTransform(device, ok, true), IsNear(point, 1e-5));
        EXPECT_NEAR(camera.projectCameraWithGlobalTransform(upAxis.getInverse() * point, true).y, device.y, 1e-3);

        int x = 0, y = 0;
        ASSERT_TRUE(camera.project(point, x, y, true));
        const double pixelDiagonal = 1.7 * camera.getRight() / 400;
        VqVector3d origin, direction;
        camera.createRay(x, y, origin, direction);
        EXPECT_NEAR(direction.length(), 1, 1e-12);
        // direction has unit length, so the cross product is the distance of the point from the
        // ray. It need not be zero, because project gives whole pixels.
        EXPECT_LT((point - origin).cross(direction).length(), 1.5 * pixelDiagonal);
        const VqVector3d worldDirection = direction;
        camera.createRayWithGlobalTransform(x, y, origin, direction);
        EXPECT_THAT(upAxis.rotateOnly(direction), IsNear(worldDirection, 1e-6));

        alVeyraCamera follower;
        // A view matrix tells neither how far ahead the centre lies nor which up axis went into
        // it, so the follower needs both before it takes the matrix.
        follower.setUpAxis(camera.getUpAxis());
        follower.setDistance(camera.getDistance());
        follower.setGlobalModelViewMatrix(camera.getCameraTransformWithGlobalTransform());
        follower.updateMouse();
        EXPECT_THAT(follower.getCenter(), IsNear(camera.getCenter(), 1e-9));
        expectSameRotation(follower.getCurrentOrientation(), camera.getCurrentOrientation());
    }
}

TEST(OrbitCamera, UpAxesStayInStepWithTheirMatrices) {
    const VqVector3d turned[] = {{1, 2, 3}, {-1, -2, 3}, {-3, 1, -2}, {3, -1, -2}, {-1, -3, -2}, {1, 3, -2}};
    alVeyraCamera camera;
    for (int axis = 6; axis >= 1; --axis) {
        EXPECT_TRUE(camera.setUpAxis(axis));
        for (const int refused : {axis, 0})
            EXPECT_FALSE(camera.setUpAxis(refused));
        const std::unique_ptr<alVeyraCamera> copy(dynamic_cast<alVeyraCamera*>(camera.onCopy()));
        EXPECT_THAT(copy->getGlobalWorldTransformMat() * VqVector3d(1, 2, 3), IsNear(turned[axis - 1], 1e-12));
        copy->resetCamera();
        EXPECT_EQ(copy->getGlobalWorldTransformMat(), VqTransform());
    }
}

TEST(OrbitCamera, AnAxisOutsideTheTableIsKeptWithTheTransformInPlace) {
    struct Case {
        double fieldOfView;
        int axis;
        bool taken;
    };
    // Axes above 6 are taken at both angles tried. Below 1 the answer depends on the field of
    // view: refused at 45 and 6.5 degrees, taken at 6 and 5.
    const Case cases[] = {{45, 7, true},   {45, 99, true}, {45, 0, false}, {45, -1, false},
                          {6.5, 0, false}, {6, 0, true},   {5, -4, true},  {5, 8, true}};
    const VqTransform ofAxis3 = [] {
        alVeyraCamera camera;
        camera.setUpAxis(3);
        return camera.getGlobalWorldTransformMat();
    }();
    for (const auto& [fieldOfView, axis, taken] : cases) {
        SCOPED_TRACE(testing::Message() << fieldOfView << " degrees, axis " << axis);
        alVeyraCamera camera;
        ASSERT_TRUE(camera.setCameraFieldOfView(fieldOfView) || fieldOfView == 45);
        ASSERT_TRUE(camera.setUpAxis(3));
        EXPECT_EQ(camera.setUpAxis(axis), taken);
        EXPECT_EQ(camera.getUpAxis(), taken ? axis : 3);
        EXPECT_EQ(camera.getGlobalWorldTransformMat(), ofAxis3);
        EXPECT_FALSE(camera.setUpAxis(camera.getUpAxis()));
        EXPECT_TRUE(camera.setUpAxis(2));
        EXPECT_NE(camera.getGlobalWorldTransformMat(), ofAxis3);
    }
}

TEST(OrbitCamera, AnOrthographicViewIsAsWideAsTwiceTheDistance) {
    alVeyraCamera camera;
    camera.setOrtho(true);
    // Unprojects the upper right corner of the near plane. In these orthographic views that plane
    // lies behind the eye, which makes its z positive.
    const auto cornerOfView = [&] { return camera.getProjectionMatrix().getInverse().transformPoint({1, 1, -1}); };
    camera.calcProjection(800, 400);
    EXPECT_THAT(cornerOfView(), IsNear(VqVector3d(20, 10, 1000), 1e-9));
    camera.zoomYAxis(3);
    camera.calcProjection(30, 800, 400, 1, 50);
    EXPECT_THAT(cornerOfView(), IsNear(VqVector3d(20, 30, 50), 1e-9));
    EXPECT_EQ(camera.getCameraNearPlane(), -50);
    camera.zoom(1e5);
    camera.calcProjection(800, 400);
    EXPECT_NEAR(cornerOfView().y, 400000, 1e-3);
    camera.calcProjection(800, 400, 6, 8);
    EXPECT_THAT(cornerOfView(), IsNear(VqVector3d(3, 4, 50), 1e-9));
    EXPECT_EQ(camera.getRight(), 3);
}

TEST(OrbitCamera, SettersAnswerWhetherTheyChangedAnything) {
    alVeyraCamera camera;
    EXPECT_FALSE(camera.setCameraNearPlane(0.01));
    EXPECT_FALSE(camera.setCameraFarPlane(0.001));
    EXPECT_FALSE(camera.setCameraFarPlane(std::nan("")));
    EXPECT_FALSE(camera.setCameraFieldOfView(90));
    EXPECT_FALSE(camera.setLock(false));
    EXPECT_TRUE(camera.setLock(true));
    EXPECT_TRUE(camera.setCameraNearPlane(-5));
    EXPECT_FALSE(camera.setUpAxis(0));
    EXPECT_TRUE(camera.setCameraFieldOfView(3));
    EXPECT_EQ(camera.getCameraFarPlane(), 1000);
}

TEST(OrbitCamera, FramesAndPans) {
    alVeyraCamera camera;
    // The distance comes from the extent across x and y, 10 here; the depth of 100 plays no part.
    // The empty box after it changes nothing.
    camera.zoomExtents({{0, 0, 0}, {10, 4, 100}});
    camera.zoomExtents({});
    EXPECT_EQ(camera.getCenter(), VqVector3d(5, 2, 50));
    EXPECT_EQ(camera.getDistance(), 10);

    support::Random random;
    poseAtRandom(camera, random);
    // Kept from before the moves, so that they can be read off in eye coordinates, where the
    // centre starts at (0, 0, -distance).
    const VqTransform toEye = camera.getCameraTransform();
    const double depth = -camera.getDistance();
    camera.moveSideward(1);
    camera.moveUpward(2);
    camera.moveForward(3);
    EXPECT_THAT(toEye * camera.getCenter(), IsNear(VqVector3d(1, 2, depth - 3), 1e-9));
    // Moves the centre across the view only: the 9 is ignored and the depth stays.
    camera.centerTarget(toEye.getInverse() * VqVector3d(7, 8, 9));
    EXPECT_THAT(toEye * camera.getCenter(), IsNear(VqVector3d(7, 8, depth - 3), 1e-9));
}

TEST(OrbitCamera, RecoversFromAViewOfNoSize) {
    for (const bool ortho : {false, true}) {
        alVeyraCamera camera;
        camera.setOrtho(ortho);
        // A box without width or height, and then a viewport of width 0, leave nothing to project
        // onto. The pose set afterwards must give a finite frustum again.
        camera.zoomExtents({{1, 2, 0}, {1, 2, 9}});
        makeCurrent(camera);
        camera.calcProjection(0, 600);
        camera.apply();

        camera.setDistance(10);
        makeCurrent(camera);
        EXPECT_TRUE(camera.getFrustum().pointInFrustum(camera.getCenter()));
        EXPECT_TRUE(camera.getFrustum().getCorner(0).isFinite());
    }
}

TEST(OrbitCamera, ADragTurnsByTwiceItsArc) {
    // The ball's radius is 240 pixels, so 120 pixels from its middle are 30 degrees of arc.
    const double degree = std::numbers::pi / 180;
    // 480 pixels lie outside the ball and count as its rim, 90 degrees of arc. The vertical and
    // horizontal locks ignore one coordinate. About the view axis the mouse goes from (10, 0) to
    // (50, 50) off the middle, which is 45 degrees.
    const struct {
        int lock;
        VqVector2d from, to;
        VqVector3d axis;
        double degrees;
    } cases[] = {
        {ArcBall::Free, {400, 300}, {520, 300}, {0, 1, 0}, 60},
        {ArcBall::Free, {400, 300}, {880, 300}, {0, 1, 0}, 180},
        {ArcBall::VerticalOnly, {400, 300}, {700, 420}, {1, 0, 0}, 60},
        {ArcBall::HorizontalOnly, {400, 300}, {280, 10}, {0, 1, 0}, -60},
        {ArcBall::AboutViewAxis, {410, 300}, {450, 250}, {0, 0, 1}, 90},
    };
    for (const auto& [lock, from, to, axis, degrees] : cases) {
        alVeyraCamera original;
        original.setSize(800, 600);
        // The size was given to the original, so the copy must have taken it over for the angles
        // to come out.
        const std::unique_ptr<alVeyraCamera> camera(dynamic_cast<alVeyraCamera*>(original.onCopy()));
        camera->setLockAxis(lock);
        for (const int drags : {1, 2}) {
            drag(*camera, from, to);
            expectSameRotation(camera->getCurrentOrientation(),
                               VqQuaternion::fromAxisAngle(axis, drags * degrees * degree));
        }
    }
}

TEST(ArcBall, AnArcGivesItsRotationBack) {
    support::Random random;
    for (int i = 0; i < 20; ++i) {
        const VqQuaternion rotation = VqQuaternion::fromAxisAngle(random.direction(), random.real(-6, 6));
        VqVector3d from, to;
        ArcBall::mapToBallPoints(rotation, from, to);
        expectSameRotation(ArcBall::mapBallFromPoints(from, to), rotation);
    }
}

TEST(OrbitCamera, TakesAnotherCamerasPoseAndKeepsIt) {
    support::Random random;
    alVeyraCamera target;
    target.setOrtho(true);
    poseAtRandom(target, random);

    for (const bool animate : {false, true}) {
        alVeyraCamera camera;
        makeCurrent(camera);
        camera.interpolate_R(target, 0.25f);
        EXPECT_THAT(camera.getCenter(), IsNear(target.getCenter() * 0.25, 1e-9));
        EXPECT_FALSE(camera.equals(target));

        const auto start = std::chrono::steady_clock::now();
        camera.setTo(target, animate);
        // An animated change blocks the caller until it is over, about a second.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(animate ? 990 : 0));
        // A mouse update must not pull the camera back to its old pose.
        camera.updateMouse();
        EXPECT_TRUE(camera.equals(target));
        EXPECT_TRUE(camera.isOrtho());
        EXPECT_FALSE(alCamera::isInterPolating());
    }
}

} // namespace
} // namespace Calvenor::Vistrane::Engine
