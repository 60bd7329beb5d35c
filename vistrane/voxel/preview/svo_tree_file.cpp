// Reading a sparse voxel octree's file, and loading and writing its slices.

#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/state/scan_record.h>
#include <vistrane/voxel/preview/svo_tree.h>
#include <vistrane/voxel/preview/svo_walk.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace Calvenor::Vistrane::Engine {

// Every slice is recorded here by offset only, and calculateLeafDepth then loads what it needs of
// them. The old slices go first, so a failure at any later step leaves a tree with no slices
// rather than a mix of two files.
bool alSvoTree::loadFromMedium(const std::wstring& path) {
    releaseSlices();
    VqMemoryMapFile file(path);
    if (!readDescription(file))
        return false;
    m_fileName = path;

    // The flags come from the header, so readDescription has to succeed before the table can be
    // read in the right form.
    const bool compressed = getFlags() & SvoFile::CompressedSlices;
    const auto table = SvoFile::readSliceTable(file, compressed);
    if (!table)
        return false;
    for (const SvoFile::SliceEntry& entry : *table) {
        // Taken before the push, so the id equals the slice's index in m_slices, which getSlice
        // relies on.
        const int id = getNumSlices();
        m_slices.push_back(compressed
                               ? std::make_unique<alRunTimeSlice>(path, entry.offset, entry.storedSize, id, true)
                               : std::make_unique<alRunTimeSlice>(alRunTimeSlice::slotCount, path, entry.offset, id));
    }
    if (calculateLeafDepth())
        return true;
    releaseSlices();
    return false;
}

bool alSvoTree::readDescription(VqMemoryMapFile& file) {
    if (!file.createFileHandleOnlyRead() || !SvoFile::readHeader(file, m_header))
        return false;
    m_bounds = m_header.bounds;
    // A tree that came from a project keeps the placement it has there; the one in the file counts
    // only otherwise.
    if (!m_loadedFromProject) {
        m_position = m_header.position;
        m_rotation = m_header.rotation;
        m_scale = m_header.scale;
    }

    auto information = SvoFile::readInformation(file);
    if (!information)
        return false;
    m_information = std::move(*information);
    return true;
}

// Follows the first child from the root down to a single leaf and takes that leaf's depth for the
// whole tree. The depth is 0 when the descent ends on a node that is no leaf. Only a first slice
// that can't be loaded makes this fail.
bool alSvoTree::calculateLeafDepth() {
    if (!loadSlice(0))
        return false;
    const auto end = SvoWalk(*this).descend([](const SvoWalk::Step&, std::span<const SvoWalk::Step> children) {
        return children.empty() ? nullptr : &children.front();
    });
    m_leafDepth = end && end->node.isLeaf() ? end->depth : 0;
    unLoadAllSlices();
    return true;
}

// Needs no slices, but readDescription overwrites this tree's own header, bounds and information
// with those of the given path.
bool alSvoTree::getVoxelTreeInformation(const std::wstring& path, VoxelTreeNode& info) {
    VqMemoryMapFile file(path);
    if (!readDescription(file))
        return false;
    info.registered = getRegistered();
    info.position = getPosition();
    info.rotation = getRotation();
    info.scale = getScale();
    info.nodeName = getNodeName();
    info.path = path;
    info.id = m_id;
    info.pointCount = getNumLeafVoxels();
    info.hasRGB = hasRGB();
    info.hasNormals = hasNormals();
    info.hasIntensity = hasIntensity();
    info.hasInformation = true;
    info.normalizeIntensity = true;
    return true;
}

// The pointer leads into m_information, so it holds only until readDescription moves new
// information in. Without an image, size keeps its old value.
char* alSvoTree::getPreviewImage(int& size) {
    std::vector<char>& image = m_information.previewImage;
    if (image.empty())
        return nullptr;
    size = static_cast<int>(image.size());
    return image.data();
}

bool alSvoTree::readPreviewImage(VqMemoryMapFile& file, std::int64_t& position, std::uint64_t size, char* buffer) {
    return size > 0 && buffer && position >= 0 && file.readAt(position, buffer, size);
}

void alSvoTree::readVoxelTreeInformation(VqMemoryMapFile& file, std::int64_t& position) {
    // Braced initialisers are evaluated from left to right, so the three reads happen in the order
    // written. Arguments of an ordinary call would not promise that.
    m_information.tree = {file.readBool(position), file.readBool(position), file.readBool(position)};
}

// An id outside the range gives null, and links read from a file can carry one, so callers check.
// The tree keeps ownership.
alRunTimeSlice* alSvoTree::getSlice(int id) const {
    return id >= 0 && id < getNumSlices() ? m_slices[id].get() : nullptr;
}

alRunTimeSlice* alSvoTree::loadSlice(VqMemoryMapFile* file, int id) {
    static VqMutex loading;
    // The static mutex is shared by all trees. Testing getLoaded under it keeps two threads in
    // here from loading and counting one slice twice.
    const std::scoped_lock lock(loading);
    alRunTimeSlice* slice = getSlice(id);
    if (!slice || slice->getLoaded())
        return slice;
    if (!slice->load(file))
        return nullptr;
    ++m_loadedSlices;
    return slice;
}

void alSvoTree::unLoadSlice(int id) {
    // Only a slice that was loaded lowers the count, so repeated calls do no harm.
    if (alRunTimeSlice* slice = getSlice(id); slice && slice->getLoaded()) {
        slice->unload();
        m_loadedSlices = std::max(m_loadedSlices - 1, 0);
    }
}

void alSvoTree::unLoadAllSlices() {
    for (int id = 0; id < getNumSlices(); ++id)
        unLoadSlice(id);
}

void alSvoTree::releaseSlices() {
    m_slices.clear();
    // Clearing the list bypasses unLoadSlice, so the count has to be reset by hand.
    m_loadedSlices = 0;
}

bool alSvoTree::writeSliceToDisk(int id) {
    alRunTimeSlice* slice = getSlice(id);
    // What gets written is the plain node list in memory, which is not the form a compressed slice
    // has in the file.
    if (!slice || !slice->getLoaded() || slice->isCompressed())
        return false;
    VqMemoryMapFile file(m_fileName);
    return file.createFileHandle() &&
           file.writeAt(slice->getFileOffset(), slice->getNodeList(), slice->getAllocatedSizeInBytes()) &&
           file.closeFileHandle();
}

int alSvoTree::writeSlicesToDisk() {
    for (int id = 0; id < getNumSlices(); ++id)
        writeSliceToDisk(id);
    return getNumSlices();
}

} // namespace Calvenor::Vistrane::Engine
