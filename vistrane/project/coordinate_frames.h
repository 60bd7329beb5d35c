#pragma once

// The engine's three frames. With G the geo reference and T the to-global-from-world transform:
//
//   world        where the surveyor's coordinates are, possibly millions of metres from the origin
//   global       T (world - G): where scans are placed, culled, drawn and picked, small enough for floats
//   geo-global   T world: the global frame's axes without the shift
//
// Until the host sets G or T, the three are the same.

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/oriented_box.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>

#include <concepts>

namespace Calvenor::Vistrane::Engine {

class VqEngineState;

/// What can be carried between any two frames. A float point is too coarse for the geo-global frame's own conversions.
template <class T>
concept PreciseFrameValue = std::same_as<T, VqVector3T<double>> || std::same_as<T, VqBox> ||
    std::same_as<T, VqOrientedBoundingBox> || std::same_as<T, VqTransform>;

/// What can be carried to and from the world frame. Float points are converted in double precision.
template <class T>
concept FrameValue = PreciseFrameValue<T> || std::same_as<T, VqVector3T<float>>;

/// The values that link the frames. Only the host sets them, and not while points are loading; it gives the project
/// the same two values. Convert through `VqEngineState` or `VqCoordConverter`.
class VqWorldCoordInfo {
public:
    /// False, and the frames as they were, for a geo reference that is not finite: no value could be carried through
    /// it and back.
    bool setGeoReference(const VqVector3T<double>& geoReference);
    const VqVector3T<double>& getGeoReference() const { return m_geoReference; }

    /// False, and the frames as they were, for a transform without an inverse (`VqTransform::hasInverse`): the engine
    /// carries values both ways between the frames.
    bool setToGlobalFromWorld(const VqTransform& transform);
    const VqTransform& getToGlobalFromWorld() const { return m_toGlobalFromWorld; }
    const VqTransform& getToWorldFromGlobal() const { return m_toWorldFromGlobal; }

private:
    friend class VqCoordConverter;
    friend class VqEngineState;

    template <FrameValue T>
    T worldToGeoGlobal(const T& value) const;
    template <FrameValue T>
    T geoGlobalToWorld(const T& value) const;
    template <FrameValue T>
    T worldToGlobal(const T& value) const;
    template <FrameValue T>
    T globalToWorld(const T& value) const;
    template <PreciseFrameValue T>
    T globalToGeoGlobal(const T& value) const;
    template <PreciseFrameValue T>
    T geoGlobalToGlobal(const T& value) const;
    VqVector3T<double> worldDirection2GlobalDirection(const VqVector3T<double>& direction) const;
    VqVector3T<double> globalDirection2worldDirection(const VqVector3T<double>& direction) const;

    VqVector3T<double> m_geoReference;
    VqTransform m_toGlobalFromWorld;
    VqTransform m_toWorldFromGlobal;
};

/// Converts through the frames of `state`, which must not be null. A box comes back as the bounds of its image, so
/// it grows under a rotation; an empty box stays empty. Directions are turned and scaled, never shifted.
class VqCoordConverter {
public:
    template <FrameValue T = VqVector3T<double>>
    static T worldToGeoGlobal(const VqEngineState* state, const T& value) {
        return framesOf(state).worldToGeoGlobal(value);
    }
    template <FrameValue T = VqVector3T<double>>
    static T geoGlobalToWorld(const VqEngineState* state, const T& value) {
        return framesOf(state).geoGlobalToWorld(value);
    }
    template <FrameValue T = VqVector3T<double>>
    static T worldToGlobal(const VqEngineState* state, const T& value) {
        return framesOf(state).worldToGlobal(value);
    }
    template <FrameValue T = VqVector3T<double>>
    static T globalToWorld(const VqEngineState* state, const T& value) {
        return framesOf(state).globalToWorld(value);
    }
    template <PreciseFrameValue T = VqVector3T<double>>
    static T globalToGeoGlobal(const VqEngineState* state, const T& value) {
        return framesOf(state).globalToGeoGlobal(value);
    }
    template <PreciseFrameValue T = VqVector3T<double>>
    static T geoGlobalToGlobal(const VqEngineState* state, const T& value) {
        return framesOf(state).geoGlobalToGlobal(value);
    }
    static VqVector3T<double> worldDirection2GlobalDirection(const VqEngineState* state,
                                                             const VqVector3T<double>& direction);
    static VqVector3T<double> globalDirection2worldDirection(const VqEngineState* state,
                                                             const VqVector3T<double>& direction);

private:
    static const VqWorldCoordInfo& framesOf(const VqEngineState* state);
};

/// A transform kept together with its inverse and its scale, for the host's own use.
class EngineGlobalTransformation {
public:
    void setImpMatrix(const VqTransform& matrix);
    const VqTransform& getMatrix() const { return m_matrix; }
    const VqTransform& getInverseMatrix() const { return m_inverseMatrix; }

    /// The root mean square of the lengths of the three axes: the factor itself for a uniform scale.
    double getScale() const;

private:
    VqTransform m_matrix;
    VqTransform m_inverseMatrix;
    VqVector3T<double> m_scale{1.0, 1.0, 1.0};
};

} // namespace Calvenor::Vistrane::Engine
