/*
 * Turns a pose and a projection into the matrices of a view. Setters such as `setPitch` change
 * only the angles, and `setPosition` the translation matrix; `look` then rebuilds the world
 * matrices from both. `setFromMatrices` takes finished matrices instead and derives the global set
 * as well. The moves step along the axes of `m_rotationMatrix`, which follows angles set one by
 * one only at the next `look`.
 */
#include <vistrane/scene/camera.h>

#include <vistrane/platform/math/math.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Calvenor::Vistrane::Engine {
namespace {

bool interpolatingNow = false;

VqRotationMatrix rotationOfUpAxis(int upAxis) {
    using R = VqRotationMatrix;
    // Radians: half a turn and a quarter turn, not the fractions.
    constexpr double half = std::numbers::pi;
    constexpr double quarter = half / 2;
    switch (upAxis) {
    case 2:
        return R::rotZ(half);
    case 3:
        return R::rotY(-quarter) * R::rotZ(quarter);
    case 4:
        return R::rotX(-quarter) * R::rotY(quarter);
    case 5:
        return R::rotY(half) * R::rotX(quarter);
    case 6:
        return R::rotX(-quarter);
    default:
        return {};
    }
}

} // namespace

bool InterPolatingFlag::isInterPolating() {
    return interpolatingNow;
}

void InterPolatingFlag::setInterPolating(bool interpolating) {
    interpolatingNow = interpolating;
}

alCamera::alCamera() {
    setPitch(90.0f);
    initUpAxisMatrix();
}

alSceneNode* alCamera::onCopy() {
    // The smart pointer frees the copy if `copyFrom` throws; after `release` the caller owns it.
    auto copy = std::make_unique<alCamera>();
    copy->copyFrom(*this);
    return copy.release();
}

// Stores the matrix only; `m_global` takes it up at the next `setFromMatrices`.
void alCamera::chooseUpAxisMatrix(int upAxis) {
    m_upAxisMatrix = VqTransform(rotationOfUpAxis(upAxis));
}

// The projection matrix keeps its old aspect until `setPerspective` is called again.
void alCamera::setSize(int width, int height) {
    m_width = width;
    m_height = height;
    if (height != 0)
        m_aspect = static_cast<float>(width) / static_cast<float>(height);
}

void alCamera::setPosition(const VqVector3d& position) {
    m_position = position;
    m_translationMatrix.setTranslation(-position);
}

void alCamera::moveForward(float distance) {
    setPosition(m_position + getView(VqTransform(m_rotationMatrix)) * distance);
}

void alCamera::moveSideward(float distance) {
    setPosition(m_position + getSide(VqTransform(m_rotationMatrix)) * distance);
}

void alCamera::moveUpward(float distance) {
    setPosition(m_position + getUp(VqTransform(m_rotationMatrix)) * distance);
}

void alCamera::mouseMove(int dx, int dy) {
    constexpr float degreesPerPixel = 0.2f;
    increasePitch(static_cast<float>(dy) * degreesPerPixel);
    limitPitch();
    // A `dx` of 10 gives -2 degrees, which `limitYaw` turns into 358.
    setYaw(-static_cast<float>(dx) * degreesPerPixel);
    limitYaw();
}

void alCamera::limitPitch() {
    m_rotation.x = VqMath::clamp(m_rotation.x, 1.0, 179.0);
}

void alCamera::limitYaw() {
    if (m_rotation.z >= -180.0 && m_rotation.z < 0.0)
        m_rotation.z += 360.0;
}

void alCamera::setAngles(const VqVector3d& degrees) {
    rotateCountingTurns(degrees, TurnPrecision::Double);
}

void alCamera::setRotationMatrix(const VqRotationMatrix& rotation) {
    m_rotationMatrix = rotation;
    // `look` rebuilds the matrix from the angles, so without this line it would bring back the
    // former orientation.
    m_rotation = rotation.toEulerAngle();
}

void alCamera::lookAt(const VqVector3d& eye, const VqVector3d& target, const VqVector3d& up) {
    setRotationMatrix(VqTransform::lookAt(eye, target, up).getRotation());
    m_translationMatrix.setTranslation(-eye);
}

void alCamera::setFromVectors(const VqVector3d& side, const VqVector3d& view, const VqVector3d& up) {
    // Eye space looks along -z, so the third row is the view reversed.
    setRotationMatrix(VqRotationMatrix::fromRows(side, up, -view));
}

void alCamera::Matrices::derive(const VqProjection& projection) {
    invModelView = modelView.getInverse();
    // The inverse and the frustum below both read `combined`, so it must be made before them.
    combined = projection * modelView;
    invCombined = combined.getInverse();
    frustum.setFrustum(combined);
}

void alCamera::look() {
    m_rotationMatrix = VqRotationMatrix(m_rotation);
    // The translation acts on a point first, which brings the eye to the origin before the world
    // turns about it.
    m_world.modelView = VqTransform(m_rotationMatrix) * m_translationMatrix;
    m_world.derive(m_projection);
}

void alCamera::setFromMatrices(const VqProjection& projection, const VqTransform& modelView) {
    m_projection = projection;
    m_world.modelView = modelView;
    m_world.derive(m_projection);
    m_global.modelView = m_world.modelView * getGlobalWorldTransformMat();
    m_global.derive(m_projection);
}

double alCamera::verticalFieldOfView(double fov, double aspect) {
    // At aspect 2 the longer side is horizontal, and a half angle of 45 degrees gives atan(1 / 2),
    // about 26.6, vertically. Below 1 the longer side is already the vertical one.
    return aspect < 1.0 ? fov : VqMath::toDegrees(std::atan(std::tan(VqMath::toRadians(fov)) / aspect));
}

void alCamera::setPerspective(double fov, double aspect, double nearPlane, double farPlane) {
    m_projection.setPerspective(verticalFieldOfView(fov, aspect), aspect, nearPlane, farPlane);
    m_nearClip = nearPlane;
    m_farClip = farPlane;
    // Kept as given, not as the vertical angle, so `getFov` returns the caller's value.
    m_fov = fov;
    m_aspect = aspect;
}

void alCamera::setPerspective(double left, double right, double bottom, double top, double nearPlane, double farPlane) {
    const double depth = farPlane - nearPlane;
    m_projection = {};
    m_projection(0, 0) = 2.0 * nearPlane / (right - left);
    m_projection(0, 2) = (right + left) / (right - left);
    m_projection(1, 1) = 2.0 * nearPlane / (top - bottom);
    m_projection(1, 2) = (top + bottom) / (top - bottom);
    // Depth maps to -1 at the near plane and 1 at the far one: planes 1 and 3 give the entries -2
    // and -3, so z = -3 becomes (6 - 3) / 3 = 1, with w = -z.
    m_projection(2, 2) = -(farPlane + nearPlane) / depth;
    m_projection(2, 3) = -2.0 * farPlane * nearPlane / depth;
    m_projection(3, 2) = -1.0;
    m_projection(3, 3) = 0.0;
}

void alCamera::setOrthoCam(double left, double right, double bottom, double top, double nearPlane, double farPlane) {
    m_nearClip = nearPlane;
    m_farClip = farPlane;
    m_projection.setOrthographic(left, right, bottom, top, nearPlane, farPlane);
}

void alCamera::setOrthoCam(const VqBox& box) {
    const VqVector3d& min = box.getMin();
    const VqVector3d& max = box.getMax();
    setOrthoCam(min.x, max.x, min.y, max.y, min.z, max.z);
}

bool alCamera::isSideView() const {
    const VqVector3d view = getView(getCameraTransform());
    constexpr double tolerance = 0.001;
    const double largest = std::max({std::abs(view.x), std::abs(view.y), std::abs(view.z)});
    // A unit vector has a component this close to 1 only if it lies within about 2.6 degrees of an
    // axis.
    return largest >= 1.0 - tolerance && largest <= 1.0 + tolerance;
}

} // namespace Calvenor::Vistrane::Engine
