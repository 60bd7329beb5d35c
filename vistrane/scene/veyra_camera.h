#pragma once

#include <vistrane/scene/arc_ball.h>
#include <vistrane/scene/camera.h>

#include <array>
#include <cstdint>

namespace Calvenor::Vistrane::Engine {

struct CameraNode;

/// The pointer as the host last saw it. The camera reads only `x` and `y`; the rest is the host's to use.
struct alVeyraMouse {
    std::uint8_t state = 0;
    double x = 0.0;
    double y = 0.0; ///< In window pixels from the top.
    std::array<double, 4> hostValues{};
    std::array<int, 2> hostFlags{};
};

/// The orbit camera of every viewport: it looks at a centre from a distance, and an arc-ball turns it.
///
/// Changes take effect through `calcProjection`, `calcModelviewMat` and `apply`, in that order, which is what
/// `alViewport::updateViewport` runs. A setter that answers false has changed nothing: the value was refused or was
/// already in place. A quaternion of no length is taken as the identity.
class alVeyraCamera : public alCamera {
public:
    alVeyraCamera();

    alSceneNode* onCopy() override;
    /// The three moves shift the centre along the axes of the current model-view.
    void moveForward(float distance) override;
    void moveSideward(float distance) override;
    void moveUpward(float distance) override;
    void setSize(int width, int height) override;
    /// Makes the model-view from orientation, distance and centre.
    void calcModelviewMat() override;
    void onSave(CvqpActiveViewport* parent) const override;
    /// A near plane, far plane, field of view or up axis that its setter refuses keeps its present value.
    void onLoad(const CameraNode& record);

    // Projection

    /// Sets the size and makes the projection. An orthographic view is twice the distance wide, and reaches from
    /// minus the far plane to the far plane.
    void calcProjection(int width, int height);
    /// The same, but an orthographic view has the given size in world units.
    void calcProjection(int width, int height, double viewWidth, double viewHeight);
    /// The same as the first form, with a new field of view and new clip planes.
    void calcProjection(float fov, int width, int height, float nearPlane, float farPlane);
    /// Half the width of the view at the centre, in world units. After `setOrtho` it needs a new projection.
    float getRight() const;
    /// `getRight` over the aspect ratio.
    float getTop() const;
    double getCameraNearPlane() const { return m_nearPlane; }
    double getCameraFarPlane() const { return m_farPlane; }
    /// The half angle across the longer side of the viewport, in degrees.
    double getCameraFieldOfView() const { return m_fov; }
    double getCameraVerticalFieldOfView() const { return verticalFieldOfView(m_fov, m_aspect); }
    /// Takes any finite value: an orthographic camera has a negative near plane.
    bool setCameraNearPlane(double nearPlane);
    /// Refuses a far plane before the near plane.
    bool setCameraFarPlane(double farPlane);
    /// Refuses an angle that gives no projection: all but those strictly between 0 and 90 degrees.
    bool setCameraFieldOfView(double degrees);
    bool isOrtho() const { return m_ortho; }
    void setOrtho(bool ortho) { m_ortho = ortho; }
    /// The vertical stretch of an orthographic view.
    void setYScale(float scale) { m_yScale = scale; }
    float getYscale() const { return m_yScale; }
    void zoomYAxis(double factor) { m_yScale = static_cast<float>(m_yScale * factor); }
    /// One of the six up axes, 1 to 6, which gives the global world transform. Any other number is stored and keeps
    /// the transform in place; one below 1 is refused, though, while the field of view is wider than 6 degrees.
    bool setUpAxis(int upAxis);
    int getUpAxis() const { return m_upAxis; }

    // Pose

    void setCenter(const VqVector3T<double>& center) { m_center = center; }
    void setCenter(double x, double y, double z) { m_center = {x, y, z}; }
    const VqVector3T<double>& getCenter() const { return m_center; }
    /// Kept in single precision.
    void setDistance(double distance) { m_distance = static_cast<float>(distance); }
    double getDistance() const { return m_distance; }
    void setOrientation(float x, float y, float z, float w);
    void setOrientation(const VqQuaternion& orientation);
    /// The rotation from world to eye.
    const VqQuaternion& getCurrentOrientation() const { return m_orientation; }
    /// Back to the settings of a new camera. Its size, position and matrices stay until they are next made.
    void resetCamera();
    /// Remembers centre and distance.
    void backupCameraPosition();
    const VqVector3T<double>& getBackupCenter() const { return m_backupCenter; }
    double getBackupDistance() const { return m_backupDistance; }
    /// Multiplies the distance.
    void zoom(double factor) { m_distance *= static_cast<float>(factor); }
    /// Looks at the box's centre from as far as the larger of its x and y spans. An empty box is ignored.
    void zoomExtents(const VqBox& box);
    void slideLeftRight(double distance);
    void slideUpDown(double distance);
    /// Slides the centre parallel to the screen until `target` is in the middle of the view.
    void centerTarget(const VqVector3T<double>& target);
    /// Stores the model-view and derives nothing from it.
    void setModelViewMat(const VqTransform& modelView) { m_world.modelView = modelView; }
    /// Takes the orientation and centre that give `modelView` at the present distance.
    void setModelViewMatrix(const VqTransform& modelView);
    /// The same for a model-view that includes the global world transform.
    void setGlobalModelViewMatrix(const VqTransform& modelView);
    /// Takes the rotation of `pose`, a distance of 1, and `position` less the view vector of `pose` as the centre.
    void setCamPosition(const VqVector3T<double>& position, const VqTransform& pose);
    /// Makes the model-view and moves the node to the eye.
    void calcPosition();
    /// Brings the node's pose, every derived matrix and the frusta in line with the projection and the model-view.
    void apply();
    /// `apply` without touching the node's pose.
    void applyAutoCam();
    /// Whether distance, centre and orientation agree within 0.001.
    bool equals(const alVeyraCamera& other) const;
    /// Takes the target's pose and kind of projection. With `animate` it glides there, blocking for one second.
    void setTo(const alVeyraCamera& target, bool animate);
    /// Moves the fraction `t` of the remaining way towards the target.
    void interpolate_R(const alVeyraCamera& target, float t);

    // Dragging: write the pointer into `getMouse`, then call `mouseDown`, `updateMouse` for each move, and `mouseUp`

    alVeyraMouse* getMouse() { return &m_mouse; }
    void mouseDown();
    /// Notes the pointer without turning the camera.
    void mouse();
    void updateMouse();
    void mouseUp();
    /// Turns the camera to follow the pointer last noted.
    void update();
    bool isDragging() const { return m_dragging; }
    void setDragging(bool dragging) { m_dragging = dragging; }
    /// An `ArcBall::LockAxis`.
    void setLockAxis(int axis) { m_lockAxis = axis; }
    int getLockAxis() const { return m_lockAxis; }
    /// Locks drags to horizontal motion, or frees them.
    bool setLock(bool lock);
    bool getLock() const { return m_lockAxis == ArcBall::HorizontalOnly; }

protected:
    /// Takes everything but the lock axis and the backup.
    void copyFrom(const alVeyraCamera& source);

private:
    void beginDrag(int x, int y);
    void endDrag(int x, int y);
    void remapScreenCoords(int x, int y);
    void projectOrthographic(double right, double top);
    void moveNodeToEye();

    VqVector3T<double> m_center;
    VqVector3T<double> m_backupCenter;
    float m_distance{};
    float m_backupDistance{};
    float m_yScale{};
    VqQuaternion m_orientation;
    VqQuaternion m_dragOrientation;
    VqQuaternion m_dragStartOrientation;
    ArcBall m_ball;
    VqVector3T<double> m_mousePoint;
    VqVector3T<double> m_dragStartOnBall;
    alVeyraMouse m_mouse;
    double m_rightExtent{}; ///< Of the last projection made.
    double m_nearPlane{};
    double m_farPlane{};
    int m_lockAxis{};
    int m_upAxis{};
    bool m_dragging{};
    bool m_ortho{};
};

} // namespace Calvenor::Vistrane::Engine
