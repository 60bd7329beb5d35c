#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/services/analytics.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/voxel/bytes/checksum.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/file/scan_file.h>
#include <vistrane/voxel/rebuild/flag_journal.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace Calvenor::Vistrane::Engine {

namespace {

/// A text of the header, which is terminated only when it is shorter than its field.
std::wstring textOf(std::span<const char> field) {
    return toWide(std::string(field.begin(), std::ranges::find(field, '\0')));
}

/// Empty for a field that was never filled in, which does not start with an ASCII character, and for a definition with
/// a path in it: PROJ would open the file that "+init=/some/pipe:a" names, and could wait there for ever.
std::wstring coordinateSystemOf(const OctreeFileHeader& header) {
    const std::wstring name = VqString(textOf(header.coordinateSystem)).trim().wide();
    const bool filledIn = static_cast<signed char>(header.coordinateSystem.front()) >= 0;
    const bool namesFile = name.find(L'=') != std::wstring::npos && name.find_first_of(L"/\\") != std::wstring::npos;
    return filledIn && !namesFile ? name : std::wstring();
}

/// The scan's id as the header holds it, padded with zeros to the field's width.
std::wstring idOf(const OctreeFileHeader& header) {
    std::wstring id = textOf(header.scanId);
    id.resize(header.scanId.size());
    return id;
}

VqCode openAndJudge(const std::wstring& path, OctreeFileHeader& header) {
    VqMemoryMapFile file(path);
    file.createFileHandleOnlyRead();
    return ScanFile::readAndJudgeHeader(file, header);
}

} // namespace

/// What an open reads, gathered apart from the tree, which takes all of it only once the whole file has been read.
struct VoxelTreeRunTime::OpenedFile {
    std::wstring path;
    std::unique_ptr<OctreeFileHeader> header = std::make_unique<OctreeFileHeader>();
    std::vector<OctreeFileChunk> chunkTable;
    std::wstring id;
    std::wstring coordinateSystem; ///< Empty keeps the tree's.
    std::wstring nodeName;
    std::wstring layerCachePath;
    std::optional<std::pair<std::wstring, std::wstring>> projectDirectoryAndRelativeName;
    std::vector<std::unique_ptr<VoxelContainer>> blocks;
    std::vector<VoxelContainer*> blockList;
    std::unique_ptr<IOctreeNodeView> umbrellaRoot;
    OtherScanInfoStruct otherInfo;      ///< The tree's, with what the file has entries for.
    std::optional<bool> hasSegmentInfo; ///< Nothing when it was not asked.
    std::uint32_t segmentCount = 0;
    bool timeStampsAreShort = false;
    std::optional<VqString> reportedId;

    std::optional<OctreeFileChunk> findChunk(ChunkId id) const { return Engine::findChunk(chunkTable, id); }
    std::uint64_t pointCount() const {
        std::uint64_t points = 0;
        for (const VoxelContainer* block : blockList)
            points += block->getPointCount();
        return points;
    }
};

VqCode VoxelTreeRunTime::loadFromMedium(const std::wstring& path) try {
    if (!VqFileSystem::exists(path))
        return VqCode::Failure;
    // What a flag pass that did not end wrote would show a part of a deletion.
    if (const VqCode journal = FlagJournal::playBackOrRefuse(path); journal != VqCode::Success)
        return journal;
    OpenedFile opened;
    opened.path = path;
    opened.otherInfo = m_otherInfo;
    const VqCode verdict = readScanFile(opened);
    if (!isLoadable(verdict))
        return verdict;
    adopt(opened);
    reportLoad(*opened.reportedId);
    return verdict;
} catch (const std::bad_alloc&) {
    return VqCode::Failure;
}

// A read that fails refuses the open as a whole: taken for a chunk that is absent or short, it would lose what the
// chunk holds, and the next write of the file would make the loss permanent.
VqCode VoxelTreeRunTime::readScanFile(OpenedFile& opened) {
    const VqCode verdict = openAndJudge(opened.path, *opened.header);
    if (!isLoadable(verdict))
        return verdict;
    if (opened.header->chunkCount > OctreeFileHeader::maxChunks)
        return VqCode::FileContentUnusable;
    opened.chunkTable = opened.header->chunkTable();
    nameOpenedFile(opened);

    VqMemoryMapFile file(opened.path);
    if (!file.createFileHandleOnlyRead())
        return VqCode::FileNotAccessible;
    if (!readBlocks(file, opened))
        return file.hasFailedRead() ? VqCode::FileNotAccessible : VqCode::FileContentUnusable;
    // A scan does without any of the other chunks when it is missing or damaged.
    opened.umbrellaRoot = readUmbrellaOctree(file, opened.chunkTable, opened.blocks.size());
    if (const auto chunk = opened.findChunk(ChunkId::OtherInfo))
        ScanFile::readOtherInfo(file, *chunk, opened.otherInfo);
    if (m_engineState && !EngineLinks::isLightWeight(m_engineState)) {
        opened.hasSegmentInfo = hasSegmentInfo(file, opened.chunkTable, opened.pointCount());
        if (*opened.hasSegmentInfo)
            opened.segmentCount =
                locateSideValues(file, opened, ChunkId::SegmentData, &BlockOffsets::segmentIds, sizeof(std::uint16_t))
                    .value_or(0);
    }
    const bool hasTimeStamps =
        (opened.header->octreeFlags & OctreeFileHeader::timeStampFlag) && opened.findChunk(ChunkId::TimeStamps);
    opened.timeStampsAreShort = hasTimeStamps && !locateSideValues(file, opened, ChunkId::TimeStamps,
                                                                   &BlockOffsets::timeStamps, sizeof(double));
    if (file.hasFailedRead())
        return VqCode::FileNotAccessible;
    opened.reportedId.emplace(opened.id);
    return verdict;
}

void VoxelTreeRunTime::nameOpenedFile(OpenedFile& opened) const {
    opened.id = idOf(*opened.header);
    if (std::wstring name = coordinateSystemOf(*opened.header);
        !name.empty() && VqSpatialReferenceUtils::getInstance()->isValidCoordinateSystem(name) == VqCode::Success)
        opened.coordinateSystem = std::move(name);
    opened.nodeName = VqFileSystem::basename(opened.path);
    opened.layerCachePath = VqFileSystem::replaceExtension(opened.path, L".llt");
    if (const std::wstring projectFile = EngineLinks::projectFile(m_engineState); !projectFile.empty())
        opened.projectDirectoryAndRelativeName.emplace(projectDirectoryOf(projectFile),
                                                       VqFileSystem::makeRelative(projectFile, opened.path, true));
}

// Nothing here allocates or throws: the tree takes all of the file or, when anything before failed, none of it.
void VoxelTreeRunTime::adopt(OpenedFile& opened) noexcept {
    m_fileName.swap(opened.path);
    adoptHeaderValues(*opened.header);
    m_chunkTable.swap(opened.chunkTable);
    m_id.swap(opened.id);
    if (!opened.coordinateSystem.empty())
        m_originalCoordinateSystem.swap(opened.coordinateSystem);
    setNodeName(std::move(opened.nodeName));
    m_mirrorBallTexturePath.swap(opened.layerCachePath);
    if (opened.projectDirectoryAndRelativeName) {
        m_projectDirectory.swap(opened.projectDirectoryAndRelativeName->first);
        m_relativeFileName.swap(opened.projectDirectoryAndRelativeName->second);
    }

    m_blocks.swap(opened.blocks); // The old blocks go with `opened`.
    m_blockList.swap(opened.blockList);
    m_umbrellaRoot.swap(opened.umbrellaRoot);
    m_otherInfo = opened.otherInfo;
    setHasPeristentDeletedPts(false);
    m_segmentInfoChecked = opened.hasSegmentInfo.has_value();
    m_hasSegmentInfo = opened.hasSegmentInfo.value_or(false);
    m_segmentCount = opened.segmentCount;
    m_timeStampsAreShort = opened.timeStampsAreShort;
    resetTraversal();
    m_awaitsReload = false;

    // Building twice leaves the node's stored inverse that of this very placement.
    buildTransform();
    updateAll();
}

void VoxelTreeRunTime::reportLoad(const VqString& id) const {
    try {
        getAnalyticsInstance()->recordScanLoad(id, getTransformedBounds(), getTotalAmountOfPoints());
    } catch (const std::bad_alloc&) {
        // The scan is open all the same; only the report is lost.
    }
}

VqCode VoxelTreeRunTime::reloadScan() {
    dropBlocks();
    m_previewImage = std::vector<unsigned char>();
    setOccluderData(nullptr, -1);
    return loadFromMedium(std::wstring(m_fileName));
}

void VoxelTreeRunTime::dropBlocks() {
    m_umbrellaRoot.reset();
    m_blockList.clear();
    m_blocks.clear();
    setHasPeristentDeletedPts(false);
    m_timeStampsAreShort = m_hasSegmentInfo = m_segmentInfoChecked = false;
    m_segmentCount = 0;
    resetTraversal();
}

void VoxelTreeRunTime::relateToProjectFile(const std::wstring& path) {
    const std::wstring projectFile = EngineLinks::projectFile(m_engineState);
    if (projectFile.empty())
        return;
    setProjectDirectory(projectFile);
    m_relativeFileName = VqFileSystem::makeRelative(projectFile, path, true);
}

VqCode VoxelTreeRunTime::checkFileFormat(const std::wstring& path) const {
    return openAndJudge(path, *std::make_unique<OctreeFileHeader>());
}

VqCode VoxelTreeRunTime::checkVqSFileHeader(VqMemoryMapFile& file, OctreeFileHeader& header) {
    file.createFileHandleOnlyRead();
    return ScanFile::readAndTestMagic(file, header);
}

VqCode VoxelTreeRunTime::readFileHeader(const std::wstring& path, std::uint32_t* checksum) {
    const auto header = std::make_unique<OctreeFileHeader>();
    const VqCode verdict = openAndJudge(path, *header);
    if (!isLoadable(verdict))
        return verdict;
    if (checksum) {
        VqChecksum crc;
        crc.writeBytes(header.get(), sizeof *header);
        *checksum = crc.value();
    }

    m_fileName = path;
    adoptHeaderValues(*header);
    m_id = idOf(*header);
    setOriginalCoordinateSystem(coordinateSystemOf(*header));
    if (header->chunkCount > OctreeFileHeader::maxChunks)
        return VqCode::FileContentUnusable;
    m_chunkTable = header->chunkTable();
    return verdict;
}

void VoxelTreeRunTime::adoptHeaderValues(const OctreeFileHeader& header) noexcept {
    if (m_useFileHeaderTransform) {
        m_position = header.translation;
        m_rotation = header.rotation;
        m_scale = header.scale;
    }
    m_originalTranslation = m_position;
    m_originalRotation = m_rotation;
    m_originalScale = m_scale;
    m_bounds = header.bounds;
    m_svoBounds = header.svoBounds;

    m_octreeFlags = header.octreeFlags;
    m_provider = header.provider;
    m_statedPointCount = header.pointCount;
    m_hasRGB = header.hasRGB != 0;
    m_hasNormals = header.hasNormals != 0;
    m_hasIntensity = header.hasIntensity != 0;
}

bool VoxelTreeRunTime::getFileChunk(ChunkId id, OctreeFileChunk& chunk) const {
    const auto found = findChunk(id);
    chunk = found.value_or(chunk);
    return found.has_value();
}

bool VoxelTreeRunTime::hasTimeStamp() const {
    return (m_octreeFlags & OctreeFileHeader::timeStampFlag) && findChunk(ChunkId::TimeStamps) && !m_timeStampsAreShort;
}

// A check whose reads fail decides nothing, so that the next one asks the file again.
void VoxelTreeRunTime::checkSegmentInfo() const {
    const std::scoped_lock lock(m_segmentCheckMutex);
    if (m_segmentInfoChecked)
        return;
    VqMemoryMapFile file(m_fileName);
    file.createFileHandleOnlyRead();
    m_hasSegmentInfo = hasSegmentInfo(file, m_chunkTable, getTotalAmountOfPoints());
    m_segmentInfoChecked = !file.hasFailedRead();
}

bool VoxelTreeRunTime::hasSegmentInfo(const VqMemoryMapFile& file, std::span<const OctreeFileChunk> table,
                                      std::uint64_t pointCount) {
    const auto info = Engine::findChunk(table, ChunkId::SegmentInfo);
    const auto data = Engine::findChunk(table, ChunkId::SegmentData);
    return info && data && file.isOpen() && ScanFile::readSegmentCount(file, *info) &&
           ScanFile::locateSideValues(file, *data, pointCount, sizeof(std::uint16_t));
}

bool VoxelTreeRunTime::readBlocks(const VqMemoryMapFile& file, OpenedFile& opened) {
    std::vector<ScanFile::StoredBlock> stored;
    if (!ScanFile::readBlocks(file, opened.chunkTable, stored))
        return false;
    opened.blocks.reserve(stored.size());
    opened.blockList.reserve(stored.size());
    for (const auto& [record, offsets] : stored) {
        const int index = static_cast<int>(opened.blocks.size());
        opened.blocks.push_back(std::make_unique<VoxelContainer>(this, index, record, offsets));
        opened.blockList.push_back(opened.blocks.back().get());
    }
    return true;
}

std::optional<std::uint32_t> VoxelTreeRunTime::locateSideValues(const VqMemoryMapFile& file, OpenedFile& opened,
                                                                ChunkId id, std::uint64_t BlockOffsets::*field,
                                                                std::uint64_t valueSize) {
    const auto chunk = opened.findChunk(id);
    const auto values = chunk ? ScanFile::locateSideValues(file, *chunk, opened.pointCount(), valueSize) : std::nullopt;
    if (!values)
        return std::nullopt;
    std::uint64_t offset = values->firstValueOffset;
    for (VoxelContainer* block : opened.blockList) {
        block->m_offsets.*field = offset;
        offset += valueSize * block->getPointCount();
    }
    return values->leadingNumber;
}

} // namespace Calvenor::Vistrane::Engine
