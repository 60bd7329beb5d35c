/*
 * Finds the world point at or near a pixel by reading a square window of the position attachment
 * back into memory. `readPositionWindow` clips the window to the target, `collectPickPoints` keeps
 * the texels that hold a point, and one of two searches chooses among them: by pixel ring, or by
 * distance from the eye and then from the pixel. Both end in `deliver`, so a miss zeroes the
 * result.
 */
#include <vistrane/render/gl.h>
#include <vistrane/render/render_target.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <tuple>

namespace Calvenor::Vistrane::Engine {
namespace {

// A texel holds a point when the magnitude of its w is above the search's threshold.
constexpr double ringThreshold = 1e-6;
constexpr double windowThreshold = 1e-5;

struct PickPoint {
    VqVector3d position;
    // 64 bits wide because the squares outgrow an int: an offset of 50000 already gives
    // 2,500,000,000.
    std::int64_t dx, dy; ///< Pixels from the centre of the window.

    std::int64_t ring() const { return std::max(std::abs(dx), std::abs(dy)); }
    std::int64_t offsetSquared() const { return dx * dx + dy * dy; }
};

/// The pixels within `radius` of `centre` that lie in [0, size).
struct Span {
    // With centre 1, radius 3 and size 100, `first` is 0, `count` 5 and `firstOffset` -1. A span
    // wholly outside, or a negative radius, gets count 0, since the end is never clamped below
    // `first`.
    Span(std::int64_t centre, std::int64_t radius, std::int64_t size)
        : first(static_cast<int>(std::clamp<std::int64_t>(centre - radius, 0, size))),
          count(static_cast<int>(std::clamp<std::int64_t>(centre + radius + 1, first, size)) - first),
          firstOffset(first - centre) {}

    // Must stay declared ahead of the other two, whose initialisers read it.
    int first;
    int count;
    std::int64_t firstOffset;
};

void readAttachment(GLuint framebuffer, int attachment, int x, int y, int width, int height, GLenum type, void* out) {
    const ScopedFramebuffer bound(framebuffer);
    const ScopedTightPixels tight;
    // The read buffer is state of the bound framebuffer, so it is queried after binding and put
    // back while `bound` still holds.
    const auto previous = static_cast<GLenum>(glInteger(GL_READ_BUFFER));
    glReadBuffer(GL_COLOR_ATTACHMENT0 + attachment);
    glReadPixels(x, y, width, height, GL_RGBA, type, out);
    glReadBuffer(previous);
}

// `min_element` returns the end iterator for an empty range, so callers need no check for an empty
// list.
template <class Iterator>
bool deliver(Iterator hit, Iterator none, VqVector3d& out) {
    out = hit == none ? VqVector3d() : hit->position;
    return hit != none;
}

} // namespace

struct alRenderTargetOGL::PositionWindow {
    Span columns;
    Span rows;
    std::vector<VqVector4f> texels;

    /// Bottom row first, left to right.
    std::vector<PickPoint> collectPickPoints(double threshold) const {
        std::vector<PickPoint> points;
        for (std::int64_t i = 0; i < std::ssize(texels); ++i) {
            const VqVector4f& texel = texels[i];
            // Positions that are not finite are dropped here, as a NaN distance would leave the
            // later sort without a valid order. In a window 5 wide, texel 7 is column 2 of row 1.
            if (std::abs(texel.w) > threshold && texel.xyz().isFinite())
                points.push_back({VqVector3d(texel.xyz()), columns.firstOffset + i % columns.count,
                                  rows.firstOffset + i / columns.count});
        }
        return points;
    }
};

alRenderTargetOGL::PositionWindow alRenderTargetOGL::readPositionWindow(int x, int y, int radius) const {
    // Without a position attachment, also after `destroyFrameBuffer`, both spans are empty,
    // nothing is read and the pick misses.
    const bool hasPositions = m_colorCount > positionAttachment;
    const Span columns(x, radius, hasPositions ? m_width : 0), rows(y, radius, hasPositions ? m_height : 0);
    std::vector<VqVector4f> texels(static_cast<std::size_t>(columns.count) * rows.count);
    if (!texels.empty())
        readAttachment(m_framebuffer, positionAttachment, columns.first, rows.first, columns.count, rows.count,
                       GL_FLOAT, texels.data());
    return {columns, rows, std::move(texels)};
}

bool alRenderTargetOGL::pickPositionAtPixel(int x, int y, VqVector3d& out) const {
    return pickPositionInRings(x, y, 1, out);
}

bool alRenderTargetOGL::pickPositionInRings(int x, int y, int radius, VqVector3d& out) const {
    // Radius 3 covers rings 0 to 2, a window of 5 by 5. Radius 0 reads the one pixel, as 1 does,
    // and a negative radius finds nothing.
    const int lastRing = radius > 0 ? radius - 1 : radius;
    const auto points = readPositionWindow(x, y, lastRing).collectPickPoints(ringThreshold);
    // The first of equals wins: within a ring, the lowest row and then the leftmost pixel.
    return deliver(std::ranges::min_element(points, {}, &PickPoint::ring), points.end(), out);
}

bool alRenderTargetOGL::pickNearestPositionInWindow(int x, int y, const VqVector3d& eye, int radius, double maxDistance,
                                                    VqVector3d& out) const {
    auto points = readPositionWindow(x, y, radius).collectPickPoints(windowThreshold);
    std::ranges::sort(points, {}, [&](const PickPoint& point) {
        // The offsets break ties in distance, because this sort does not keep equal elements in
        // order.
        return std::tuple((point.position - eye).lengthSquared(), point.dy, point.dx);
    });
    // Walks away from the eye until two neighbours lie too far apart. With points at 10, 10.2 and
    // 14 along one line and `maxDistance` 1, it stops at 10.2, and 14 is erased as part of another
    // surface.
    const auto beforeGap = std::ranges::adjacent_find(points, [&](const PickPoint& a, const PickPoint& b) {
        return (a.position - b.position).lengthSquared() > maxDistance * maxDistance;
    });
    if (beforeGap != points.end())
        points.erase(beforeGap + 1, points.end());
    return deliver(std::ranges::min_element(points, {}, &PickPoint::offsetSquared), points.end(), out);
}

bool alRenderTargetOGL::getWorldCoordFromPick(int x, int y, const VqVector3d& eye, int radius, double maxDistance,
                                              VqVector3d& out) {
    // Radius 1 needs its own path, because the window search counts the radius inclusively and
    // would read 3 by 3 pixels.
    return radius == 1 ? pickPositionAtPixel(x, y, out)
                       : pickNearestPositionInWindow(x, y, eye, radius, maxDistance, out);
}

bool alRenderTargetOGL::getWorldCoordFromPick(int x, int y, int radius, VqVector3d& out) {
    return pickPositionInRings(x, y, radius, out);
}

void alRenderTargetOGL::_debugDump() {
    if (m_colorCount == 0)
        return;
    std::vector<char> bytes(static_cast<std::size_t>(m_width) * m_height * sizeof(VqVector4ub));
    readAttachment(m_framebuffer, diffuseAttachment, 0, 0, m_width, m_height, GL_UNSIGNED_BYTE, bytes.data());
    // The file holds no size, so whoever reads it must know the target's width and height.
    std::ofstream("diffuse.raw", std::ios::binary).write(bytes.data(), std::ssize(bytes));
}

} // namespace Calvenor::Vistrane::Engine
