#pragma once

#include <vistrane/platform/math/vector.h>

namespace Calvenor::Vistrane::Engine {

/// A corner of a face. Apart from position and normal its vectors are the host's: they are only carried along.
struct alRenderVert {
    static constexpr int selectedFlag = 1;

    /// Becomes the blend of `a` (t = 0) and `b` (t = 1), keeping its own flags. Beyond the ends the position and the
    /// 3-vectors are those of the nearer end, whereas the texture positions `uv1` and `uv2` run on along their line.
    void lerp(const alRenderVert& a, const alRenderVert& b, float t);
    void copyVertInfo(const alRenderVert* source) { *this = *source; }
    void setSelected(bool selected) { flags = selected ? flags | selectedFlag : flags & ~selectedFlag; }
    bool isSelected() const { return (flags & selectedFlag) != 0; }

    VqVector3T<double> position; ///< In the world, for a face of a mesh.
    VqVector3T<float> vector1;
    VqVector3T<float> normal; ///< Written by the face's `calculatePlane`.
    VqVector3T<float> vector3;
    VqVector3T<float> vector4;
    VqVector2T<float> uv1;
    VqVector2T<float> uv2;
    int flags = 0;
};

} // namespace Calvenor::Vistrane::Engine
