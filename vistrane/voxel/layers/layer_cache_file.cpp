#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/files/staged_file.h>
#include <vistrane/voxel/bytes/byte_source.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/bytes/resource_failure.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Engine {

// A layer-cache file is this magic and then an entry for each block, in block order: see `VoxelLayerCache::write`.

namespace {

using Magic = std::array<char, 8>;
constexpr Magic layerCacheMagic{'C', 'V', 'V', 'L', 'C', '1', '0', '0'};

constexpr std::size_t blocksPerLoadReport = 100;

void report(const VoxelTreeRunTime::Progress& progress, std::size_t done, std::size_t total) {
    if (progress)
        progress(static_cast<float>(done) / static_cast<float>(total));
}

void reportDone(const VoxelTreeRunTime::Progress& progress) {
    report(progress, 1, 1);
}

bool writeEntries(const std::vector<VoxelContainer*>& blocks, VqMemoryMapFile& file, VqChecksum& checksum,
                  const VoxelTreeRunTime::Progress& progress) {
    checksum.writeBytes(layerCacheMagic.data(), layerCacheMagic.size());
    if (!file.writeFile(layerCacheMagic.data(), layerCacheMagic.size()))
        return false;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        report(progress, index, blocks.size());
        if (!blocks[index]->isLayerCacheActive())
            return false;
        std::ostringstream entry;
        blocks[index]->flushLayerCache(entry, checksum);
        if (!entry || !file.writeFile(entry.view().data(), entry.view().size()))
            return false;
    }
    return true;
}

/// Whether the file at `path` holds exactly the bytes whose checksum is `expected`. A file that does not open or read
/// does not.
bool holdsBytesOf(const std::wstring& path, std::uint32_t expected) {
    constexpr std::uint64_t pieceSize = 1 << 20;
    VqMemoryMapFile file(path);
    if (!file.createFileHandleOnlyRead())
        return false;
    const std::uint64_t size = file.size();
    std::vector<char> piece(std::min(size, pieceSize));
    VqChecksum checksum;
    for (std::uint64_t offset = 0; offset < size; offset += piece.size()) {
        piece.resize(std::min(size - offset, pieceSize));
        if (!file.readAt(offset, piece.data(), piece.size()))
            return false;
        checksum.writeBytes(piece.data(), piece.size());
    }
    return checksum.value() == expected;
}

} // namespace

void VoxelTreeRunTime::initializeVoxelLayerCache(const VqUUID& id) {
    for (VoxelContainer* block : m_blockList)
        block->setVoxelLayerCache(VoxelLayerCache(block->getPointCount()));
    m_layerCacheId = id;
}

// Every entry is read before any block takes its own, so that running out of memory changes no cache.
unsigned int VoxelTreeRunTime::loadVoxelLayerCache(const std::wstring& path, const VqUUID& id,
                                                   const Progress& progress) {
    bool foreign = false;
    VqChecksum checksum;
    std::vector<VoxelLayerCache> caches;
    std::wstring file;
    const bool read = ranWithinResources([&] {
        file = path;
        BinaryFileSource source(path);
        Magic magic{};
        source.read(magic.data(), magic.size());
        if (source.failed() || magic != layerCacheMagic) {
            foreign = true;
            return;
        }
        checksum.writeBytes(magic.data(), magic.size());
        caches.reserve(m_blockList.size());
        for (std::size_t index = 0; index < m_blockList.size(); ++index) {
            if (index % blocksPerLoadReport == 0)
                report(progress, index, m_blockList.size());
            caches.push_back(VoxelLayerCache::read(source, checksum, m_blockList[index]->getPointCount()));
        }
    });
    reportDone(progress);
    if (!read)
        return 0;
    if (foreign) {
        initializeVoxelLayerCache(id);
        return 0;
    }
    for (std::size_t index = 0; index < m_blockList.size(); ++index)
        m_blockList[index]->setVoxelLayerCache(std::move(caches[index]));
    m_layerCacheId = id;
    m_layerCacheChecksum = checksum.value();
    m_layerCacheFile = std::move(file);
    m_hasLoadedLayerCache = true;
    return m_layerCacheChecksum;
}

// Only the file that the stored checksum belongs to can be left as it is, and only while it still holds those bytes:
// the host may have removed it, or another scan may have written its caches under that name. Any other path is written.
bool VoxelTreeRunTime::saveVoxelLayerCache(const std::wstring& path, unsigned int& checksum, const Progress& progress) {
    const auto holdsTheCaches = [&] {
        return path == m_layerCacheFile && std::ranges::none_of(m_blockList, &VoxelContainer::isLayerCacheDirty) &&
               holdsBytesOf(path, m_layerCacheChecksum);
    };
    if (ranWithinResources(holdsTheCaches)) {
        checksum = m_layerCacheChecksum;
        reportDone(progress);
        return true;
    }

    bool opened = true;
    VqChecksum written;
    std::wstring file;
    const bool saved = ranWithinResources([&] {
        file = path;
        StagedFile staged(path); // removed again unless committed
        opened = staged.isOpen();
        return opened && writeEntries(m_blockList, staged.file(), written, progress) && staged.commit();
    });
    if (opened) {
        checksum = m_layerCacheChecksum = saved ? written.value() : 0;
        m_layerCacheFile = saved ? std::move(file) : std::wstring();
    }
    reportDone(progress);
    return saved;
}

void VoxelTreeRunTime::clearVoxelLayerCache() {
    for (VoxelContainer* block : m_blockList)
        block->clearLayerCache();
    m_layerCacheChecksum = 0;
    m_layerCacheFile.clear();
}

void VoxelTreeRunTime::invalidateCachedLayer(int layer) {
    const std::vector<int> layers{layer};
    for (VoxelContainer* block : m_blockList)
        block->invalidatePointLayerCache(layers);
}

} // namespace Calvenor::Vistrane::Engine
