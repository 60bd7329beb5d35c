#pragma once

#include <vistrane/platform/math/rotation.h>
#include <vistrane/platform/math/vector.h>

namespace Calvenor::Vistrane::Engine {

/// The virtual ball over the middle of a viewport that turns pointer drags into rotations.
class ArcBall {
public:
    /// How a drag is constrained. Any other value leaves it free.
    enum LockAxis : int { Free = 0, VerticalOnly = 1, HorizontalOnly = 2, AboutViewAxis = 3 };

    /// Centres the ball in a viewport, with a radius of 0.4 of its shorter side.
    void setSize(int width, int height);

    /// The unit vector under a pixel position (rows from the bottom); a position beside the ball gives its rim.
    VqVector3T<double> mouseOnSphere(const VqVector3T<double>& pixel, int lockAxis) const;
    /// The rotation by twice the arc between two points of the ball.
    static VqQuaternion mapBallFromPoints(const VqVector3T<double>& from, const VqVector3T<double>& to);
    /// The ends of an arc that gives the rotation `q`, starting on the rim.
    static void mapToBallPoints(const VqQuaternion& q, VqVector3T<double>& arcFrom, VqVector3T<double>& arcTo);

private:
    VqVector2T<float> m_center;
    float m_inverseRadius = 0.0f;
};

} // namespace Calvenor::Vistrane::Engine
