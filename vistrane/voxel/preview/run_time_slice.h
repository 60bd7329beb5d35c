#pragma once

#include <vistrane/voxel/preview/svo_nodes.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
}

namespace Calvenor::Vistrane::Engine {

/// A run of node slots in the file of a sparse voxel octree, which is loaded and unloaded as a whole. It takes no lock.
class alRunTimeSlice {
public:
    /// Of every slice of a file. One short of what a slot number can name.
    static constexpr int slotCount = 65'535;
    static constexpr int byteCount = slotCount * sizeof(alSVOStorageNode);

    /// A slice that is stored as it is.
    alRunTimeSlice(int nodeCount, std::wstring fileName, std::uint64_t fileOffset, int sliceId);
    /// A slice that is stored as a zlib stream, whatever the last argument says.
    alRunTimeSlice(std::wstring fileName, std::uint64_t fileOffset, int storedSize, int sliceId, bool compressed);
    alRunTimeSlice(const alRunTimeSlice&) = delete;
    alRunTimeSlice& operator=(const alRunTimeSlice&) = delete;

    /// True when the slice is loaded afterwards. After a failure it holds no memory.
    bool load();
    /// The same through a file that is open already, unless that is null.
    bool load(VqMemoryMapFile* file);
    /// Returns how many bytes that freed.
    int unload();
    /// Gives the slice its memory, with every slot empty.
    void allocateNodes();

    bool getLoaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    int getAllocatedSizeInBytes() const { return static_cast<int>(m_nodes.size() * sizeof(alSVOStorageNode)); }

    /// The slot must be one of a slice that has its memory.
    const alSVOStorageNode& getNodeAt(int slot) const { return m_nodes[slot]; }
    /// Null when it is not.
    alSVOStorageNode* getNodeAtAsPointer(int slot) {
        return slot >= 0 && slot < std::ssize(m_nodes) ? &m_nodes[slot] : nullptr;
    }
    alSVOStorageNode* getNodeList() { return m_nodes.data(); }

    int getSliceId() const { return m_sliceId; }
    const std::wstring& getFileName() const { return m_fileName; }
    std::uint64_t getFileOffset() const { return m_fileOffset; }
    bool isCompressed() const { return m_compressed; }

private:
    bool readNodes(const VqMemoryMapFile& file);

    std::vector<alSVOStorageNode> m_nodes;
    int m_nodeCount;
    int m_storedSize = 0;
    bool m_compressed = false;
    bool m_loaded = false;
    int m_sliceId;
    std::wstring m_fileName;
    std::uint64_t m_fileOffset;
};

} // namespace Calvenor::Vistrane::Engine
