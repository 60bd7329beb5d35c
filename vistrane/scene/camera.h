#pragma once

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/math/rotation.h>
#include <vistrane/scene/frustum.h>
#include <vistrane/scene/scene_node.h>

namespace Calvenor::Vistrane::Engine {

class CvqpActiveViewport;

/// Set, for the whole process, while an orbit camera glides towards another. For the rendering thread only.
class InterPolatingFlag {
public:
    static bool isInterPolating();
    static void setInterPolating(bool interpolating);
};

/// The free camera: the matrices of one view, the mapping between world and pixels, and first-person navigation.
///
/// Give it a size, a projection and a pose, then make it current with `look` or `setFromMatrices`. The node's
/// rotation holds pitch (x), roll (y) and yaw (z) in degrees. Wherever an operation takes `flip`, true means that
/// pixel rows count from the top. The `WithGlobalTransform` forms take points as they are before the up axis is
/// applied.
class alCamera : public alSceneNode {
public:
    alCamera();

    /// Also sets the translation matrix. The node's world translation is left as it is.
    void setPosition(const VqVector3T<double>& position) override;
    int onDrawViewport(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    int onDrawRender(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    alSceneNode* onCopy() override;
    void updateAll() override {}

    virtual void moveForward(float distance);
    virtual void moveSideward(float distance);
    /// Mouse-look, in pixels: `dy` adds to the pitch, whereas `dx` alone gives the yaw.
    virtual void mouseMove(int dx, int dy);
    virtual void moveUpward(float distance);
    /// The viewport's size in pixels. The aspect ratio follows, unless the height is 0.
    virtual void setSize(int width, int height);
    virtual void calcModelviewMat() {}
    /// Only the orbit camera saves itself.
    virtual void onSave(CvqpActiveViewport* /*parent*/) const {}

    static bool isInterPolating() { return InterPolatingFlag::isInterPolating(); }
    static void setInterPolating(bool interpolating) { InterPolatingFlag::setInterPolating(interpolating); }

    // Pose

    void setPitch(float degrees) { m_rotation.x = degrees; }
    void setRoll(float degrees) { m_rotation.y = degrees; }
    void setYaw(float degrees) { m_rotation.z = degrees; }
    void increasePitch(float degrees) { m_rotation.x += degrees; }
    void increaseRoll(float degrees) { m_rotation.y += degrees; }
    /// Adds to the yaw.
    void rotateView(float degrees) { m_rotation.z += degrees; }
    /// Keeps the pitch within 1 to 179 degrees.
    void limitPitch();
    /// Adds a turn to a yaw in [-180, 0).
    void limitYaw();
    /// Sets all three angles, counting whole turns as `setRotation` does.
    void setAngles(const VqVector3T<double>& degrees);
    void setUp(const VqVector3T<double>& up) { m_up = up; }
    void setSide(const VqVector3T<double>& side) { m_side = side; }
    void setView(const VqVector3T<double>& view) { m_view = view; }
    void setCamOffset(const VqVector3T<double>& offset) { m_camOffset = offset; }
    const VqVector3T<double>& getCamOffset() const { return m_camOffset; }
    /// Sets the pose that the next `look` takes. The node's position is left as it is.
    void lookAt(const VqVector3T<double>& eye, const VqVector3T<double>& target, const VqVector3T<double>& up);
    /// Sets the orientation from three unit axes in the world.
    void setFromVectors(const VqVector3T<double>& side, const VqVector3T<double>& view, const VqVector3T<double>& up);
    /// Makes the matrices and the frustum from the angles and the translation matrix; the global ones are left alone.
    void look();
    /// Makes every product, every inverse and both frusta from the two matrices. The pose is left alone.
    void setFromMatrices(const VqProjection& projection, const VqTransform& modelView);

    // Projection

    /// `fov` is the half angle, in degrees, across the longer side of the viewport.
    void setPerspective(double fov, double aspect, double nearPlane, double farPlane);
    /// An off-centre perspective through a rectangle on the near plane. The clip planes are not recorded.
    void setPerspective(double left, double right, double bottom, double top, double nearPlane, double farPlane);
    void setOrthoCam(double left, double right, double bottom, double top, double nearPlane, double farPlane);
    /// The box's z extent gives the clip planes.
    void setOrthoCam(const VqBox& box);
    float getNearClipPlane() const { return static_cast<float>(m_nearClip); }
    float getFarClipPlane() const { return static_cast<float>(m_farClip); }
    void setFov(float degrees) { m_fov = degrees; }
    float getFov() const { return static_cast<float>(m_fov); }
    void setRatio(float aspect) { m_aspect = aspect; }
    float getRatio() const { return static_cast<float>(m_aspect); }
    int getCameraWidth() const { return m_width; }
    int getCameraHeight() const { return m_height; }

    // Between world and pixels

    /// The pixel of `point`, saturated to the range of `int`. (0, 0) and false for a point in the plane of the eye.
    bool project(const VqVector3T<double>& point, int& x, int& y, bool flip) const;
    /// The pixel position of `point`; (0, 0) for a point in the plane of the eye.
    VqVector2T<float> projectCamera(const VqVector3T<double>& point, bool flip) const;
    VqVector2T<float> projectCamera(const VqVector4T<double>& point, bool flip) const;
    VqVector2T<float> projectCamera(const VqVector3T<float>& point, bool flip) const;
    VqVector2T<float> projectCamera(const VqVector4T<float>& point, bool flip) const;
    VqVector2T<float> projectCameraWithGlobalTransform(const VqVector3T<double>& point, bool flip) const;
    VqVector2T<float> projectCameraWithGlobalTransform(const VqVector4T<double>& point, bool flip) const;
    VqVector2T<float> projectCameraWithGlobalTransform(const VqVector3T<float>& point, bool flip) const;
    VqVector2T<float> projectCameraWithGlobalTransform(const VqVector4T<float>& point, bool flip) const;
    /// The pixel position with the depth (0 near, 1 far) as z; (0, 0, 1) for a point in the plane of the eye.
    VqVector3T<double> getDeviceCoordinates(const VqVector4T<double>& point, bool flip) const;
    /// The rectangle around the box's projected corners, with rows counted from the top.
    VqBox2D toViewportBounds(const VqBox& box) const;
    /// The inverse of `getDeviceCoordinates`. For a point at infinity `ok` is false and the result zero.
    VqVector3T<double> unProjectCamera(const VqVector4T<double>& device, bool& ok, bool flip) const;
    VqVector3T<double> unProjectCamera(const VqVector3T<double>& device, bool& ok, bool flip) const;
    VqVector3T<double> unProjectCameraWithGlobalTransform(const VqVector4T<double>& device, bool& ok, bool flip) const;
    VqVector3T<double> unProjectCameraWithGlobalTransform(const VqVector3T<double>& device, bool& ok, bool flip) const;
    /// The ray through a pixel (rows from the top): its origin on the near plane and its unit direction.
    void createRay(int x, int y, VqVector3T<double>& origin, VqVector3T<double>& direction) const;
    void createRayWithGlobalTransform(int x, int y, VqVector3T<double>& origin, VqVector3T<double>& direction) const;
    /// Whether the camera looks along a world axis.
    bool isSideView() const;

    // Matrices

    const VqProjection& getProjectionMatrix() const { return m_projection; }
    const VqTransform& getTranslationMat() const { return m_translationMatrix; }
    const VqRotationMatrix& getRotationMat() const { return m_rotationMatrix; }
    /// The model-view: world to eye.
    const VqTransform& getCameraTransform() const { return m_world.modelView; }
    const VqProjection& getCameraModelViewProjectionMat() const { return m_world.combined; }
    const VqProjection& getInvModelViewProjectionMat() const { return m_world.invCombined; }
    const VqTransform& getInvModelViewMat() const { return m_world.invModelView; }
    const VqTransform& getCameraTransformWithGlobalTransform() const { return m_global.modelView; }
    const VqProjection& getModelViewProjectionWithGlobalTransform() const { return m_global.combined; }
    const VqProjection& getInvModelViewProjectionWithGlobalTransform() const { return m_global.invCombined; }
    const VqTransform& getGlobalWorldTransformMat() const { return m_upAxisMatrix; }
    const VqTransform& getUpAxisMatrix() const { return m_upAxisMatrix; }
    alFrustum& getFrustum() { return m_world.frustum; }
    const alFrustum& getFrustum() const { return m_world.frustum; }

protected:
    static constexpr int upAxisCount = 6;

    /// A model-view with all that follows from it under the projection.
    struct Matrices {
        void derive(const VqProjection& projection);

        VqTransform modelView;
        VqTransform invModelView;
        VqProjection combined;
        VqProjection invCombined;
        alFrustum frustum;
    };

    void copyFrom(const alCamera& source) { *this = source; }
    /// Chooses up axis 1, which leaves the world as it is.
    void initUpAxisMatrix() { chooseUpAxisMatrix(1); }
    /// `upAxis` runs from 1 to `upAxisCount`.
    void chooseUpAxisMatrix(int upAxis);
    /// The vertical half angle, in degrees, that goes with the field of view `fov`.
    static double verticalFieldOfView(double fov, double aspect);

    VqProjection m_projection;
    VqTransform m_translationMatrix;
    Matrices m_world;
    double m_fov = 45.0;
    double m_aspect = 1.0;
    int m_width = 0;
    int m_height = 0;

private:
    void setRotationMatrix(const VqRotationMatrix& rotation);
    VqVector3T<double> toDevice(const Matrices& matrices, const VqVector4T<double>& point, bool flip) const;
    VqVector3T<double> fromDevice(const Matrices& matrices, const VqVector4T<double>& device, bool& ok,
                                  bool flip) const;
    void rayThrough(const Matrices& matrices, int x, int y, VqVector3T<double>& origin,
                    VqVector3T<double>& direction) const;

    VqVector3T<double> m_up{0.0, 0.0, 1.0};
    VqVector3T<double> m_side;
    VqVector3T<double> m_view{0.0, 5.0, 1.0};
    VqVector3T<double> m_camOffset;
    VqRotationMatrix m_rotationMatrix;
    VqTransform m_upAxisMatrix;
    Matrices m_global;
    double m_nearClip = 0.0;
    double m_farClip = 0.0;
};

} // namespace Calvenor::Vistrane::Engine
