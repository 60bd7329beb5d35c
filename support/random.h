#pragma once

#include <vistrane/platform/math/box.h>

#include <random>

namespace support {

using namespace Calvenor::Vistrane::Foundation;

/// Repeatable random values for tests and benchmarks.
class Random {
public:
    explicit Random(unsigned seed = 1) : m_engine(seed) {}

    double real(double low, double high) { return std::uniform_real_distribution(low, high)(m_engine); }
    /// Both bounds can be drawn.
    int integer(int low, int high) { return std::uniform_int_distribution(low, high)(m_engine); }

    VqVector3d vector(double low, double high) { return {real(low, high), real(low, high), real(low, high)}; }
    VqVector3d direction() {
        std::normal_distribution<double> normal;
        return VqVector3d{normal(m_engine), normal(m_engine), normal(m_engine)}.normalized();
    }
    VqVector3d pointIn(const VqBox& box) {
        const VqVector3d &min = box.getMin(), &max = box.getMax();
        return {real(min.x, max.x), real(min.y, max.y), real(min.z, max.z)};
    }
    /// A box whose minimum lies within `reach` of the origin on each axis.
    VqBox box(double reach, double maxSize) {
        const VqVector3d min = vector(-reach, reach);
        return {min, min + vector(0, maxSize)};
    }
    /// A rigid motion that turns about all three axes.
    VqTransform pose(double reach) { return VqTransform{VqRotationMatrix(vector(-180, 180)), vector(-reach, reach)}; }

    std::mt19937& engine() { return m_engine; }

private:
    std::mt19937 m_engine;
};

} // namespace support
