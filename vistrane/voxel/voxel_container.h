#pragma once

#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/threads/mutex.h>
#include <vistrane/voxel/edit_state.h>
#include <vistrane/voxel/file/block_records.h>
#include <vistrane/voxel/file/scan_info.h>
#include <vistrane/voxel/layers/layer_cache.h>
#include <vistrane/voxel/point_records.h>
#include <vistrane/voxel/rebuild/import_point.h>
#include <vistrane/voxel/rebuild/rebuild_result.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
}

namespace Calvenor::Vistrane::Engine {

class FlagJournal;
class VoxelTreeRunTime;

/// A block that lies next to another one.
struct NeighbourInformation {
    std::int32_t scanIndex = 0;
    std::int32_t containerIndex = 0;
    float squaredDistance = 0; ///< Between the centres of the two cells.
};

/// One leaf of a scan's octree. Its points are stored coarse to fine, so a level of detail is a prefix, and loaded
/// point i is record i of the file.
///
/// The buffer mutex guards the loaded points and their side values; the disk mutex guards the block's records in the
/// file. Whoever needs both takes the buffer mutex first. Where a function takes a level, it is held within 0 to 31.
class VoxelContainer : public EditState {
public:
    /// The segment id of a point whose file has no segments.
    static constexpr std::uint16_t noSegment = 65535;

    /// An empty block of `tree`, which may be null and is not owned.
    explicit VoxelContainer(VoxelTreeRunTime* tree);
    /// Block `index` of `tree`, from a record that `ScanFile::readBlocks` accepted.
    VoxelContainer(VoxelTreeRunTime* tree, int index, const OctreeLeafSaveData& record, const BlockOffsets& offsets);
    ~VoxelContainer();
    VoxelContainer(const VoxelContainer&) = delete;
    VoxelContainer& operator=(const VoxelContainer&) = delete;

    // What the file holds.

    VoxelTreeRunTime* getTree() const { return m_tree; }
    int getIndex() const { return m_index; }
    /// Whether the scan's points, and so this block's, are `VoxelLidarPoint` records.
    bool isLidarData() const;
    int getLevelCount() const { return m_levelCount; }
    /// Of the whole block, loaded or not.
    int getPointCount() const { return m_pointCount; }
    /// How many points make up `level`. Levels past the level count repeat the last one.
    std::uint32_t getCumulativeCount(int level) const { return m_cumulativeCounts[clampLevel(level)]; }
    /// How many nodes the block's own octree has at `level`.
    std::uint32_t getNodeCount(int level) const { return m_nodeCounts[clampLevel(level)]; }
    const BlockOffsets& getFileOffsets() const { return m_offsets; }

    // Geometry. The transformed values are in the global frame; the scan's `updateAll` sets them.

    /// The cell, in scan coordinates. Raw coordinates count from its minimum.
    const VqBox& getSVOBound() const { return m_cell; }
    /// The bounds of the points, in scan coordinates.
    const VqBox& getPointBounds() const { return m_pointBounds; }
    const VqBox& getTransformedSVOBound() const { return m_transformedCell; }
    void setTransformedSVOBound(const VqBox& box) { m_transformedCell = box; }
    /// The transformed cell, carried on into the scan's target coordinate system.
    VqBox getVantrelTransformedSVOBound() const;
    /// Carried on into the scan's target coordinate system.
    VqVector3T<double> getTransformedCenter() const;
    void setTransformedCenter(const VqVector3T<double>& center) { m_transformedCenter = center; }
    /// The whole x extent of the transformed cell, not half of it.
    double getTransformedNodeRadius() const { return m_transformedRadius; }
    void setTransformedNodeRadius(double radius) { m_transformedRadius = radius; }
    /// The width of a node at the last level.
    double getFinestBoundLength() const;

    // The loaded points. The caller holds the buffer mutex for as long as it uses a span.

    VqMutex& getBufferMutex() const { return m_bufferMutex; }
    VqMutex& getDiskMutex() const { return m_diskMutex; }

    template <LoadedPoint Point>
    std::span<Point> points() {
        return bufferOf<Point>(*this);
    }
    template <LoadedPoint Point>
    std::span<const Point> points() const {
        return bufferOf<Point>(*this);
    }
    /// Calls `visitor` with the span of the scan's kind of point: `block.visitPoints([](auto points) { ... })`.
    template <class Visitor>
    decltype(auto) visitPoints(Visitor&& visitor) {
        return isLidarData() ? visitor(points<VoxelLidarPoint>()) : visitor(points<VoxelTerrestialPoint>());
    }
    template <class Visitor>
    decltype(auto) visitPoints(Visitor&& visitor) const {
        return isLidarData() ? visitor(points<VoxelLidarPoint>()) : visitor(points<VoxelTerrestialPoint>());
    }
    /// One for each terrestrial point, except after the raw-data and no-selection loaders, which leave them alone.
    std::span<const std::uint16_t> getSegmentIds() const {
        return m_segmentIds.empty() ? std::span(noSegments().data(), m_unsegmentedCount) : std::span(m_segmentIds);
    }
    std::uint16_t getSegmentId(std::size_t index) const {
        return index < m_segmentIds.size() ? m_segmentIds[index] : noSegment;
    }
    /// The bytes of the segment ids that the block holds of its own: none where its ids are the shared run.
    std::uint64_t getSegmentIdMemory() const { return std::span(m_segmentIds).size_bytes(); }
    /// One for each point when the block has time stamps, with the same exception. Zeros for terrestrial points.
    std::span<const double> getTimeStamps() const { return m_timeStamps; }
    /// The points that are neither filtered, clipped, deleted nor in a hidden user region.
    std::vector<int> getVisibleNodeIndices() const;

    /// Drops the points and their side values and gives their memory back; returns how many bytes that was. Both
    /// loaded levels become -1 and the clip index 0. The caller holds the buffer mutex.
    std::uint64_t releasePoints();
    /// The same, but keeps the memory for the next load.
    void clearPoints();

    // How much is loaded. These need no lock, and may be out of date as soon as they return.

    /// -1 when nothing is loaded.
    int getLoadedLevel() const { return m_loadedLevel; }
    /// 0 before the first load and -1 after a release.
    int getLastLoadLevel() const { return m_lastLoadLevel; }
    std::uint32_t getLoadedPointCount() const { return m_loadedPointCount; }
    /// The bytes of the loaded point records, without their side values.
    std::uint64_t getAllocatedMemory() const { return m_loadedBytes; }
    /// Where the last load began.
    std::uint32_t getFirstNewPoint() const { return m_firstNewPoint; }
    /// Whether every point of `level` is loaded.
    bool isComplete(int level) const;

    // Loading. A null `file` makes the call open the scan's file by itself. A failed read leaves the block as it was.

    /// Appends the points that `level` still lacks, as the scan's kind of point, with their delete flags, cached
    /// layers, selection, regions and clipping. While the viewport shows segments, it reloads from the first point.
    /// With `lock` false it takes neither mutex, and the caller holds the buffer mutex. False when a read failed.
    bool loadLevel(int level, VqMemoryMapFile* file, bool lock);
    /// The same for a given kind of point.
    template <LoadedPoint Point>
    bool loadLODPoints(int level, VqMemoryMapFile* file, bool lock);
    void loadTerrestialLODInternal(int level, VqMemoryMapFile* file, bool lock);
    void loadLidarLODInternal(int level, VqMemoryMapFile* file, bool lock);

    /// Where in the file the records lie that `level` still lacks; two zeros when it lacks none.
    void getLODInternalLoadInfo(int level, std::uint64_t& offset, int& size) const;
    /// Appends those records, which the caller has read; any other `size` changes nothing. Side values are not
    /// loaded, and LiDAR points are reprojected as if the global frame were the world frame. The caller holds the
    /// buffer mutex.
    void loadLODInternalFromRawData(int level, const void* records, int size);

    /// Loads the points of `level` as they are stored, without any editing state and without locking. For previews.
    void loadTerrestialLODInternalNoSelection(int level, VqMemoryMapFile* file);
    void loadLidarLODInternalNoSelection(int level, VqMemoryMapFile* file);

    /// The stored records of `level`. Records that cannot be read are zero.
    std::vector<VoxelLeafNode> loadLODPointToPointList(int level, VqMemoryMapFile* file) const;
    /// The first `count` stored records. False, with `records` untouched, when the block's levels do not hold that
    /// many or the read fails.
    bool loadRawPoints(int count, VqMemoryMapFile* file, std::vector<VoxelLeafNode>& records) const;

    /// The loaders' two editing steps, for the points from `first` on. The caller holds the buffer mutex.
    void updateLayerEffectWhenRefinePoints(std::uint64_t first);
    void updateClipEffectWhenRefinePoints(std::uint64_t first);

    // Regions and clipping; see also `EditState`.

    /// The region that holds for every point: the scan's if it is valid, else the block's if that is valid.
    /// A point's region is `inheritedRegion().value_or(point.getLayerInfo())`.
    std::optional<std::uint8_t> inheritedRegion() const;
    bool isInheritRegionFlagValid() const { return inheritedRegion().has_value(); }
    /// The inherited region; when there is none, the block's own index although that is not valid.
    unsigned char getInheritRegionIndex() const { return inheritedRegion().value_or(getRegionIndex()); }

    /// The internal clip flag as a filter would say it: wholly clipped is outside.
    FilterResult getInternalClipEngineFilterResult() const;
    /// The clip stack's own note of how far it has got with this block.
    int clipIndex() const { return m_clipIndex; }
    void setClipIndex(int index) { m_clipIndex = index; }

    // The layer cache. While it is not active, the members that would change it do nothing.

    bool isLayerCacheActive() const { return m_layerCacheActive; }
    bool isLayerCacheDirty() const { return m_layerCache.isDirty(); }
    /// For work on many points under one lock. An inactive cache has no points.
    VoxelLayerCache& getLayerCache() { return m_layerCache; }
    /// Replaces the cache and makes it active. Takes the buffer mutex.
    void setVoxelLayerCache(VoxelLayerCache&& cache);
    /// Leaves an empty cache that is not active. Takes the buffer mutex.
    void clearLayerCache();
    void setPointLayerInfo(std::uint64_t index, unsigned char layer);
    /// Forgets the points from `first` up to `last`.
    void invalidatePointLayerCache(std::uint64_t first, std::uint64_t last);
    /// Forgets the points whose cached layer is among `layers`.
    void invalidatePointLayerCache(const std::vector<int>& layers);
    /// Whether the cache is active, ready, and knows this point's layer.
    bool isLoadedPointRegionFlagValid(std::uint64_t index) const;
    void flushLayerCache(std::ostream& stream, VqChecksum& checksum);

    // The notes of culling and streaming.

    /// One bit for each view; views 32 apart share theirs.
    void setView(int view) { m_viewMask |= viewBit(view); }
    void clearView(int view) { m_viewMask &= ~viewBit(view); }
    int hasView(int view) const { return (m_viewMask & viewBit(view)) != 0; }
    /// Clears all view bits and the list position.
    void clearAllViewId();
    /// Where the block stands in the last culling list, or -1.
    int getListPosition() const { return m_listPosition; }
    void setListPosition(int position) { m_listPosition = position; }
    /// When culling last listed the block, in milliseconds since the epoch. Safe on any thread.
    double getLastUse() const { return m_lastUse; }
    void setLastUse(double time) { m_lastUse.store(time, std::memory_order_relaxed); }
    /// A block in use keeps its points however long ago it was listed. Safe on any thread.
    bool isInUse() const { return m_inUse; }
    void setInUse(bool inUse) { m_inUse = inUse; }
    /// Nearest first.
    std::vector<NeighbourInformation>& getNeighbours() { return m_neighbours; }
    const std::vector<NeighbourInformation>& getNeighbours() const { return m_neighbours; }

    // Deleting for good. No worker may be loading from the scan while its file is written.
    //
    // A point is deleted when its record is flagged, its region is `deletedRegion` or its class is deleted. The
    // filtered bit does not count, as it outlasts the restoring of a class. A region value can outlast an undo too, so
    // under an engine it counts only as far as `DeletionReview` confirms it.

    using RebuiltBlock = ImportExport::OctreeIntermediateNode<ImportExport::BasicOctreeImportPoint>;

    /// Loads the whole block and hides the points of a LiDAR class; false when it has none. The caller holds the
    /// buffer mutex.
    bool deleteClassification(unsigned short lidarClass);
    /// Sets the delete flag in the stored records of the deleted points, and changes no other bit of them. A block that
    /// inherits `deletedRegion` is also cut to its first level. `file` is the scan's, open for writing. False when a
    /// read or a write fails or memory runs out; what was written is then put back through a `FlagJournal`, so the
    /// file and the block are as they were.
    bool updatePersistentDeleteFlags(VqMemoryMapFile* file);
    /// The way back: clears every flag, restores a cut block's levels and lists the classes that return, whole or not
    /// at all.
    bool clearPersistentDeleteFlags(VqMemoryMapFile* file);
    /// Stores position, colour, normal and class of the loaded points in their records, and flags the deleted ones.
    /// Reprojected positions, segment colours and the stand-in for a missing intensity are not stored, and no flag is
    /// cleared. False when no point is loaded or the write fails.
    bool writeToDisk();
    /// Decides what a rebuild does with the block. For `Rebuilt` it writes the surviving points to the `BlockTempFiles`
    /// of `folder` and `stem`, and fills `summary`. False when a read, the octree creator or a write fails.
    bool generateVoxelTempFiles(VqMemoryMapFile* file, const std::wstring& stem, const std::wstring& folder,
                                VoxelContainerStatus& status, RebuiltBlock& summary);

private:
    friend class VoxelTreeRunTime;

    template <LoadedPoint Point>
    class Loader;

    static int clampLevel(int level) { return std::clamp(level, 0, finestLevel); }
    /// `noSegment` for as many points as a block's records can number, shared by all blocks, and never written.
    static std::span<const std::uint16_t> noSegments();
    static std::uint32_t viewBit(int view) { return 1u << (static_cast<unsigned>(view) % 32); }

    template <LoadedPoint Point, class Self>
    static auto& bufferOf(Self& self) {
        if constexpr (std::same_as<Point, VoxelLidarPoint>)
            return self.m_lidarPoints;
        else
            return self.m_terrestrialPoints;
    }

    /// Takes the level count and the two tables that follow from it.
    void setLevels(const OctreeLeafSaveData& record);
    /// How many points the loaded level has.
    std::uint32_t countAtLoadedLevel() const;
    void publishLoadedSize();
    /// The first `records.size()` stored records.
    bool readRecords(VqMemoryMapFile* file, std::span<VoxelLeafNode> records) const;
    /// Frees the points beyond `level`; all of them for -1. The caller holds the buffer mutex.
    void unloadDownTo(int level);

    /// How much of the block is deleted by its region; `Intersects` when only the points can tell.
    FilterResult deletedByRegion() const;
    /// The same for each loaded point. The caller holds the buffer mutex.
    std::vector<bool> pointsDeletedByRegion() const;
    /// Whether regions and classes are known to delete no point here.
    bool hasNothingToFlag() const;
    bool isKnownUnflagged() const;
    void noteDeleteFlags(bool anyFlagged);
    /// Also those beyond a cut. Notes whether any is flagged.
    bool readAllRecords(VqMemoryMapFile* file, std::vector<VoxelLeafNode>& records);
    bool writeRecords(VqMemoryMapFile& file, std::span<const VoxelLeafNode> records);
    bool writeRecords(FlagJournal& journal, std::span<const VoxelLeafNode> records,
                      const std::vector<bool>& flaggedBefore);
    /// Flags the `records` of deleted points, as far as the loaded points tell. The caller holds the buffer mutex.
    void flagDeleted(std::span<VoxelLeafNode> records) const;
    /// The same for all points. False when they must be loaded and cannot be.
    bool flagAllDeleted(VqMemoryMapFile* file, std::span<VoxelLeafNode> records);
    /// Gives the loaded points the filtered bits that a load from `records` would.
    void filterLoadedPoints(std::span<const VoxelLeafNode> records);
    /// Cuts the block to its first level or gives it all its levels back, in the file and, once the journal's change
    /// is written, here.
    bool storeCut(FlagJournal& journal, bool cut);
    /// The update as a part of a change that the caller commits or puts back.
    bool updatePersistentDeleteFlags(FlagJournal& journal);
    /// The same for the clear, which adds to `returning` the classes of the points whose flags it clears.
    bool clearPersistentDeleteFlags(FlagJournal& journal, LidarClassFlags& returning);

    VoxelTreeRunTime* m_tree;
    int m_index = 0;
    int m_levelCount = 0;
    int m_pointCount = 0;
    BlockOffsets m_offsets;
    LevelTable m_nodeCounts{};
    LevelTable m_cumulativeCounts{};
    bool m_foundUnflagged = false; ///< All records have been read, and none had the delete flag.

    VqBox m_cell;
    VqBox m_pointBounds;
    VqBox m_transformedCell;
    VqVector3T<double> m_transformedCenter;
    double m_transformedRadius = 0;

    mutable VqMutex m_bufferMutex;
    mutable VqMutex m_diskMutex;
    LoadedPoints<VoxelTerrestialPoint> m_terrestrialPoints;
    LoadedPoints<VoxelLidarPoint> m_lidarPoints;
    std::vector<std::uint16_t, PointAllocator<std::uint16_t>> m_segmentIds; ///< Written once each, as the points are.
    /// Where the file stores no segment ids for the block, its points' ids are the first this many of `noSegments`,
    /// and `m_segmentIds` stays empty: a point then takes no more room, nor time to load, than its record.
    std::size_t m_unsegmentedCount = 0;
    std::vector<double> m_timeStamps;
    std::atomic<int> m_loadedLevel = -1;
    std::atomic<int> m_lastLoadLevel = 0;
    std::atomic<std::uint32_t> m_loadedPointCount = 0;
    std::atomic<std::uint64_t> m_loadedBytes = 0;
    std::atomic<std::uint32_t> m_firstNewPoint = 0;
    std::atomic<int> m_clipIndex = 0;

    VoxelLayerCache m_layerCache;
    std::atomic<bool> m_layerCacheActive = false;

    std::uint32_t m_viewMask = 0;
    int m_listPosition = -1;
    std::atomic<double> m_lastUse = 0.0;
    std::atomic<bool> m_inUse = false;
    std::vector<NeighbourInformation> m_neighbours;
};

} // namespace Calvenor::Vistrane::Engine
