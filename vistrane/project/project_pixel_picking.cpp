// The points under a window of pixels.

#include <vistrane/platform/threads/parallel.h>
#include <vistrane/project/placed_block.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/scene/view.h>

#include <cmath>
#include <optional>

namespace Calvenor::Vistrane::Engine {
namespace {

using Hit = IntersectionPixelInformation;

struct Pixel {
    int x;
    int y;
    double depth;
};

/// A rectangle of a camera's pixels, counted from the top left. A point belongs to the pixel that its position on the
/// screen rounds to.
class PickWindow {
public:
    PickWindow(const CameraViewParams& camera, int x, int y, int width, int height)
        : m_toClip(camera.projection * camera.modelView), m_screenWidth(camera.viewportWidth),
          m_screenHeight(camera.viewportHeight), m_columns(x, width, camera.viewportWidth),
          m_rows(y, height, camera.viewportHeight) {}

    std::size_t pixelCount() const { return m_columns.size() * m_rows.size(); }
    std::size_t indexOf(int x, int y) const { return (y - m_rows.first) * m_columns.size() + (x - m_columns.first); }

    /// Nothing for a point outside the window or the view volume.
    std::optional<Pixel> pixelOf(const VqVector3d& point) const {
        const VqVector4d clip = m_toClip.toClip(point);
        const VqVector2d place = placeOf(clip);
        if (!m_columns.contains(place.x) || !m_rows.contains(place.y) || !isInViewVolume(clip))
            return std::nullopt;
        return Pixel{static_cast<int>(place.x), static_cast<int>(place.y), clip.z * 0.5 / clip.w + 0.5};
    }

    /// May be true of a box that has nothing under the window, never false of one that has.
    bool mayShow(const VqBox& box) const {
        VqBox2D outline;
        int cornersBehindEye = 0;
        for (const VqVector3d& corner : getCorners(box)) {
            const VqVector4d clip = m_toClip.toClip(corner);
            cornersBehindEye += clip.w <= 0;
            outline.updateBounds(placeOf(clip));
        }
        if (cornersBehindEye > 0) // They have no place on the screen, so the outline means nothing.
            return cornersBehindEye < VqBox::cornerCount;
        return outline.intersectWith(
            {VqVector2d(m_columns.first, m_rows.first), VqVector2d(m_columns.end, m_rows.end)});
    }

private:
    /// Cut to the pixels that a point can round to, which go one past the screen's last.
    struct Range {
        Range(std::int64_t start, int length, std::int64_t screenLength)
            : first(std::max<std::int64_t>(start, 0)), end(std::min(start + length, screenLength + 1)) {}
        std::size_t size() const { return std::max<std::int64_t>(end - first, 0); }
        bool contains(double position) const { return position >= first && position < end; }

        std::int64_t first;
        std::int64_t end;
    };

    static bool isInViewVolume(const VqVector4d& clip) {
        return std::abs(clip.x) < clip.w && std::abs(clip.y) < clip.w && std::abs(clip.z) < clip.w;
    }

    /// The position on the screen plus half a pixel, so that its whole part is the pixel that the position rounds to.
    VqVector2d placeOf(const VqVector4d& clip) const {
        const double scale = 0.5 / clip.w;
        const VqVector2d screen((clip.x * scale + 0.5) * m_screenWidth,
                                m_screenHeight - (clip.y * scale + 0.5) * m_screenHeight);
        return screen + VqVector2d(0.5, 0.5);
    }

    VqProjection m_toClip;
    double m_screenWidth;
    double m_screenHeight;
    Range m_columns;
    Range m_rows;
};

/// A block that may have points under the window.
struct ExtendedContainerInfo {
    const VoxelContainer* block;
    int scanIndex;
    std::uint32_t pointCount;
};

std::vector<ExtendedContainerInfo> getIntersectedVoxels(const PointCloudProject& project, int viewIndex,
                                                        const std::vector<ScanContainerID>& visible,
                                                        const PickWindow& window) {
    std::vector<ExtendedContainerInfo> blocks;
    for (const ScanContainerID& entry : visible) {
        const std::uint32_t delivered = entry.recordOrEmpty(viewIndex).m_deliveredPoints;
        const VoxelContainer* block = delivered > 0 ? project.findContainer(entry) : nullptr;
        if (block && window.mayShow(block->getVantrelTransformedSVOBound()))
            blocks.push_back({block, entry.m_scanIndex, delivered});
    }
    return blocks;
}

/// Finds the shown points under the window, and reports them in the order of the blocks and of their points.
class HitTest {
public:
    HitTest(const PickWindow& window, const RegionVisibility& regions) : m_window(window), m_regions(regions) {}

    bool hitsAny(const ExtendedContainerInfo& info) const {
        const PlacedBlock block(*info.block);
        return block.visitFirst(info.pointCount, [&](auto points) {
            return std::ranges::any_of(points, [&](const auto& point) { return isHit(block, point); });
        });
    }

    template <class Sink>
    void forEachHit(const ExtendedContainerInfo& info, Sink&& sink) {
        const PlacedBlock block(*info.block);
        block.visitFirst(info.pointCount, [&](auto points) {
            markHits(block, points);
            for (std::size_t index = 0; index < points.size(); ++index) {
                if (m_marks[index] == Mark::Missed)
                    continue;
                if (std::optional<Hit> hit = describe(block, points[index])) {
                    hit->setIdInfo(info.scanIndex, info.block->getIndex(), static_cast<int>(index));
                    sink(*hit);
                }
            }
        });
    }

private:
    bool isHit(const PlacedBlock& block, const LoadedPoint auto& point) const {
        return m_window.pixelOf(block.position(point)) && block.isShown(point, m_regions);
    }

    /// The parallel part. Each point has a mark of its own, so the loop needs no lock and the outcome no luck.
    template <class Point>
    void markHits(const PlacedBlock& block, std::span<const Point> points) {
        m_marks.resize(points.size());
        parallelFor(points.size(), pointsPerTask, [&](std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index)
                m_marks[index] = isHit(block, points[index]) ? Mark::Hit : Mark::Missed;
        });
    }

    std::optional<Hit> describe(const PlacedBlock& block, const LoadedPoint auto& point) const {
        const VqVector3d position = block.position(point);
        const std::optional<Pixel> pixel = m_window.pixelOf(position);
        if (!pixel)
            return std::nullopt;
        Hit hit;
        hit.set(pixel->x, pixel->y, true, pixel->depth, position, block.normal(point), point.getRGBA());
        return hit;
    }

    /// Not a plain byte, which might alias anything and make the loop read its matrices again for every point.
    enum class Mark : std::uint8_t { Missed, Hit };

    const PickWindow& m_window;
    const RegionVisibility& m_regions;
    std::vector<Mark> m_marks;
};

/// Keeps the nearest hit of each pixel; of equally near ones, the first.
class NearestHits {
public:
    explicit NearestHits(const PickWindow& window) : m_window(window), m_slots(window.pixelCount(), noHit) {}

    void operator()(const Hit& hit) {
        int& slot = m_slots[m_window.indexOf(hit.m_x, hit.m_y)];
        if (slot == noHit) {
            slot = static_cast<int>(m_hits.size());
            m_hits.push_back(hit);
        } else if (hit.m_depth < m_hits[slot].m_depth) {
            m_hits[slot] = hit;
        }
    }

    void appendRowByRow(std::vector<Hit>& out) const {
        for (const int slot : m_slots) {
            if (slot != noHit)
                out.push_back(m_hits[slot]);
        }
    }

private:
    static constexpr int noHit = -1;

    const PickWindow& m_window;
    std::vector<int> m_slots;
    std::vector<Hit> m_hits;
};

bool hisTestOnIntersectedVoxels(const std::vector<ExtendedContainerInfo>& blocks, const PickWindow& window,
                                const RegionVisibility& regions, std::vector<Hit>* out, bool nearest) {
    HitTest test(window, regions);
    if (!out)
        return std::ranges::any_of(blocks, [&](const ExtendedContainerInfo& block) { return test.hitsAny(block); });

    const std::size_t sizeBefore = out->size();
    if (nearest) {
        NearestHits hits(window);
        for (const ExtendedContainerInfo& block : blocks)
            test.forEachHit(block, hits);
        hits.appendRowByRow(*out);
    } else {
        for (const ExtendedContainerInfo& block : blocks)
            test.forEachHit(block, [&](const Hit& hit) { out->push_back(hit); });
    }
    return out->size() > sizeBefore;
}

} // namespace

bool PointCloudProject::getIntersection(const alView& view, int x, int y, int w, int h,
                                        const std::vector<ScanContainerID>& visible, std::vector<Hit>* out,
                                        bool nearest) const {
    const int viewIndex = getViewIndex(view);
    if (viewIndex < 0 || !view.hasCameraParameters())
        return false;
    CameraViewParams camera;
    view.getCameraParameters(camera);
    const PickWindow window(camera, x, y, w, h);
    if (window.pixelCount() == 0)
        return false;

    const std::vector<ExtendedContainerInfo> blocks = getIntersectedVoxels(*this, viewIndex, visible, window);
    return !blocks.empty() && hisTestOnIntersectedVoxels(blocks, window, RegionVisibility(m_world), out, nearest);
}

} // namespace Calvenor::Vistrane::Engine
