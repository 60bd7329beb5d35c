#pragma once

// A loaded point is one of two packed records, which go to the point shaders as they are. Both have the same
// accessors, so a loop over points is written once, as a template. Raw coordinates are millimetres from the minimum
// of the block's cell. Nothing here locks: the caller holds the block's buffer mutex.

#include <vistrane/voxel/file/node_records.h>
#include <vistrane/voxel/region_word.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class VoxelContainer;

/// Makes a point with its fields unwritten, for code that writes every one of them right after.
struct UnsetPoint {
    explicit UnsetPoint() = default;
};
inline constexpr UnsetPoint unsetPoint{};

/// The 12 bytes that `VoxelTerrestialPoint` and `alDrawVoxelV2` share.
///
///     word 0: [selected:1][layer:7][y:12][x:12]
///     word 1: [zero:4][clipped:1][filtered:1][normal:14][z:12]
///     word 2: [red:8][green:8][blue:8][intensity:8]
class PackedTerrestrialPoint {
public:
    constexpr PackedTerrestrialPoint() : m_word0(0), m_word1(0), m_color(0) {}
    explicit PackedTerrestrialPoint(UnsetPoint) {}

    VqVector3T<float> getRawCoord() const {
        return {static_cast<float>(X::get(m_word0)), static_cast<float>(Y::get(m_word0)),
                static_cast<float>(Z::get(m_word1))};
    }
    /// Truncates to whole millimetres within 0 to 4095.
    void setRawCoord(const VqVector3T<float>& raw) {
        setWholeCoord(X::clamped(raw.x), Y::clamped(raw.y), Z::clamped(raw.z));
    }
    /// Other names for the raw coordinates.
    VqVector3T<float> getWorldCoord() const { return getRawCoord(); }
    void setWorldCoord(const VqVector3T<float>& raw) { setRawCoord(raw); }
    void setWorldCoord(float x, float y, float z) { setRawCoord({x, y, z}); }

    /// Red, green, blue and intensity.
    VqVector4T<unsigned char> getRGBA() const { return ColorWord::unpack(m_color); }
    void setRGBA(const VqVector4T<unsigned char>& rgba) { m_color = ColorWord::pack(rgba); }
    unsigned char getIntensity() const { return ColorWord::Intensity::get(m_color); }

    unsigned getNormalIndex() const { return Normal::get(m_word1); }
    void setNormalIndex(unsigned index) { Normal::set(m_word1, index); }
    VqVector3T<float> getNormal() const;
    void setNormal(const VqVector3T<float>& normal);

    /// Terrestrial points have no class.
    unsigned char getLidarClassification() const { return 0; }
    void setLidarClassification(unsigned char) {}

    bool getInTempSelection() const { return Selected::get(m_word0); }
    void setInTempSelection(bool selected) { Selected::set(m_word0, selected); }
    /// Hidden because the file flags it as deleted, or because its class is deleted.
    bool isFiltered() const { return Filtered::get(m_word1); }
    void setFiltered(bool filtered) { Filtered::set(m_word1, filtered); }
    bool isClipped() const { return Clipped::get(m_word1); }
    void setClipped(bool clipped) { Clipped::set(m_word1, clipped); }

    /// The region that counts: the scan's if valid, else the block's if valid, else the point's layer value.
    /// A loop asks `VoxelContainer::inheritedRegion` once instead.
    unsigned char getInheritRegionIndex(const VoxelContainer* block) const;
    bool isDeleted(const VoxelContainer* block) const { return getInheritRegionIndex(block) == deletedRegion; }

    /// Takes position and normal from a stored record and keeps the layer and the flags.
    void unpack(const VoxelLeafNode& record, std::uint32_t colorWord) {
        constexpr std::uint32_t limit = X::maximum;
        setWholeCoord(std::min(record.rawX(), limit), std::min(record.rawY(), limit), std::min(record.rawZ(), limit));
        setNormalIndex(record.getNormal());
        m_color = colorWord;
    }
    /// The same for a point that has no state yet: filtered as given, the layer and the other flags zero. It writes
    /// whole words and keeps the low `coordinateBits` of each coordinate, so a record for which
    /// `VoxelLeafNode::exceedsBits` holds needs `unpack` after, which holds it within 0 to 4095.
    void unpackNew(const VoxelLeafNode& record, std::uint32_t colorWord, bool filtered) {
        m_word0 = X::place(record.rawX()) | Y::place(record.rawY());
        m_word1 = Z::place(record.rawZ()) | Normal::place(record.getNormal()) | Filtered::place(filtered);
        m_color = colorWord;
    }
    /// The bits of each raw coordinate.
    static constexpr int coordinateBits = 12;

    bool operator==(const PackedTerrestrialPoint&) const = default;

protected:
    using Layer = BitField<std::uint32_t, 24, 7>;
    using LayerAndSelected = BitField<std::uint32_t, 24, 8>;

    std::uint32_t m_word0;
    std::uint32_t m_word1;
    std::uint32_t m_color;

private:
    using X = BitField<std::uint32_t, 0, coordinateBits>;
    using Y = BitField<std::uint32_t, coordinateBits, coordinateBits>;
    using Selected = BitField<std::uint32_t, 31>;
    using Z = BitField<std::uint32_t, 0, coordinateBits>;
    using Normal = BitField<std::uint32_t, 12, 14>;
    using Filtered = BitField<std::uint32_t, 26>;
    using Clipped = BitField<std::uint32_t, 27>;

    void setWholeCoord(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        X::set(m_word0, x);
        Y::set(m_word0, y);
        Z::set(m_word1, z);
    }
};

/// A loaded point of a terrestrial scan.
class VoxelTerrestialPoint : public PackedTerrestrialPoint {
public:
    using PackedTerrestrialPoint::PackedTerrestrialPoint;

    /// The layer value alone; the selection bit is neither read nor changed.
    unsigned char getLayerInfo() const { return Layer::get(m_word0); }
    void setLayerInfo(unsigned char layer) { Layer::set(m_word0, layer); }
};
static_assert(sizeof(VoxelTerrestialPoint) == 12 && std::is_trivially_copyable_v<VoxelTerrestialPoint>);

/// The same record as the drawing code sees it.
class alDrawVoxelV2 : public PackedTerrestrialPoint {
public:
    /// The whole byte: the layer value, with the selection bit on top.
    unsigned char getLayerInfo() const { return LayerAndSelected::get(m_word0); }
    void setLayerInfo(unsigned char layerAndSelected) { LayerAndSelected::set(m_word0, layerAndSelected); }
};
static_assert(sizeof(alDrawVoxelV2) == 12 && std::is_trivially_copyable_v<alDrawVoxelV2>);

/// A loaded point of a LiDAR scan. The accessors mean what they do for a terrestrial point.
///
///     bytes 0-11:  x, y, z as floats
///     bytes 12-15: red, green, blue, intensity, which is the reverse of the file's order
///     bytes 16-19: [clipped:1][filtered:1][selected:1][layer:7][class:8][normal:14]
class VoxelLidarPoint {
public:
    constexpr VoxelLidarPoint() : m_x(0), m_y(0), m_z(0), m_color(0), m_attributes(0) {}
    explicit VoxelLidarPoint(UnsetPoint) {}

    VqVector3T<float> getRawCoord() const { return {m_x, m_y, m_z}; }
    void setRawCoord(const VqVector3T<float>& raw) {
        m_x = raw.x;
        m_y = raw.y;
        m_z = raw.z;
    }

    VqVector4T<unsigned char> getRGBA() const { return ColorWord::unpack(reversed(m_color)); }
    void setRGBA(const VqVector4T<unsigned char>& rgba) { m_color = reversed(ColorWord::pack(rgba)); }
    unsigned char getIntensity() const { return ColorWord::Intensity::get(reversed(m_color)); }

    unsigned getNormalIndex() const { return Normal::get(m_attributes); }
    void setNormalIndex(unsigned index) { Normal::set(m_attributes, index); }
    VqVector3T<float> getNormal() const;
    void setNormal(const VqVector3T<float>& normal);

    unsigned char getLidarClassification() const { return LidarClass::get(m_attributes); }
    void setLidarClassification(unsigned char lidarClass) { LidarClass::set(m_attributes, lidarClass); }

    unsigned char getLayerInfo() const { return Layer::get(m_attributes); }
    void setLayerInfo(unsigned char layer) { Layer::set(m_attributes, layer); }
    bool getInTempSelection() const { return Selected::get(m_attributes); }
    void setInTempSelection(bool selected) { Selected::set(m_attributes, selected); }
    bool isFiltered() const { return Filtered::get(m_attributes); }
    void setFiltered(bool filtered) { Filtered::set(m_attributes, filtered); }
    bool isClipped() const { return Clipped::get(m_attributes); }
    void setClipped(bool clipped) { Clipped::set(m_attributes, clipped); }

    unsigned char getInheritRegionIndex(const VoxelContainer* block) const;
    bool isDeleted(const VoxelContainer* block) const { return getInheritRegionIndex(block) == deletedRegion; }

    /// Takes position, normal and class from a stored record and keeps the layer and the flags.
    void unpack(const VoxelLeafNode& record, std::uint32_t colorWord) {
        takePositionAndColor(record, colorWord);
        setNormalIndex(record.getNormal());
        setLidarClassification(record.getLidarClassification());
    }
    /// The same for a point that has no state yet: filtered as given, the layer and the other flags zero.
    void unpackNew(const VoxelLeafNode& record, std::uint32_t colorWord, bool filtered) {
        takePositionAndColor(record, colorWord);
        m_attributes = Normal::place(record.getNormal()) | LidarClass::place(record.getLidarClassification()) |
                       Filtered::place(filtered);
    }

    bool operator==(const VoxelLidarPoint&) const = default;

private:
    using Normal = BitField<std::uint32_t, 0, 14>;
    using LidarClass = BitField<std::uint32_t, 14, 8>;
    using Layer = BitField<std::uint32_t, 22, 7>;
    using Selected = BitField<std::uint32_t, 29>;
    using Filtered = BitField<std::uint32_t, 30>;
    using Clipped = BitField<std::uint32_t, 31>;

    static std::uint32_t reversed(std::uint32_t bytes) { return __builtin_bswap32(bytes); }
    void takePositionAndColor(const VoxelLeafNode& record, std::uint32_t colorWord) {
        m_x = static_cast<float>(record.rawX());
        m_y = static_cast<float>(record.rawY());
        m_z = static_cast<float>(record.rawZ());
        m_color = reversed(colorWord);
    }

    float m_x;
    float m_y;
    float m_z;
    std::uint32_t m_color;
    std::uint32_t m_attributes;
};
static_assert(sizeof(VoxelLidarPoint) == 20 && std::is_trivially_copyable_v<VoxelLidarPoint>);

template <class Point>
concept LoadedPoint = std::same_as<Point, VoxelTerrestialPoint> || std::same_as<Point, VoxelLidarPoint>;

/// Allocates a block's loaded points, and numbers that go with them. A vector that grows by `resize` makes the new
/// points or numbers unset, as the loader writes each of them whole right after, and one that is copied or given a
/// value is made as by `std::allocator`. A vector with it must be resized with a value wherever its new entries are
/// read before they are written.
template <class T>
class PointAllocator {
public:
    using value_type = T;

    PointAllocator() = default;
    template <class U>
    PointAllocator(const PointAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* values, std::size_t count) noexcept { std::allocator<T>().deallocate(values, count); }

    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        std::construct_at(place, std::forward<Args>(args)...);
    }
    template <class U>
    requires std::constructible_from<U, UnsetPoint>
    void construct(U* place) {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
        ::new (static_cast<void*>(place)) U(unsetPoint);
    }
    template <class U>
    requires std::is_arithmetic_v<U>
    void construct(U* place) { ::new (static_cast<void*>(place)) U; }

    template <class U>
    bool operator==(const PointAllocator<U>&) const noexcept {
        return true;
    }
};

template <LoadedPoint Point>
using LoadedPoints = std::vector<Point, PointAllocator<Point>>;

/// Twelve zero bytes, for a host's own vertex data.
struct FrameVertex {
    std::array<std::uint8_t, 12> bytes{};
};

} // namespace Calvenor::Vistrane::Engine
