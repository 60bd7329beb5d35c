#pragma once

// The scan builder's picture of a block, and the octree inside it. For the builder only.

#include <vistrane/platform/math/box.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace support::scan_blocks {

using namespace Calvenor::Vistrane::Foundation;

constexpr int octantCount = 8;
constexpr int mostLevels = 32;

using LevelCounts = std::array<std::uint32_t, mostLevels>;
using ClassFlags = std::array<bool, 256>;
using GridPosition = std::array<std::uint32_t, 3>; ///< Millimetres from the root cell's minimum.

/// Values as they lie in memory, one after the other.
class Bytes {
public:
    template <class... Values>
    Bytes& put(const Values&... values) {
        (m_bytes.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
        return *this;
    }
    Bytes& putText(std::string text, std::size_t width) {
        text.resize(width);
        m_bytes += text;
        return *this;
    }
    Bytes& append(const Bytes& other) {
        m_bytes += other.m_bytes;
        return *this;
    }
    void reserve(std::size_t size) { m_bytes.reserve(size); }
    std::size_t size() const { return m_bytes.size(); }
    void writeTo(std::ostream& file) const { file << m_bytes; }

private:
    std::string m_bytes;
};

struct Item {
    GridPosition position;
    std::uint32_t index;
};

/// A cube of 2^`bits` millimetres and the points in it.
struct Cell {
    GridPosition minimum{};
    int bits = 0;
    std::span<Item> items;
};

struct Block {
    Cell cell;
    VqBox bounds{};
    LevelCounts innerNodes{};
    LevelCounts leafNodes{};
    int levelCount = 0;
    Bytes nodeWords{};
    Bytes leaves{};
    Bytes segments{};
    Bytes timeStamps{};
    std::vector<std::uint32_t> pointIndices{};
    ClassFlags classes{};
    std::map<std::uint16_t, VqBox> segmentBounds{};
};

/// Sorts the items by octant and returns the eight parts. Below a millimetre, where position no longer tells points
/// apart, it deals them out evenly.
std::array<std::span<Item>, octantCount> splitIntoOctants(std::span<Item> items, int bits, std::vector<Item>& scratch);

/// Fills in the block's levels and node words, and returns its points from coarse to fine.
std::vector<Item> buildOctree(Block& block);

} // namespace support::scan_blocks
