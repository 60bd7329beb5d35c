/*
 * Supplies the math helpers that need a random engine, the geometry kernel or trigonometry. Both
 * circle overloads share one template that computes in double and narrows only when a point is
 * stored. The caller owns the output arrays and must size them for the points written.
 */
#include <vistrane/platform/math/math.h>

#include <vistrane/platform/math/kernel_conversions.h>

#include <algorithm>
#include <random>

namespace Calvenor::Vistrane::Foundation::VqMath {
namespace {

std::mt19937& generator() {
    thread_local std::mt19937 engine{std::random_device()()};
    return engine;
}

template <typename T>
void fillCircle(const VqVector3d& axis, double radius, VqVector3T<T>* points, int segments) {
    const VqVector3d normal = axis == VqVector3d() ? VqVector3d(0, 0, 1) : axis.normalized();
    const VqVector3d u = toVqVector(toXoGeVector(normal).orthogonalUnit());
    // Crossing in this order makes u, v and the normal right-handed, which sets the sense of the
    // turn.
    const VqVector3d v = normal.cross(u);
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        points[i] = VqVector3T<T>((u * std::cos(angle) + v * std::sin(angle)) * radius);
    }
}

} // namespace

bool areParallel(const VqVector3d& a, const VqVector3d& b, double tolerance) {
    const double lengths = a.length() * b.length();
    // The cross product is as long as both lengths times the sine, so lengths of 2 and 3 with a
    // tolerance of 0.01 allow up to 0.06.
    return lengths > 0 && a.cross(b).length() <= tolerance * lengths;
}

int random(int low, int high) {
    // The distribution requires ordered bounds, so random(5, 2) draws from 2 to 5.
    return std::uniform_int_distribution(std::min(low, high), std::max(low, high))(generator());
}

float random(float low, float high) {
    return std::uniform_real_distribution(std::min(low, high), std::max(low, high))(generator());
}

void generateCircle(const VqVector3f& axis, float radius, VqVector3f* points, int segments) {
    fillCircle(VqVector3d(axis), radius, points, segments);
}

void generateCircle(const VqVector3d& axis, double radius, VqVector3d* points, int segments) {
    fillCircle(axis, radius, points, segments);
}

void generateArc(const VqVector2f& centre, float radius, float start, float end, VqVector2f* points, int segments) {
    for (int i = 0; i <= segments; ++i) {
        // Taking start directly also keeps zero segments from dividing 0 by 0.
        const float angle = i == 0 ? start : lerp(start, end, static_cast<float>(i) / static_cast<float>(segments));
        points[i] = centre + VqVector2f(std::cos(angle), std::sin(angle)) * radius;
    }
}

} // namespace Calvenor::Vistrane::Foundation::VqMath
