/*
 * Describes the tree of elements that an orbit camera is saved as: an active viewport around one
 * camera group, whose children carry a single value or vector each, while the orientation writes
 * its quaternion as four attributes.
 */
#pragma once

#include <vistrane/state/common_elements.h>

namespace Calvenor::Vistrane::Engine {

class CvqpOrientation : public Element<L"Orientation"> {
public:
    CvqpOrientation() = default;
    CvqpOrientation(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}

    // The names are lower case, unlike those of CvqpColor, and XML tells the two apart.
    void writeAttributes(CxmlWriter* writer) const override {
        writeAttributeList(writer, {{L"x", x}, {L"y", y}, {L"z", z}, {L"w", w}});
    }

    // The default is the zero quaternion, not the identity (0, 0, 0, 1); CameraNode loads it as no
    // rotation.
    double x = 0, y = 0, z = 0, w = 0;
};

using CvqpCenter = UpperCaseVectorElement<L"Center">;
using CvqpDistance = DoubleElement<L"Distance">;
using CvqpOrthographic = UIntElement<L"Orthographic">;
using CvqpNearPlane = DoubleElement<L"NearPlane">;
using CvqpFarPlane = DoubleElement<L"FarPlane">;
using CvqpFieldOfView = DoubleElement<L"FieldOfView">;
using CvqpUpAxis = UIntElement<L"UpAxis">;

class CvqpAlArcBallCamera
    : public GroupElement<L"alArcBallCamera", CvqpOrientation, CvqpCenter, CvqpDistance, CvqpOrthographic, CvqpVisible,
                          CvqpNodeName, CvqpNearPlane, CvqpFarPlane, CvqpFieldOfView, CvqpUpAxis> {};

/// The top element that a host hands to the orbit camera's `onSave`.
class CvqpActiveViewport : public Element<L"ActiveViewport", CvqpAlArcBallCamera> {};

} // namespace Calvenor::Vistrane::Engine
