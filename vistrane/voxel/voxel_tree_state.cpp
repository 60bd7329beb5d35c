/*
 * Carries a scan's description between the live object, the record it is restored from and the
 * element it is saved to. A record can be filled from a scan file's header and its
 * other-information chunk. Restoring goes the other way: the record is applied first, then the
 * file is located and loaded over it. The class flags in m_otherInfo are shared by these paths,
 * and restoring must set the listed classes before it clears the deleted ones.
 */
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/state/scan_elements.h>
#include <vistrane/state/scan_record.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/file/scan_file.h>

#include <optional>
#include <ranges>

namespace Calvenor::Vistrane::Engine {

// A scan as the host's project file keeps it.

namespace {

std::vector<std::uint16_t> classesIn(const LidarClassFlags& flags) {
    std::vector<std::uint16_t> classes;
    // Going up by class number keeps the list sorted and free of duplicates, whatever order the
    // flags were set in.
    for (std::uint16_t lidarClass = 0; lidarClass < lidarClassCount; ++lidarClass)
        if (flags[lidarClass])
            classes.push_back(lidarClass);
    return classes;
}

/// "2 6 " for classes 2 and 6.
template <class Classes>
std::wstring classListText(const Classes& classes) {
    std::wstring text;
    for (const unsigned lidarClass : classes)
        text += std::to_wstring(lidarClass) + L' ';
    return text;
}

/// A saved list is outside input, and may name classes that do not exist.
auto existingClasses(const std::vector<std::uint16_t>& listed) {
    // The view is lazy and refers to the caller's vector, so that vector must outlive it. Callers
    // hold it in a non-const variable because a filter view can only be iterated or tested for
    // emptiness when it is not const.
    return listed | std::views::filter([](std::uint16_t lidarClass) { return lidarClass < lidarClassCount; });
}

void describeOtherInfo(const OtherScanInfoStruct& info, VoxelTreeNode& record) {
    record.normalizeIntensity = info.normalizeIntensity;
    record.maxIntensity = info.maxIntensity;
    record.minIntensity = info.minIntensity;
    record.rangeImageWidth = info.rangeImageWidth;
    record.rangeImageHeight = info.rangeImageHeight;
    record.isLidarData = info.hasLidarClassification;
    record.lidarClasses = classesIn(info.lidarClasses);
}

// Leaves the class list out on purpose of order: numbers from a record must pass existingClasses
// before they may index the flags, which loadLidarClassification sees to.
void takeOtherInfo(const VoxelTreeNode& record, OtherScanInfoStruct& info) {
    info.normalizeIntensity = record.normalizeIntensity;
    info.maxIntensity = record.maxIntensity;
    info.minIntensity = record.minIntensity;
    info.rangeImageWidth = record.rangeImageWidth;
    info.rangeImageHeight = record.rangeImageHeight;
    info.hasLidarClassification = record.isLidarData;
}

} // namespace

VqCode VoxelTreeRunTime::getVoxelTreeInformation(const std::wstring& path, VoxelTreeNode& record) {
    const VqCode verdict = readFileHeader(path);
    // An unloadable header ends the call before the record has been touched.
    if (!isLoadable(verdict))
        return verdict;
    // What damaged other information holds before the damage is described; a read that fails leaves the record alone.
    std::optional<OtherScanInfoStruct> info;
    if (const auto chunk = findChunk(ChunkId::OtherInfo); chunk && chunk->size != 0 && chunk->offset != 0) {
        VqMemoryMapFile file(m_fileName);
        if (file.createFileHandleOnlyRead()) {
            info = OtherScanInfoStruct::whenAbsent();
            ScanFile::readOtherInfo(file, *chunk, *info);
        }
        if (file.hasFailedRead())
            return VqCode::FileNotAccessible;
    }

    // Colour, group, relative path and deleted classes are not written here, so the record keeps
    // what the caller had in them.
    record.id = m_id;
    record.path = m_fileName;
    record.nodeName = getNodeName();
    record.pointCount = m_statedPointCount;
    record.hasRGB = m_hasRGB;
    record.hasNormals = m_hasNormals;
    record.hasIntensity = m_hasIntensity;
    record.hasInformation = true;
    record.visible = isVisible();
    record.registered = getRegistered();
    record.selected = isSelected();
    record.position = m_position;
    record.rotation = m_rotation;
    record.scale = m_scale;

    // Without a readable chunk the record keeps its earlier intensity range, range image size and
    // class list instead of getting defaults.
    if (info)
        describeOtherInfo(*info, record);
    return verdict;
}

void VoxelTreeRunTime::onSave(CvqpVoxelTreeRunTime* element) {
    if (!element)
        return;
    // A relative path that is already set is kept, including one that locateFile took from the
    // record for a file it could not find. Saving a project with a missing scan therefore does not
    // lose the path.
    if (m_relativeFileName.empty())
        relateToProjectFile(m_fileName);

    element->Id = m_id;
    element->add<CvqpVoxelTreeTranslation>(EngineLinks::globalToWorld(m_engineState, m_translation));
    element->add<CvqpVoxelTreeRotation>(m_rotation);
    element->add<CvqpVoxelTreeScale>(m_scale);
    element->add<CvqpColor>(getNodeColor().x, getNodeColor().y, getNodeColor().z);
    element->add<CvqpVisible>(isVisible());
    element->add<CvqpRegistered>(getRegistered());
    element->add<CvqpSelected>(isSelected());
    element->add<CvqpNodeName>(getNodeName());
    element->add<CvqpGroup>(getGroupName());
    element->add<CvqpPath>(m_fileName);
    element->add<CvqpRelativePath>(m_relativeFileName);
    element->add<CvqpNumPoints>(std::to_wstring(m_statedPointCount));
    element->add<CvqpHasRGB>(m_hasRGB);
    element->add<CvqpHasNormals>(m_hasNormals);
    element->add<CvqpHasIntensity>(m_hasIntensity);
    element->add<CvqpNormalizeIntensity>(m_otherInfo.normalizeIntensity);
    element->add<CvqpMaxIntensity>(m_otherInfo.maxIntensity);
    element->add<CvqpMinIntensity>(m_otherInfo.minIntensity);
    element->add<CvqpRangeImageWidth>(m_otherInfo.rangeImageWidth);
    element->add<CvqpRangeImageHeight>(m_otherInfo.rangeImageHeight);
    element->add<CvqpIsLidarData>(hasLidarClassificationList());
    // Both class lists depend on this test, so a scan without a classification list saves neither,
    // even if it has deleted classes.
    if (!hasLidarClassificationList())
        return;
    element->add<CvqpLidarClassification>(classListText(classesIn(m_otherInfo.lidarClasses)));
    if (getHasDeletedClassification())
        element->add<CvqpDeletedClassification>(classListText(m_deletedClasses));
}

// Returns false both when the file cannot be found and when it cannot be loaded. In either case
// the values set from the record up to that point are not rolled back.
bool VoxelTreeRunTime::onLoad(const VoxelTreeNode& record) {
    m_id = record.id;
    m_useFileHeaderTransform = false;
    setPosition(record.position);
    setRotation(record.rotation);
    setScale(record.scale);
    setNodeColor({record.color.xyz(), 1.0f});
    setVisible(record.visible);
    setSelected(record.selected);
    setRegistered(record.registered);
    setNodeName(record.nodeName);
    setGroupName(record.group);

    // The record describes a scan whose file is missing, too.
    m_statedPointCount = record.pointCount;
    m_hasRGB = record.hasRGB;
    m_hasNormals = record.hasNormals;
    m_hasIntensity = record.hasIntensity;
    takeOtherInfo(record, m_otherInfo);
    // The deleted classes must come second, since that call clears flags which this one sets. With
    // classes 2, 5 and 6 listed and 6 deleted, the flags end up as 2 and 5.
    loadLidarClassification(record);
    loadDeletedClassification(record);
    if (!locateFile(record))
        return false;

    // The file's class list replaces the record's unless it is empty, and it still names the deleted classes.
    const VqCode verdict = loadFromMedium(std::wstring(m_fileName));
    if (m_otherInfo.lidarClasses == LidarClassFlags{})
        loadLidarClassification(record);
    // Repeated because loading the file, or the fallback just above, may have set the flags of
    // deleted classes again.
    loadDeletedClassification(record);
    return isLoadable(verdict);
}

// Tries the saved absolute path and the search paths first, then the saved relative path against
// the directory of the current project. The path that is found goes into m_fileName, which onLoad
// then loads.
bool VoxelTreeRunTime::locateFile(const VoxelTreeNode& record) {
    if (VqFileSystem::findFirstExisting(m_fileName, record.path, m_searchPaths)) {
        m_relativeFileName = VqFileSystem::makeRelative(m_projectDirectory, m_fileName, false);
        return true;
    }
    setProjectDirectory(EngineLinks::projectFile(m_engineState));
    // Stored before the search, so it stays in place even if nothing is found.
    m_relativeFileName = record.relativePath;
    return VqFileSystem::findFirstExisting(m_fileName, VqFileSystem::canonical(m_relativeFileName, m_projectDirectory),
                                           {});
}

bool VoxelTreeRunTime::loadLidarClassification(const VoxelTreeNode& record) {
    auto classes = existingClasses(record.lidarClasses);
    if (!hasLidarClassificationList() || classes.empty())
        return false;
    // Flags are only switched on here, never off, so the record's classes add to those already
    // set.
    for (const std::uint16_t lidarClass : classes)
        m_otherInfo.lidarClasses[lidarClass] = true;
    return true;
}

bool VoxelTreeRunTime::loadDeletedClassification(const VoxelTreeNode& record) {
    auto classes = existingClasses(record.deletedClasses);
    if (!hasLidarClassificationList() || classes.empty())
        return false;
    // A class is marked as deleted and also loses its flag, so it does not count as present and
    // deleted at once.
    for (const std::uint16_t lidarClass : classes) {
        markClassDeleted(lidarClass, true);
        m_otherInfo.lidarClasses[lidarClass] = false;
    }
    return true;
}

} // namespace Calvenor::Vistrane::Engine
