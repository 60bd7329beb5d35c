/*
 * Clamps a chunk to the file once, at construction, so that each later step need only compare with
 * what remains.
 */
#include <vistrane/voxel/file/chunk_reader.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {

ChunkReader::ChunkReader(const VqMemoryMapFile& file, const OctreeFileChunk& chunk)
    : ChunkReader(file, chunk.offset, chunk.offset < sizeof(OctreeFileHeader) ? 0 : chunk.storedSize()) {}

ChunkReader::ChunkReader(const VqMemoryMapFile& file, std::uint64_t offset, std::uint64_t size) : m_file(file) {
    const std::uint64_t fileSize = file.size();
    if (offset > fileSize)
        return;
    m_position = offset;
    // Clamping before adding keeps a huge size from wrapping: offset 900 and size 500 in a
    // 1000-byte file end at 1000.
    m_end = offset + std::min(size, fileSize - offset);
}

bool ChunkReader::skip(std::uint64_t count, std::uint64_t itemSize) {
    if (!holds(count, itemSize))
        return false;
    // Cannot overflow, since `holds` has compared by division.
    m_position += count * itemSize;
    return true;
}

// The position moves only once the bytes have been read.
bool ChunkReader::readBytes(void* buffer, std::uint64_t byteCount) {
    return holds(byteCount) && m_file.readAt(m_position, buffer, byteCount) && skip(byteCount);
}

} // namespace Calvenor::Vistrane::Engine
