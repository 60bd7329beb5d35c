#include <vistrane/project/coordinate_frames.h>

#include <vistrane/project/engine_state.h>

#include <cmath>

namespace Calvenor::Vistrane::Engine {
namespace {

// Every conversion is made of two steps, `mapped` and `shifted`, which each kind of value takes in its own way.

VqVector3d mapped(const VqTransform& transform, const VqVector3d& point) {
    return transform * point;
}
VqBox mapped(const VqTransform& transform, const VqBox& box) {
    return box.getTransformed(transform);
}
VqTransform mapped(const VqTransform& transform, const VqTransform& placement) {
    return transform * placement;
}
VqOrientedBoundingBox mapped(const VqTransform& transform, const VqOrientedBoundingBox& box) {
    return {transform * box.getTransform(), box.getSize()};
}

VqVector3d shifted(const VqVector3d& point, const VqVector3d& offset) {
    return point + offset;
}
VqBox shifted(const VqBox& box, const VqVector3d& offset) {
    return box.getTranslated(offset);
}
VqTransform shifted(VqTransform placement, const VqVector3d& offset) {
    return placement.translate(offset);
}
VqOrientedBoundingBox shifted(const VqOrientedBoundingBox& box, const VqVector3d& offset) {
    return {shifted(box.getTransform(), offset), box.getSize()};
}

/// The type in which a value is converted.
template <class T>
using Precise = std::conditional_t<std::same_as<T, VqVector3f>, VqVector3d, T>;

} // namespace

bool VqWorldCoordInfo::setGeoReference(const VqVector3T<double>& geoReference) {
    if (!geoReference.isFinite())
        return false;
    m_geoReference = geoReference;
    return true;
}

bool VqWorldCoordInfo::setToGlobalFromWorld(const VqTransform& transform) {
    if (!transform.hasInverse())
        return false;
    m_toGlobalFromWorld = transform;
    m_toWorldFromGlobal = transform.getInverse();
    return true;
}

template <FrameValue T>
T VqWorldCoordInfo::worldToGeoGlobal(const T& value) const {
    return T(mapped(m_toGlobalFromWorld, Precise<T>(value)));
}

template <FrameValue T>
T VqWorldCoordInfo::geoGlobalToWorld(const T& value) const {
    return T(mapped(m_toWorldFromGlobal, Precise<T>(value)));
}

template <FrameValue T>
T VqWorldCoordInfo::worldToGlobal(const T& value) const {
    return T(mapped(m_toGlobalFromWorld, shifted(Precise<T>(value), -m_geoReference)));
}

template <FrameValue T>
T VqWorldCoordInfo::globalToWorld(const T& value) const {
    return T(shifted(mapped(m_toWorldFromGlobal, Precise<T>(value)), m_geoReference));
}

template <PreciseFrameValue T>
T VqWorldCoordInfo::globalToGeoGlobal(const T& value) const {
    return worldToGeoGlobal(globalToWorld(value));
}

template <PreciseFrameValue T>
T VqWorldCoordInfo::geoGlobalToGlobal(const T& value) const {
    return worldToGlobal(geoGlobalToWorld(value));
}

#define INSTANTIATE_FOR_PRECISE_VALUES(conversion)                                                                     \
    template VqVector3d VqWorldCoordInfo::conversion(const VqVector3d&) const;                                         \
    template VqBox VqWorldCoordInfo::conversion(const VqBox&) const;                                                   \
    template VqOrientedBoundingBox VqWorldCoordInfo::conversion(const VqOrientedBoundingBox&) const;                   \
    template VqTransform VqWorldCoordInfo::conversion(const VqTransform&) const
#define INSTANTIATE_FOR_ALL_VALUES(conversion)                                                                         \
    INSTANTIATE_FOR_PRECISE_VALUES(conversion);                                                                        \
    template VqVector3f VqWorldCoordInfo::conversion(const VqVector3f&) const

INSTANTIATE_FOR_ALL_VALUES(worldToGeoGlobal);
INSTANTIATE_FOR_ALL_VALUES(geoGlobalToWorld);
INSTANTIATE_FOR_ALL_VALUES(worldToGlobal);
INSTANTIATE_FOR_ALL_VALUES(globalToWorld);
INSTANTIATE_FOR_PRECISE_VALUES(globalToGeoGlobal);
INSTANTIATE_FOR_PRECISE_VALUES(geoGlobalToGlobal);

VqVector3d VqWorldCoordInfo::worldDirection2GlobalDirection(const VqVector3d& direction) const {
    return m_toGlobalFromWorld.rotateOnly(direction);
}

VqVector3d VqWorldCoordInfo::globalDirection2worldDirection(const VqVector3d& direction) const {
    return m_toWorldFromGlobal.rotateOnly(direction);
}

VqVector3d VqCoordConverter::worldDirection2GlobalDirection(const VqEngineState* state, const VqVector3d& direction) {
    return framesOf(state).worldDirection2GlobalDirection(direction);
}

VqVector3d VqCoordConverter::globalDirection2worldDirection(const VqEngineState* state, const VqVector3d& direction) {
    return framesOf(state).globalDirection2worldDirection(direction);
}

const VqWorldCoordInfo& VqCoordConverter::framesOf(const VqEngineState* state) {
    return *state->getWorldCoordInfo();
}

void EngineGlobalTransformation::setImpMatrix(const VqTransform& matrix) {
    m_matrix = matrix;
    m_inverseMatrix = matrix.getInverse();
    m_scale = {getSide(matrix).length(), getUp(matrix).length(), getView(matrix).length()};
}

double EngineGlobalTransformation::getScale() const {
    return std::sqrt(m_scale.lengthSquared() / 3);
}

} // namespace Calvenor::Vistrane::Engine
