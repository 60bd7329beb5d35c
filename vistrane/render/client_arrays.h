#pragma once

// What the renderer's drawing operations share. For source files only.

#include <vistrane/platform/math/math.h>
#include <vistrane/render/gl.h>

#include <span>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Fixed-function vertex arrays in the caller's memory; those left null are not used.
struct ClientArrays {
    const VqVector3f* points = nullptr;
    const VqVector4f* colours = nullptr;
    const void* texCoords = nullptr; ///< Floats.
    int texComponents = 2;
    int stride = 0;

    /// Enables the arrays for this one draw call.
    void draw(GLenum mode, int count) const;
};

/// A width below 1 keeps the current one, and raises no error.
inline void setLineWidth(int width) {
    if (width > 0)
        glLineWidth(static_cast<float>(width));
}

void drawInColour(GLenum mode, std::span<const VqVector3f> points, const VqVector4f& colour);

/// `segments` + 1 points, the last equal to the first; none for fewer than one segment.
/// The centre is added before the points are narrowed to floats.
template <class T>
std::vector<VqVector3f> circleOutline(const VqVector3T<T>& axis, const VqVector3T<T>& centre, T radius, int segments) {
    if (segments < 1)
        return {};
    std::vector<VqVector3T<T>> circle(segments);
    VqMath::generateCircle(axis, radius, circle.data(), segments);
    std::vector<VqVector3f> outline;
    outline.reserve(circle.size() + 1);
    for (const auto& point : circle)
        outline.emplace_back(point + centre);
    outline.push_back(outline.front());
    return outline;
}

} // namespace Calvenor::Vistrane::Engine
