#pragma once

// What every spatial filter must satisfy, for regions that lie within a few metres of the origin.

#include <support/random.h>

#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/projection.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numbers>
#include <vector>

namespace support {

using PointTest = std::function<bool(const VqVector3d&)>;
using BoxTest = std::function<FilterResult(const VqBox&)>;

/// Keeps a reference to `filter`.
inline PointTest pointTestOf(const Calvenor::Vistrane::Data::VqSpatialFilter& filter) {
    return [&filter](const VqVector3d& point) { return filter.checkPoint(point) == FilterResult::Inside; };
}

/// Both hold the same of many random points, which are neither all nor none.
inline void expectSameRegion(const PointTest& actual, const PointTest& expected) {
    constexpr int samples = 1500;
    Random random;
    int inside = 0;
    for (int i = 0; i < samples; ++i) {
        const VqVector3d point = random.vector(-5, 5);
        ASSERT_EQ(actual(point), expected(point)) << "at " << point.x << ' ' << point.y << ' ' << point.z;
        inside += expected(point);
    }
    EXPECT_GT(inside, 10);
    EXPECT_LT(inside, samples - 10);
}

/// A box that is called inside or outside is so at every sampled point, and all three answers occur.
inline void expectSoundBoxes(const BoxTest& classify, const PointTest& contains) {
    Random random;
    std::map<FilterResult, int> answers;
    for (int i = 0; i < 600; ++i) {
        const VqBox box = random.box(i % 2 ? 5 : 2, i % 3 ? 0.5 : 6);
        const FilterResult answer = classify(box);
        ++answers[answer];
        for (int sample = 0; answer != FilterResult::Intersects && sample < 20; ++sample) {
            const VqVector3d point = sample < VqBox::cornerCount ? box.getCorner(sample) : random.pointIn(box);
            ASSERT_EQ(contains(point), answer == FilterResult::Inside) << "box " << i;
        }
    }
    EXPECT_EQ(answers.size(), 3u);
}

inline void expectSoundBoxes(const Calvenor::Vistrane::Data::VqSpatialFilter& filter) {
    expectSoundBoxes([&](const VqBox& box) { return filter.checkBox(box); }, pointTestOf(filter));
}

/// A moved clone answers at T(p) as `filter` does at p, for points and for boxes.
inline void expectFollows(const Calvenor::Vistrane::Data::VqSpatialFilter& filter, const VqTransform& transform) {
    const auto moved = filter.clone();
    moved->transformBy(transform);
    expectSameRegion([&](const VqVector3d& p) { return pointTestOf(*moved)(transform * p); }, pointTestOf(filter));
    expectSoundBoxes([&](const VqBox& box) { return moved->checkBox(box.getTransformed(transform)); },
                     pointTestOf(filter));
}

/// A concave lasso on the screen of a camera that looks at the origin.
struct Lasso {
    Lasso() { projection.setPerspective(25, 1.25, 0.5, 100); }

    /// By the angle that the outline turns through, seen from the projected point.
    bool contains(const VqVector3d& point) const {
        const VqVector3d projected = projection.transformPoint(view * point);
        const VqVector2d p(projected.x, projected.y);
        double angle = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const VqVector2d a = outline[i] - p, b = outline[(i + 1) % outline.size()] - p;
            angle += std::atan2(a.cross(b), a.dot(b));
        }
        return std::abs(projected.z) <= 1 && std::abs(angle) > std::numbers::pi;
    }

    std::vector<VqVector2d> outline = {{-0.5, -0.5}, {0.5, -0.625}, {0.625, 0.5}, {0.125, 0.125}, {-0.375, 0.625}};
    VqTransform view = VqTransform::lookAt({9, -7, 6}, {}, {0, 0, 1});
    VqProjection projection;
};

} // namespace support
