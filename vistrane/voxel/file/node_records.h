#pragma once

// The two records of a block's node data, as the scan file stores them.

#include <vistrane/platform/math/vector.h>
#include <vistrane/voxel/bit_field.h>

#include <cstdint>
#include <type_traits>

namespace Calvenor::Vistrane::Engine {

/// A colour as the file and the terrestrial point pack it: [red:8][green:8][blue:8][intensity:8].
struct ColorWord {
    static std::uint32_t pack(const VqVector4T<unsigned char>& rgba) {
        return std::uint32_t{rgba.x} << 24 | std::uint32_t{rgba.y} << 16 | std::uint32_t{rgba.z} << 8 | rgba.w;
    }
    static VqVector4T<unsigned char> unpack(std::uint32_t word) {
        return {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
    }
    using Intensity = BitField<std::uint32_t, 0, 8>;
};

/// One stored point. Every setter keeps all other bits, the spare ones included.
///
///     word 0: [deleted:1][spare:1][class:8][z:18][y:18][x:18], millimetres from the cell's minimum
///     word 1: [spare:14][primitive class:4][normal:14][red:8][green:8][blue:8][intensity:8]
class VoxelLeafNode {
public:
    std::uint32_t rawX() const { return X::get(m_position); }
    std::uint32_t rawY() const { return Y::get(m_position); }
    std::uint32_t rawZ() const { return Z::get(m_position); }
    VqVector3T<float> getRawOffsetFromBoundingBox() const {
        return {static_cast<float>(rawX()), static_cast<float>(rawY()), static_cast<float>(rawZ())};
    }
    /// Rounds to whole millimetres within 0 to 262,143.
    void setRawOffsetFromBoundingBox(const VqVector3T<float>& offset) {
        X::set(m_position, X::clamped(offset.x + 0.5f));
        Y::set(m_position, Y::clamped(offset.y + 0.5f));
        Z::set(m_position, Z::clamped(offset.z + 0.5f));
    }

    /// Word 0 as stored. An or of several shows whether any of them sets a bit, as `exceedsBits` asks.
    std::uint64_t getPositionWord() const { return m_position; }
    /// Whether x, y or z of `positionWords`, one word 0 or an or of several, needs more than `bits` bits.
    static constexpr bool exceedsBits(std::uint64_t positionWords, int bits) {
        const std::uint64_t above = X::maximum & ~((std::uint64_t{1} << bits) - 1);
        return (positionWords & (X::place(above) | Y::place(above) | Z::place(above))) != 0;
    }

    /// Whether `positionWords`, one word 0 or an or of several, has the delete flag set.
    static constexpr bool hasDeleteFlag(std::uint64_t positionWords) { return Deleted::get(positionWords); }

    std::uint8_t getLidarClassification() const { return LidarClass::get(m_position); }
    void setLidarClassification(std::uint8_t lidarClass) { LidarClass::set(m_position, lidarClass); }
    bool getDeleteFlag() const { return Deleted::get(m_position); }
    void setDeleteFlag(bool deleted) { Deleted::set(m_position, deleted); }

    std::uint32_t getColorWord() const { return Color::get(m_attributes); }
    /// Red, green, blue and intensity.
    VqVector4T<unsigned char> getRGBA() const { return ColorWord::unpack(getColorWord()); }
    void setRGBA(const VqVector4T<unsigned char>& rgba) { Color::set(m_attributes, ColorWord::pack(rgba)); }
    /// An index into the table of `NormalUtils`.
    std::uint16_t getNormal() const { return Normal::get(m_attributes); }
    void setNormal(std::uint16_t index) { Normal::set(m_attributes, index); }
    std::uint8_t getPrimitiveClassification() const { return PrimitiveClass::get(m_attributes); }
    void setPrimitiveClassification(std::uint8_t primitiveClass) { PrimitiveClass::set(m_attributes, primitiveClass); }
    /// The 15 bits that have no meaning; bit 0 is the one of word 0.
    std::uint16_t getSpareBits() const { return LowSpare::get(m_position) | HighSpare::get(m_attributes) << 1; }
    void setSpareBits(std::uint16_t bits) {
        LowSpare::set(m_position, bits);
        HighSpare::set(m_attributes, bits >> 1);
    }

    /// Overwrites position, class, colour and normal with random values.
    void testData();

    bool operator==(const VoxelLeafNode&) const = default;

private:
    using X = BitField<std::uint64_t, 0, 18>;
    using Y = BitField<std::uint64_t, 18, 18>;
    using Z = BitField<std::uint64_t, 36, 18>;
    using LidarClass = BitField<std::uint64_t, 54, 8>;
    using LowSpare = BitField<std::uint64_t, 62>;
    using Deleted = BitField<std::uint64_t, 63>;
    using Color = BitField<std::uint64_t, 0, 32>;
    using Normal = BitField<std::uint64_t, 32, 14>;
    using PrimitiveClass = BitField<std::uint64_t, 46, 4>;
    using HighSpare = BitField<std::uint64_t, 50, 14>;

    std::uint64_t m_position = 0;
    std::uint64_t m_attributes = 0;
};
static_assert(sizeof(VoxelLeafNode) == 16 && std::is_trivially_copyable_v<VoxelLeafNode>);

/// One node of a block's own octree. The nodes are stored level by level, the children of a node in octant order.
///
///     [zero:4][leaf:1][child mask:8][index:19]
class VoxelInteriorNode {
    using Index = BitField<std::uint32_t, 0, 19>;
    using ChildMask = BitField<std::uint32_t, 19, 8>;
    using Leaf = BitField<std::uint32_t, 27>;

public:
    static constexpr int maximumIndex = Index::maximum;

    /// Where the first child stands in the next level; for a leaf, the index of its point.
    int getChildIndex() const { return Index::get(m_word); }
    void setIndexToChild(int index) { Index::set(m_word, index); }
    /// Bit k is set when octant k has a child.
    int getChildInfo() const { return ChildMask::get(m_word); }
    void setChildInfo(int mask) { ChildMask::set(m_word, mask); }
    /// 1 for a leaf.
    int getLeafInfo() const { return Leaf::get(m_word); }
    void setLeafInfo(int isLeaf) { Leaf::set(m_word, isLeaf); }

    /// Overwrites the three fields with random values.
    void testData();

    bool operator==(const VoxelInteriorNode&) const = default;

private:
    std::uint32_t m_word = 0;
};
static_assert(sizeof(VoxelInteriorNode) == 4 && std::is_trivially_copyable_v<VoxelInteriorNode>);

} // namespace Calvenor::Vistrane::Engine
