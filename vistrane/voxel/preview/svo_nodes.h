#pragma once

// The nodes of a sparse voxel octree, and the records in which its operations hand them out.
// Bits 0, 1 and 2 of an octant's id select the upper half of the parent's cell in x, y and z.

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/math.h>
#include <vistrane/voxel/bit_field.h>

#include <array>
#include <cstdint>
#include <type_traits>

namespace Calvenor::Vistrane::Engine {

inline constexpr int svoOctantCount = 8;

/// The cell of one octant of `box`; an empty box for an id outside 0 to 7.
VqBox boundsForId(const VqBox& box, int id);

#pragma pack(push, 1)

/// Where a node's children lie: a slice id of three bytes, the most significant FIRST, and a slot in that slice.
class SvoChildPlace {
public:
    std::uint32_t getSliceId() const { return m_sliceId[0] << 16 | m_sliceId[1] << 8 | m_sliceId[2]; }
    /// Takes the low 24 bits.
    void setSliceId(int id) {
        m_sliceId = {static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                     static_cast<std::uint8_t>(id)};
    }
    std::uint8_t* getSliceIdBytes() { return m_sliceId.data(); }
    std::uint16_t getOffset() const { return m_offset; }
    void setOffset(std::uint16_t offset) { m_offset = offset; }

    bool operator==(const SvoChildPlace&) const = default;

private:
    std::array<std::uint8_t, 3> m_sliceId{0xFF, 0xFF, 0xFF};
    std::uint16_t m_offset = 0xFFFF;
};

/// One stored node. The default, thirteen bytes 0xFF, is an empty slot.
///
///     bytes 0-3:   [spare:8][normal:14][spare:1][leaf:1][child mask:8]
///     bytes 4-7:   red, green, blue, intensity
///     bytes 8-12:  `SvoChildPlace`
class alSVOStorageNode {
public:
    bool isValid() const { return *this != alSVOStorageNode(); }
    /// Makes the slot a black node without children. The slice id stays.
    void enable() {
        m_descriptor = 0;
        m_color = {};
        m_children.setOffset(0);
    }

    bool isLeaf() const { return Leaf::get(m_descriptor); }
    std::uint8_t getChildBits() const { return ChildMask::get(m_descriptor); }
    bool hasChild(int octant) const { return getChildBits() >> octant & 1; }
    int getNumChilds() const { return VqMath::bitCount(getChildBits()); }

    /// An index of `NormalUtils`.
    std::uint16_t getNormal() const { return Normal::get(m_descriptor); }
    void setNormal(int index) { m_descriptor = (m_descriptor & ~Normal::mask) | Normal::place(index); }
    VqVector4T<unsigned char> getColor() const { return m_color; }

    /// The slice that holds the children, and their first slot in it.
    std::uint32_t getSliceId() const { return m_children.getSliceId(); }
    void setSliceId(int id) { m_children.setSliceId(id); }
    std::uint8_t* getSliceIdAsPointerUnSafe() { return m_children.getSliceIdBytes(); }
    std::uint16_t getOffsetInSlice() const { return m_children.getOffset(); }
    void setOffsetInSlice(std::uint16_t offset) { m_children.setOffset(offset); }

    bool operator==(const alSVOStorageNode&) const = default;

private:
    using ChildMask = BitField<std::uint32_t, 0, 8>;
    using Leaf = BitField<std::uint32_t, 8>;
    using Normal = BitField<std::uint32_t, 10, 14>;

    std::uint32_t m_descriptor = 0xFFFFFFFF;
    VqVector4T<unsigned char> m_color{0xFF, 0xFF, 0xFF, 0xFF};
    SvoChildPlace m_children;
};
static_assert(sizeof(alSVOStorageNode) == 13 && std::is_trivially_copyable_v<alSVOStorageNode>);

#pragma pack(pop)

/// Which children a node has, and where they lie. The default has none.
class alSVOChildInfo {
public:
    alSVOChildInfo() = default;
    alSVOChildInfo(std::uint8_t childBits, std::uint16_t offsetInSlice, int sliceId) : m_childBits(childBits) {
        setOffsetInSlice(offsetInSlice);
        setSliceId(sliceId);
    }
    explicit alSVOChildInfo(const alSVOStorageNode& node)
        : alSVOChildInfo(node.getChildBits(), node.getOffsetInSlice(), static_cast<int>(node.getSliceId())) {}

    std::uint8_t getChildBits() const { return m_childBits; }
    std::uint8_t getChildInfo() const { return getChildBits(); }
    void setChildBits(std::uint8_t bits) { m_childBits = bits; }
    bool hasChild(int octant) const { return m_childBits >> octant & 1; }
    int getNumChilds() const { return VqMath::bitCount(m_childBits); }

    int getSliceId() const { return static_cast<int>(m_place.getSliceId()); }
    void setSliceId(int id) { m_place.setSliceId(id); }
    std::uint16_t getOffsetInSlice() const { return m_place.getOffset(); }
    void setOffsetInSlice(std::uint16_t offset) { m_place.setOffset(offset); }

    bool operator==(const alSVOChildInfo&) const = default;

private:
    std::uint8_t m_childBits = 0;
    SvoChildPlace m_place;
};
static_assert(sizeof(alSVOChildInfo) == 6);

/// The children of one node: the first `m_count` entries of each array, in the order of their octants.
struct alSVOChild {
    std::array<VqVector3T<float>, svoOctantCount> m_centers{};
    std::array<VqVector4T<unsigned char>, svoOctantCount> m_colors{};
    std::array<std::uint16_t, svoOctantCount> m_normals{};
    std::array<alSVOChildInfo, svoOctantCount> m_childInfos{};
    int m_count = 0;
    int m_isLeaf = 0; ///< 1 when any of them is a leaf.
};

/// A node that a query found. The default holds no valid node.
struct alOctreeTraversalNode {
    alSVOStorageNode m_node;
    VqBox m_bounds;                  ///< Its cell, in the tree's frame.
    VqBox m_transformedBounds;       ///< The same under the tree's transform.
    int m_sliceId = 0;               ///< The slice in which it lies.
    std::uint16_t m_childOffset = 0; ///< The first slot of its parent's children; 0 for the root.
};

} // namespace Calvenor::Vistrane::Engine
