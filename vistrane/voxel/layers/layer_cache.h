#pragma once

#include <vistrane/platform/threads/mutex.h>
#include <vistrane/voxel/point_records.h>

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqChecksum;
class VqIOSource;
} // namespace Calvenor::Vistrane::Foundation

namespace Calvenor::Vistrane::Engine {

/// Remembers the layer values that editing gave to the points of one block, so that they outlive the loaded points.
///
/// It has a layer byte and a valid bit for each point. The bytes stay compressed until they are first needed, and are
/// compressed again by `write`. Bytes that turn out to be damaged leave a cache that answers for no point.
/// Every member may be called from any thread.
class VoxelLayerCache {
public:
    /// A dirty cache without any valid entry. It takes no memory until it is used.
    explicit VoxelLayerCache(std::uint64_t pointCount = 0);
    VoxelLayerCache(VoxelLayerCache&& other) noexcept;
    VoxelLayerCache& operator=(VoxelLayerCache&& other) noexcept;

    std::uint64_t getPointCount() const;
    /// Whether it changed since it was read. Writing does not make it clean.
    bool isDirty() const;
    /// Whether the layer bytes are expanded.
    bool isReady() const;
    /// Expands the layer bytes. Every member that needs them does this itself.
    void makeReady();

    /// False also while the cache is not ready.
    bool isValid(std::uint64_t index) const;
    /// The valid bits of the points from `first` up to `last`, for a loop that must not lock for each point.
    std::vector<bool> validBits(std::uint64_t first, std::uint64_t last);
    /// Gives each point that has a valid entry its cached layer. `points[0]` is the block's point `first`.
    template <LoadedPoint Point>
    void applyTo(std::span<Point> points, std::uint64_t first);

    /// Indices beyond the point count are ignored.
    void setLayer(std::uint64_t index, std::uint8_t layer);
    /// Remembers the layer that `points[i]` has now, for each i of `indices`. `points` are all loaded points.
    template <LoadedPoint Point>
    void storeLayers(std::span<const Point> points, std::span<const std::uint32_t> indices);
    /// Forgets the points from `first` up to `last`.
    void invalidate(std::uint64_t first, std::uint64_t last);
    /// Forgets the points whose cached layer is among `layers`.
    void invalidateLayers(std::span<const int> layers);

    /// Appends this cache's entry of a layer-cache file to `stream` and to `checksum`.
    void write(std::ostream& stream, VqChecksum& checksum);
    /// Reads the next entry, which belongs to a block of `blockPointCount` points. An entry that is damaged, or was
    /// written for another number of points, gives a cache of 0 points.
    static VoxelLayerCache read(VqIOSource& source, VqChecksum& checksum, std::uint64_t blockPointCount);

private:
    /// Everything the mutex guards.
    struct Content {
        std::uint64_t pointCount = 0;
        std::vector<std::uint8_t> compressedLayers{};
        std::vector<std::uint8_t> layers{};
        std::vector<std::uint32_t> validWords{};
        bool dirty = true;
        bool ready = false;

        void expand();
        void pack();
        bool isValid(std::uint64_t index) const;
        void set(std::uint64_t index, std::uint8_t layer);
        void forget(std::uint64_t index);
    };

    /// Expanding and using must be one hold of the mutex, or a save in between would free the bytes.
    std::unique_lock<VqMutex> lockReady();

    mutable VqMutex m_mutex;
    Content m_content;
};

} // namespace Calvenor::Vistrane::Engine
