#pragma once

#include <vistrane/platform/code.h>
#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/oriented_box.h>
#include <vistrane/platform/math/projection.h>
#include <vistrane/platform/memory/shared_ptr.h>
#include <vistrane/platform/text/string.h>
#include <vistrane/platform/text/uuid.h>
#include <vistrane/platform/threads/mutex.h>
#include <vistrane/scene/scene_node.h>
#include <vistrane/voxel/edit_state.h>
#include <vistrane/voxel/file/octree_file_header.h>
#include <vistrane/voxel/file/scan_info.h>
#include <vistrane/voxel/octree_node_view.h>
#include <vistrane/voxel/rebuild/rebuild_result.h>
#include <vistrane/voxel/require_type.h>
#include <vistrane/voxel/voxel_container.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqSpatialReference;
}
namespace Calvenor::Mirastel::SDK::Interface {
class VqIPointCloudData;
}
namespace Calvenor::Vistrane::Data {
class VqSpatialFilter;
}

namespace Calvenor::Vistrane::Engine {

class CvqpVoxelTreeRunTime;
class FlagJournal;
class VoxelOccluderData;
class VqEngineState;
struct VoxelTreeNode;

/// A block and the level to load for it.
struct VoxelRunTimeLod {
    VoxelContainer* container = nullptr;
    int level = 0;
};

/// One scan: a scene node that owns the blocks of a scan file.
///
/// A host constructs it, calls `loadFromMedium` and hands it to the project, which owns it from then on. Opening
/// reads no point; the blocks load theirs level by level. Everything is for the host's thread unless it says
/// otherwise, and the loading worker must be idle while a scan is loaded, reloaded, placed or destroyed.
class VoxelTreeRunTime : public alSceneNode, public EditState {
public:
    /// Receives values from 0 to 1. It may be empty.
    using Progress = std::function<void(float)>;

    /// `engineState` is not owned. Without one, the scan still opens and loads, but takes no part in editing.
    explicit VoxelTreeRunTime(VqEngineState* engineState);
    ~VoxelTreeRunTime() override;
    VoxelTreeRunTime(const VoxelTreeRunTime&) = delete;
    VoxelTreeRunTime& operator=(const VoxelTreeRunTime&) = delete;

    VqEngineState* getWorld() const { return m_engineState; }

    // Loading.

    /// `Success` and `OlderMinorVersion` leave a usable scan (see `isLoadable`), which holds all that the file has.
    /// `Failure` is a missing file or memory that ran out, `FileNotAccessible` a read that failed (try again),
    /// `FileContentUnusable` a damaged file; the other codes are those of `checkFileFormat`. Any of these leaves the
    /// tree as it was before the call, with its blocks, names and values.
    VqCode loadFromMedium(const std::wstring& path);
    /// Loads the scan's file afresh. All blocks and octree nodes are destroyed, and a load that fails leaves none.
    VqCode reloadScan();
    /// Whether the file was rebuilt and has not been loaded since: the scan then holds no blocks of it, and nothing is
    /// written into the file through it, until `reloadScan` succeeds.
    bool isAwaitingReload() const { return m_awaitsReload; }
    /// Judges only magic and version. `FileNotAccessible` where the file does not open or its header fails to read.
    VqCode checkFileFormat(const std::wstring& path) const;
    /// Whether loading places the scan as its header says, which it does by default.
    bool getUseFileHeaderTransform() const { return m_useFileHeaderTransform; }
    void setUseFileHeaderTransform(bool use) { m_useFileHeaderTransform = use; }

    // Names.

    const std::wstring& getId() const { return m_id; }
    void setId(const std::wstring& id) { m_id = id; }
    const std::wstring& getFileName() const { return m_fileName; }
    void setFileName(const std::wstring& path) { m_fileName = path; }
    const std::wstring& getRelativeFileName() const { return m_relativeFileName; }
    void setRelativeFileName(const std::wstring& path) { m_relativeFileName = path; }
    const std::wstring& getProjectDirectory() const { return m_projectDirectory; }
    /// Takes the folder that holds `path`, unless `path` is a folder itself.
    void setProjectDirectory(const std::wstring& path);
    /// Folders in which `onLoad` looks for a scan file that has moved.
    void setSearchPaths(const std::vector<std::wstring>& folders) { m_searchPaths = folders; }
    /// Loading sets this to where the layer cache belongs: the scan's path with the extension ".llt".
    std::wstring getMirrorBallTextureFilePath() const { return m_mirrorBallTexturePath; }
    void setMirrorBallTextureFilePath(const std::wstring& path) { m_mirrorBallTexturePath = path; }

    // What the file says.

    bool hasRGB() const { return m_hasRGB; }
    bool hasNormals() const { return m_hasNormals; }
    bool hasIntensity() const { return m_hasIntensity; }
    bool hasTimeStamp() const;
    /// Whether the points load as `VoxelLidarPoint` and not as `VoxelTerrestialPoint`.
    bool isLidarData() const { return m_provider == VqScanProvider::Lidar || m_otherInfo.hasLidarClassification; }
    VqScanProvider getPointCloudProvider() const { return m_provider; }
    int getOctreeFlags() const { return static_cast<int>(m_octreeFlags); }
    /// The first slot of the chunk table that carries `id`.
    std::optional<OctreeFileChunk> findChunk(ChunkId id) const { return Engine::findChunk(m_chunkTable, id); }
    bool getFileChunk(ChunkId id, OctreeFileChunk& chunk) const;
    const std::vector<OctreeFileChunk>& getChunkTable() const { return m_chunkTable; }

    /// Decides, once for each load, what `hasSegmentInfo` answers; a check whose reads fail decides nothing. Loading
    /// does so unless the project is light-weight. Safe on any thread.
    void checkSegmentInfo() const;
    bool hasSegmentInfo() const { return m_hasSegmentInfo; }
    int getAmountOfSegments() const { return static_cast<int>(m_segmentCount); }

    bool getNormalizeIntensity() const { return m_otherInfo.normalizeIntensity; }
    float getMaxIntensity() const { return m_otherInfo.maxIntensity; }
    float getMinIntensity() const { return m_otherInfo.minIntensity; }
    /// Maps the scanner's intensity range to 0 to 255; an empty range gives 255.
    unsigned char getNormalizedIntensity(float intensity) const;
    /// The way back; 0 for a value above 255.
    float getOriginalIntensity(unsigned short normalized) const;

    /// Whether the scan has a range image.
    bool isStructuredScan() const { return m_otherInfo.hasRangeImage(); }
    /// The same, asked of a file. `NotAScanFile` also when it has no other information, `FileNotAccessible` when a read
    /// fails.
    static VqCode isStructuredScan(const std::wstring& path, bool& structured);
    /// Whether the header lists both segment chunks.
    static bool isStructuredScan(const OctreeFileHeader& header);
    int getRangeImageWidth() const { return m_otherInfo.rangeImageWidth; }
    int getRangeImageHeight() const { return m_otherInfo.rangeImageHeight; }
    double getRangeImageHorizontalStartAngle() const { return m_otherInfo.horizontalStartAngle; }
    double getRangeImageHorizontalEndAngle() const { return m_otherInfo.horizontalEndAngle; }
    double getRangeImageVerticalStartAngle() const { return m_otherInfo.verticalStartAngle; }
    double getRangeImageVerticalEndAngle() const { return m_otherInfo.verticalEndAngle; }

    // Single chunks of a file that need not be loaded. The three readers take the file's header into this object,
    // name and placement included, so use a tree of their own for them.

    /// Appends the information. Readers see only the first that a file was given.
    bool writeScanInfo(const std::wstring& path, const ScanInfo& info);
    /// `Failure`, with `info` untouched, when the file has none or it is damaged; `FileNotAccessible` when a read
    /// fails.
    VqCode getScanInfo(const std::wstring& path, ScanInfo& info);
    bool writePreviewImage(const std::wstring& path, std::uint32_t size, const unsigned char* image);
    /// The tree owns the bytes, until the next call or a reload. A file that cannot be read gives null and size 0;
    /// one without a preview gives what the tree already holds and leaves `size` alone.
    const unsigned char* getPreviewImage(const std::wstring& path, std::uint32_t& size);
    /// Fills the record with which a host adds the file to its project. A read that fails gives `FileNotAccessible`
    /// and leaves the record alone.
    VqCode getVoxelTreeInformation(const std::wstring& path, VoxelTreeNode& record);
    /// A fingerprint: (-1, the header's checksum), then (id, checksum) for each chunk. Safe on any thread.
    static bool checkPointCloudFile(const std::wstring& path, std::vector<std::pair<int, std::uint32_t>>& checksums);
    /// "999", "1.5K", "2.35M", "1.20B".
    static std::wstring formatAmountPoints(std::uint64_t count);

    // Saved state.

    void onSave(CvqpVoxelTreeRunTime* element);
    /// Finds the scan's file again, loads it and places it as the record says.
    bool onLoad(const VoxelTreeNode& record);
    /// Each answers whether the record's list had a class to take.
    bool loadLidarClassification(const VoxelTreeNode& record);
    bool loadDeletedClassification(const VoxelTreeNode& record);

    // Blocks. The scan owns them; no entry is null.

    const std::vector<VoxelContainer*>& getVoxelContainerList() const { return m_blockList; }
    int getAmountOfVoxelContainers() const { return static_cast<int>(m_blockList.size()); }
    /// Null for an index outside the list.
    VoxelContainer* getVoxelContainerAt(int index) { return getVoxelOrignalVoxelContainerAt(index); }
    const VoxelContainer* getVoxelContainerAt(int index) const { return getVoxelOrignalVoxelContainerAt(index); }
    /// By its place in the file, which is also its place in the list.
    VoxelContainer* getVoxelOrignalVoxelContainerAt(int index) const {
        return index >= 0 && index < getAmountOfVoxelContainers() ? m_blockList[index] : nullptr;
    }
    /// The root of the umbrella octree; null when the file has none.
    IOctreeNodeView* getOctree() const { return m_umbrellaRoot.get(); }
    /// The sum over the blocks, loaded or not.
    std::uint64_t getTotalAmountOfPoints() const;
    /// The bytes of the loaded point records. Safe on any thread.
    std::uint64_t getAllocatedMemory() const;
    /// Drops every block's points, under its buffer mutex, but keeps their memory for the next load.
    void clearCache();
    void clearAllViewIds();
    /// The smallest `getFinestBoundLength` of any block; the largest double when there is none.
    double computeMinVoxelFinestBoundLength() const;
    /// The blocks that a camera sees, each with the level at which a node spans at most `threshold` pixels.
    virtual std::vector<VoxelRunTimeLod> getVisibleNodes(const VqProjection& projection, const VqTransform& modelView,
                                                         int width, int height, float threshold);

    // Placement and bounds.

    /// Places the scan, remembers the placement as the original one and updates everything that follows from it.
    void setTransform(const VqVector3T<double>& scale, const VqVector3T<double>& rotation,
                      const VqVector3T<double>& translation);
    /// Rebuilds the transform, the transformed bounds and each block's transformed cell.
    void updateAll() override;
    /// In the global frame, and in the target coordinate system when the scan has one and an engine state.
    VqBox getTransformedBounds() const;
    /// The transformed bounds of the first placement.
    VqBox getScanOriginalWorldBounds() const { return m_originalWorldBounds; }
    /// The bounds of the blocks' cells, in scan coordinates.
    VqBox getSvoBounds() const { return m_svoBounds; }
    /// A tight box around the transformed cells of the blocks that are not wholly deleted, before any reprojection.
    VqOrientedBoundingBox getOrientedBoundingBox() const;

    const VqVector3T<double>& getOriginalTranslation() const { return m_originalTranslation; }
    void setOriginalTranslation(const VqVector3T<double>& translation) { m_originalTranslation = translation; }
    const VqVector3T<double>& getOriginalScale() const { return m_originalScale; }
    void setOriginalScale(const VqVector3T<double>& scale) { m_originalScale = scale; }
    const VqVector3T<double>& getOriginalRotation() const { return m_originalRotation; }
    void setOriginalRotation(const VqVector3T<double>& rotation) { m_originalRotation = rotation; }
    VqVector3T<double> getGeoReference() const { return m_geoReference; }
    void setGeoReference(const VqVector3T<double>& geoReference) { m_geoReference = geoReference; }

    // Coordinate systems.

    const std::wstring& getOriginalCoordinateSystem() const { return m_originalCoordinateSystem; }
    /// An empty name changes nothing.
    VqCode setOriginalCoordinateSystem(const std::wstring& name);
    /// The original one until a target is set.
    const std::wstring& getTargetCoordinateSystem() const;
    /// For LiDAR scans only. Points that load from now on are reprojected; those in memory are not.
    /// A loaded point stays a float offset from its unconverted cell, so it is good to about a ten-millionth of the
    /// distance that its coordinates move: 1 mm at 10 km, half a metre at 5,000 km. `VqScanTransformation` is exact.
    /// `flag` is passed on to `VqSpatialReference::setCoordinateSystem`.
    VqCode setTargetCoordinateSystem(const std::wstring& name, bool flag);
    /// Null until a target coordinate system is set.
    VqSpatialReference* getVantrelTransformation() const { return m_spatialReference.get(); }
    /// Carries a value of the global frame into the target coordinate system, by way of the world frame.
    /// Without a target it comes back as it is.
    VqVector3T<double> toTargetSystem(const VqVector3T<double>& point) const;
    VqBox toTargetSystem(const VqBox& box) const;
    /// In place, and much faster than one point at a time.
    void toTargetSystem(std::span<VqVector3T<double>> points) const;

    // The scan's copies of the project's spatial filters. Adding and removing take the process-wide scan-filter
    // mutex themselves; the tests are safe on any thread.

    void addSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter);
    /// Removes the first entry that is the same object.
    void removeSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter);
    std::uint64_t getAmountOfSpatialFilters() const { return m_spatialFilters.size(); }
    const std::vector<VqSharedPtr<VqSpatialFilter>>& getSpatialFilters() const { return m_spatialFilters; }
    /// Outside when any filter says so, else intersecting when any says so, else inside.
    FilterResult testVoxelOnFilters(const VqBox& box) const;
    FilterResult testVoxelOnFilters(const VqVector3T<double>& minimum, const VqVector3T<double>& maximum) const;
    FilterResult testPointOnFilters(const VqVector3T<double>& point) const;

    // The layer caches of the blocks, and the file that keeps them.

    /// Gives every block a fresh, active cache.
    void initializeVoxelLayerCache(const VqUUID& id);
    /// Returns the file's checksum. A missing or foreign file gives fresh caches and 0. A block whose entry is damaged,
    /// or was written for another number of points, remembers nothing until `initializeVoxelLayerCache`. When memory
    /// runs out it gives 0 and every block keeps the cache it had.
    unsigned int loadVoxelLayerCache(const std::wstring& path, const VqUUID& id, const Progress& progress = {});
    /// Writes nothing when no cache is dirty and `path` names the file last loaded or written, which it reads to see
    /// that it still holds the bytes of that load or write; otherwise it writes the file. Fails, keeping the old
    /// file, when a block has no active cache, a write fails, memory runs out or a cache cannot be compressed; the
    /// caches hold what they held.
    bool saveVoxelLayerCache(const std::wstring& path, unsigned int& checksum, const Progress& progress = {});
    void clearVoxelLayerCache();
    /// Forgets every point that is cached with this layer.
    void invalidateCachedLayer(int layer);
    /// Whether layer values from a file, and so perhaps from another session, have ever been taken in.
    bool hasLoadedLayerCache() const { return m_hasLoadedLayerCache; }
    VqUUID getVoxelLayerCacheId() const { return m_layerCacheId; }

    // A walk over the scan's visible points, in batches. It loads one block at a time and releases it on leaving.

    /// `filter` may be null; it is not owned and must live until the walk ends. Like the points that are handed out,
    /// it is in the global frame, and in the target coordinate system when there is one.
    void beginPointDataTraversal(RequireType attributes, VqSpatialFilter* filter);
    /// The next `count` points of `level`, at most `maxCount`; none when the walk is over. A null `data` receives a
    /// new object, which the caller owns; the object of an earlier call is appended to, and any other is refused.
    /// After a failed read, or `OutOfMemory`, the walk stands where it stood before the call.
    VqCode getPointDataTraversal(VqIPointCloudData*& data, unsigned maxCount, unsigned& count, int level);
    /// Walks to the end and counts the points on the way.
    VqCode getPointCountTraversal(unsigned& count, int level);
    void endPointDataTraversal();

    // LiDAR classes. A scan without a class list has none, and these do nothing for it.

    /// Whether the scan carries a class list.
    bool hasLidarClassificationList() const { return m_otherInfo.hasLidarClassification; }
    /// Whether that list names any class.
    bool hasLidarClassificationTypes() const;
    /// The classes that occur and are not deleted, ascending.
    std::vector<unsigned short> getLidarClassificationTypes() const;
    /// Loads every block and adds the classes found to the list.
    void updateLidarClassificationTypesFromPoints();
    /// Empties the list and the deleted classes.
    void resetLidarClassifications();
    bool addLidarClassification(unsigned short lidarClass);
    /// Loads every block and hides the points of the class; false when there are none.
    bool deleteClassification(unsigned short lidarClass);
    /// Loaded points change only when they are loaded again.
    void setClassificationsDeleted(const std::set<unsigned short>& lidarClasses);
    /// Reloads every block; false when the class was not deleted.
    bool restoreClassification(unsigned short lidarClass);
    /// Loaded points change only when they are loaded again; false when no class was deleted.
    bool restoreClassifications();
    bool isClassificationDeleted(unsigned short lidarClass) const { return m_deletedClasses.contains(lidarClass); }
    bool getHasDeletedClassification() const { return !m_deletedClasses.empty(); }
    const std::set<unsigned short>& getDeletedClassifications() const { return m_deletedClasses; }
    /// The same as a table. Safe on any thread.
    LidarClassFlags getDeletedClassFlags() const;
    /// Overwrites the class list in the scan's file. False when the file has none or the write fails.
    bool writeLidarClassificationList();
    /// The same through a file that is open for writing.
    bool writeLidarClassificationListHelper(VqMemoryMapFile& file);

    // Deleting for good. No worker may be loading from the scan while its file is written.

    /// Flags the deleted points and classes in `file`, which is open for writing, stores the class list if the file
    /// has one, and then forgets the deleted classes. False, with those kept, when a read or a write fails or memory
    /// runs out; it never throws. What the call wrote is then put back, so the file and the blocks are as they were,
    /// and should the putting back fail too, or the process die meanwhile, the journal beside the file puts it back
    /// at the next open (`FlagJournal`). One whose blocks overlap another chunk is not written at all.
    bool updatePersistentDeleteFlags(VqMemoryMapFile* file);
    /// Clears every delete flag in `file`, gives cut blocks their levels back and lists the classes that return,
    /// whole or not at all, as the update.
    bool clearPersistentDeleteFlags(VqMemoryMapFile* file);
    /// Reads records until `getHasPeristentDeletedPts` is right for the whole file. False when a read fails.
    bool lookForDeleteFlags();
    /// Rewrites the scan's file without its deleted points and its preview image; reload the scan after `Success`
    /// (`isAwaitingReload` is true until then).
    /// Every surviving point stays with all its stored values, points at one position too. `keepBackup` keeps the old
    /// file with ".orig" appended, replacing an earlier one.
    /// `allPointsRemoved` is only ever set.
    ///
    /// The file is replaced in one step, so any other result leaves it as it was: `NothingToRemove`,
    /// `FileNotAccessible` (the scan or a temporary folder), `FileContentUnusable` (its header or block records),
    /// `TemporaryFilesNotWritten` (a block cannot be read or built) or `Failure` (another chunk is damaged, or the new
    /// file or the backup cannot be written).
    InheritEnum<VqInternalCode, VqCode> removeDeletedPoints(bool& allPointsRemoved, bool keepBackup);
    /// The block records as they are stored; a file without blocks leaves `records` alone. False when they are unsound.
    bool loadOctreeLeafSaveData(VqMemoryMapFile& file, std::vector<OctreeLeafSaveData>& records) const;
    /// Whether the blocks still lie in `file` where they were loaded from, which after a rebuild they do not.
    bool hasLayoutOf(const VqMemoryMapFile& file) const;

    // Notes of culling.

    /// Null unless a host has set it.
    VoxelOccluderData* getOccluderData() const { return m_occluderData.get(); }
    /// The first block that the occluder data does not stand for, or -1.
    int getNonOccluderStartIndex() const { return m_nonOccluderStartIndex; }
    void setOccluderData(std::shared_ptr<VoxelOccluderData> data, int nonOccluderStartIndex);
    double getDistanceToCameraNearPlane() const { return m_distanceToNearPlane; }
    void setDistanceToCameraNearPlane(double distance) { m_distanceToNearPlane = distance; }

    // The project draws scans, so as a scene node a scan draws nothing. It cannot be copied.

    std::uint32_t getNumberOfPointsDrawn() const { return 0; }
    int onDrawViewport(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    int onDrawRender(const alCamera*, alHardwareRenderer*, int) override { return 0; }
    alSceneNode* onCopy() override { return nullptr; }

protected:
    /// Opens `file` for reading and reads its header. Only the magic is tested; a failed open or read gives
    /// `FileNotAccessible`.
    static VqCode checkVqSFileHeader(VqMemoryMapFile& file, OctreeFileHeader& header);
    /// Overwrites the values of `info` that the chunk has entries for. False when it is damaged.
    static bool readOtherInfoChunk(const VqMemoryMapFile& file, const OctreeFileChunk& chunk,
                                   OtherScanInfoStruct& info);
    /// Where the value of an entry of the other information lies.
    static bool getOtherInfoChunkOffset(VqMemoryMapFile& file, const OctreeFileChunk& chunk, int key,
                                        std::int64_t& position);

private:
    class Rebuild;
    class UmbrellaOctreeIntermediateNode;

    struct Traversal {
        int block = 0;
        int point = 0; ///< The next one of that block.
        RequireType attributes;
        VqSpatialFilter* filter = nullptr;
    };

    /// Receives the points that a walk takes from a block, by index, while the block's buffer mutex is held.
    using TraversalSink = std::function<void(const VoxelContainer&, std::span<const std::uint32_t>)>;

    struct OpenedFile;

    VqCode readFileHeader(const std::wstring& path, std::uint32_t* checksum = nullptr);
    /// The placement, bounds and flags; the names are left to the caller.
    void adoptHeaderValues(const OctreeFileHeader& header) noexcept;
    /// Reads all that an open takes from `opened.path` without touching the tree.
    VqCode readScanFile(OpenedFile& opened);
    void nameOpenedFile(OpenedFile& opened) const;
    /// Replaces what the tree holds of a file with what `opened` read, which takes the old blocks.
    void adopt(OpenedFile& opened) noexcept;
    void reportLoad(const VqString& id) const;
    /// Takes the project directory and the relative file name from the engine's project file, if it has one.
    void relateToProjectFile(const std::wstring& path);
    /// The folder that holds `path`, unless `path` is a folder itself.
    static std::wstring projectDirectoryOf(const std::wstring& path);
    void dropBlocks();
    bool readBlocks(const VqMemoryMapFile& file, OpenedFile& opened);
    /// Null when the file has no umbrella octree, or a damaged one.
    std::unique_ptr<IOctreeNodeView> readUmbrellaOctree(const VqMemoryMapFile& file,
                                                        std::span<const OctreeFileChunk> table,
                                                        std::size_t blockCount) const;
    static bool hasSegmentInfo(const VqMemoryMapFile& file, std::span<const OctreeFileChunk> table,
                               std::uint64_t pointCount);
    /// Gives the blocks their offsets into a chunk of side values, and returns the number that the chunk starts with.
    static std::optional<std::uint32_t> locateSideValues(const VqMemoryMapFile& file, OpenedFile& opened, ChunkId id,
                                                         std::uint64_t BlockOffsets::*field, std::uint64_t valueSize);

    bool locateFile(const VoxelTreeNode& record);

    void markClassDeleted(std::uint8_t lidarClass, bool deleted);
    void replaceDeletedClasses(std::set<unsigned short> lidarClasses);
    bool canChangeDeleteFlags(const VqMemoryMapFile* file) const;
    /// Whether the file holds a class list that a flag pass stores. Nothing when a read fails before that is known.
    std::optional<bool> storesClassList(const VqMemoryMapFile& file) const;
    /// Where the class list is stored, if it can be written without touching another chunk.
    std::optional<std::uint64_t> writableClassListOffset(const VqMemoryMapFile& file) const;
    /// Stores `classes` as the file's class list, through the journal of a flag pass.
    bool writeClassList(FlagJournal& journal, const LidarClassFlags& classes) const;
    /// Stores `classes` where the file holds a class list that a pass stores; false when that cannot be known.
    bool writeClassListIfStored(FlagJournal& journal, const LidarClassFlags& classes) const;

    void resetTraversal();
    /// No fewer than the rest of the walk can give, but no more than `limit`.
    std::uint64_t pointsAheadOfTraversal(int level, std::uint64_t limit) const;
    /// With an empty `sink` it only counts. A call that fails on the way leaves the cursors where it found them.
    VqCode getPointsTraversalInternal(unsigned maxCount, unsigned& count, int level, const TraversalSink& sink);

    VqEngineState* m_engineState;
    std::wstring m_id;
    std::wstring m_fileName;
    std::wstring m_relativeFileName;
    std::wstring m_projectDirectory;
    std::vector<std::wstring> m_searchPaths;
    std::wstring m_mirrorBallTexturePath;

    std::vector<OctreeFileChunk> m_chunkTable;
    std::uint32_t m_octreeFlags = 0;
    VqScanProvider m_provider = VqScanProvider::Terrestrial;
    std::uint64_t m_statedPointCount = 0; ///< What the header or the saved state says; never relied on.
    bool m_hasRGB = false;
    bool m_hasNormals = false;
    bool m_hasIntensity = false;
    bool m_timeStampsAreShort = false; ///< Their chunk is there, but lacks some: it counts as absent.
    mutable std::atomic<bool> m_hasSegmentInfo = false;
    mutable bool m_segmentInfoChecked = false;
    mutable VqMutex m_segmentCheckMutex;
    std::uint32_t m_segmentCount = 0;
    OtherScanInfoStruct m_otherInfo = OtherScanInfoStruct::whenAbsent();
    std::set<unsigned short> m_deletedClasses; ///< All below `lidarClassCount`.
    mutable VqMutex m_deletedClassesMutex;     ///< Held for changing them, and for reading them off the host's thread.
    std::vector<unsigned char> m_previewImage;

    std::vector<std::unique_ptr<VoxelContainer>> m_blocks;
    std::vector<VoxelContainer*> m_blockList; ///< The same blocks, as callers see them.
    std::unique_ptr<IOctreeNodeView> m_umbrellaRoot;

    bool m_useFileHeaderTransform = true;
    bool m_awaitsReload = false;
    VqVector3T<double> m_originalTranslation;
    VqVector3T<double> m_originalScale;
    VqVector3T<double> m_originalRotation;
    VqVector3T<double> m_geoReference;
    VqBox m_svoBounds;
    VqBox m_transformedBounds;
    VqBox m_originalWorldBounds;

    std::wstring m_originalCoordinateSystem;
    std::wstring m_targetCoordinateSystem;
    std::unique_ptr<VqSpatialReference> m_spatialReference;

    std::vector<VqSharedPtr<VqSpatialFilter>> m_spatialFilters;
    mutable VqReadWriteMutex m_filterMutex;

    VqUUID m_layerCacheId;
    std::uint32_t m_layerCacheChecksum = 0;
    std::wstring m_layerCacheFile; ///< What the checksum is of: the file last loaded or written, if any.
    bool m_hasLoadedLayerCache = false;
    Traversal m_traversal;

    std::shared_ptr<VoxelOccluderData> m_occluderData;
    int m_nonOccluderStartIndex = -1;
    double m_distanceToNearPlane = 0;
};

} // namespace Calvenor::Vistrane::Engine
