#pragma once

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/voxel/file/octree_file_header.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Reads one chunk of a scan file from front to back, and nothing else.
///
/// A scan file is outside input, so every count and size in it passes through here before anything is allocated.
/// The reader sees only the part of the chunk that lies within the file, and nothing of a chunk that starts inside
/// the header. A step that would leave the chunk answers false and does not move.
class ChunkReader {
public:
    ChunkReader(const VqMemoryMapFile& file, const OctreeFileChunk& chunk);
    /// Reads up to `size` bytes from `offset` on, of a file of any kind.
    ChunkReader(const VqMemoryMapFile& file, std::uint64_t offset, std::uint64_t size);

    /// The file offset of the next byte.
    std::uint64_t position() const { return m_position; }
    std::uint64_t remaining() const { return m_end - m_position; }
    /// Whether `count` items of `itemSize` bytes are left. Safe for any `count`.
    bool holds(std::uint64_t count, std::uint64_t itemSize = 1) const { return count <= remaining() / itemSize; }

    bool skip(std::uint64_t count, std::uint64_t itemSize = 1);
    bool readBytes(void* buffer, std::uint64_t byteCount);

    template <class T>
    requires std::is_trivially_copyable_v<T>
    bool read(T& value) { return readBytes(&value, sizeof value); }
    /// Replaces the content of `values`, a vector or a string, with the next `count` items.
    template <class Sequence>
    requires std::is_trivially_copyable_v<typename Sequence::value_type>
    bool read(Sequence& values, std::uint64_t count) {
        constexpr std::uint64_t itemSize = sizeof(typename Sequence::value_type);
        if (!holds(count, itemSize))
            return false;
        values.resize(count);
        return readBytes(values.data(), count * itemSize);
    }

private:
    const VqMemoryMapFile& m_file;
    std::uint64_t m_position = 0;
    std::uint64_t m_end = 0;
};

} // namespace Calvenor::Vistrane::Engine
