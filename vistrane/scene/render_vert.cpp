/*
 * Blends two face corners member by member.
 */
#include <vistrane/scene/render_vert.h>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Exactly `a` or `b` at the ends and beyond them.
template <class Vector>
Vector blend(const Vector& a, const Vector& b, float t) {
    // Returning the end itself avoids rounding, so a blend at t = 1 matches `b` exactly.
    return t <= 0.0f ? a : t >= 1.0f ? b : Vector::lerp(a, b, t);
}

} // namespace

// Each member is computed from the same member of the sources, so the target may itself be `a` or
// `b`.
void alRenderVert::lerp(const alRenderVert& a, const alRenderVert& b, float t) {
    position = blend(a.position, b.position, t);
    vector1 = blend(a.vector1, b.vector1, t);
    normal = blend(a.normal, b.normal, t);
    vector3 = blend(a.vector3, b.vector3, t);
    vector4 = blend(a.vector4, b.vector4, t);
    uv1 = VqVector2f::lerp(a.uv1, b.uv1, t);
    uv2 = VqVector2f::lerp(a.uv2, b.uv2, t);
}

} // namespace Calvenor::Vistrane::Engine
