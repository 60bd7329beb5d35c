/*
 * Moves one slice of octree nodes from its place in a file into memory and frees it again. Both
 * `load` overloads end in `readNodes`, which allocates the slots if there are none, then fills
 * them by one direct read or by inflating a zlib stream. `load` marks the slice as loaded only
 * when that succeeds; otherwise `unload` drops the slots, so a half-filled slice does not stay
 * behind.
 */
#include <vistrane/voxel/preview/run_time_slice.h>

#include <vistrane/voxel/bytes/compression.h>
#include <vistrane/voxel/file/chunk_reader.h>

#include <algorithm>
#include <utility>

namespace Calvenor::Vistrane::Engine {

alRunTimeSlice::alRunTimeSlice(int nodeCount, std::wstring fileName, std::uint64_t fileOffset, int sliceId)
    : m_nodeCount(std::max(nodeCount, 0)), m_sliceId(sliceId), m_fileName(std::move(fileName)),
      m_fileOffset(fileOffset) {}

alRunTimeSlice::alRunTimeSlice(std::wstring fileName, std::uint64_t fileOffset, int storedSize, int sliceId, bool)
    : m_nodeCount(slotCount), m_storedSize(std::max(storedSize, 0)), m_compressed(true), m_sliceId(sliceId),
      m_fileName(std::move(fileName)), m_fileOffset(fileOffset) {}

void alRunTimeSlice::allocateNodes() {
    m_nodes.assign(m_nodeCount, {});
}

bool alRunTimeSlice::load() {
    return load(nullptr);
}

bool alRunTimeSlice::load(VqMemoryMapFile* file) {
    if (m_loaded)
        return true;
    // Opened only when the caller passes no file; otherwise it stays an unused local.
    VqMemoryMapFile ownFile(m_fileName);
    m_loaded = file ? readNodes(*file) : ownFile.createFileHandleOnlyRead() && readNodes(ownFile);
    if (!m_loaded)
        unload();
    return m_loaded;
}

bool alRunTimeSlice::readNodes(const VqMemoryMapFile& file) {
    if (m_nodes.empty())
        allocateNodes();
    if (!m_compressed)
        return file.readAt(m_fileOffset, m_nodes.data(), getAllocatedSizeInBytes());

    std::vector<std::uint8_t> stream;
    if (!ChunkReader(file, m_fileOffset, m_storedSize).read(stream, m_storedSize))
        return false;
    try {
        decompressBuffer(stream.data(), m_storedSize, m_nodes.data(), getAllocatedSizeInBytes());
        return true;
    } catch (const CompressionError&) {
        return false;
    }
}

int alRunTimeSlice::unload() {
    // Taken first, because the size is computed from the vector that the next step empties.
    const int freed = getAllocatedSizeInBytes();
    // Assigning a fresh vector gives the memory back, where `clear` would keep the capacity.
    m_nodes = std::vector<alSVOStorageNode>();
    m_loaded = false;
    return freed;
}

} // namespace Calvenor::Vistrane::Engine
