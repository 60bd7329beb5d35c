#pragma once

#include <vistrane/platform/code.h>
#include <vistrane/platform/coordinates/units.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/memory/shared_ptr.h>
#include <vistrane/platform/text/uuid.h>
#include <vistrane/project/debug_primitives.h>
#include <vistrane/project/visibility_records.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
class VqSpatialReference;
} // namespace Calvenor::Vistrane::Foundation

namespace Calvenor::Vistrane::Data {
class VqSelectFilter;
class VqSpatialFilter;
} // namespace Calvenor::Vistrane::Data

namespace Calvenor::Vistrane::Engine {

class alCameraView;
class alSceneNode;
class alView;
class IOccluderTarget;
class PointRegionManager;
class VoxelTreeRunTime;
class VqEngineState;
struct UmbrellaOctreeData;

/// The scans of one engine state, and all that is done with them in a frame:
///
///     std::vector<ScanContainerID> visible;
///     project.doFrustumCullingAndLODDetermination(visible);   // cull
///     ... copy `visible` into the worker's list, Start() ...  // stream
///     project.drawPoints(view, visible);                      // draw what is loaded so far
///
/// Boxes, positions and filters are in the global frame (see coordinate_frames.h). Everything is for the host's thread
/// unless it says otherwise. A list entry that names no block is skipped.
///
/// Culling, drawing and `voxelLoadProgress` never wait for the worker. Picking and `fillPointCloudBuffer` wait while it
/// unpacks the block that they need, which it has read by then. The worker reads where the scans are and the editing
/// state, so cancel or finish its pass before moving a scan or editing.
class PointCloudProject {
public:
    enum class POINTCLOUD_CULL_METHOD : std::int32_t {
        Frustum = 0,
        Occluders = 1, ///< Lists nothing without an occluder target.
    };

    /// How far down a filter test goes before it takes "partly inside" for a hit.
    enum class POINTCLOUD_SELECTION_LEVEL : std::int32_t { Project = 0, Scan = 1, Block = 2, Point = 3 };

    struct DrawStats {
        std::uint64_t m_pointsDrawn = 0;
        std::uint64_t m_pointsRequested = 0; ///< After scaling to the viewport's budget.
        std::uint64_t m_completeContainers = 0;
        std::uint64_t m_incompleteContainers = 0; ///< Blocks with fewer points loaded than requested.
    };

    using SpatialFilterMap = std::map<VqUUID, VqSharedPtr<VqSpatialFilter>>;
    /// Coordinate-system names by scan id.
    using CoordinateSystemMap = std::map<std::wstring, std::wstring>;

    /// `world` owns the project. The flag has no effect.
    PointCloudProject(VqEngineState* world, bool flag);
    virtual ~PointCloudProject();
    PointCloudProject(const PointCloudProject&) = delete;
    PointCloudProject& operator=(const PointCloudProject&) = delete;

    /// The bytes of all loaded point records. Safe beside the worker.
    virtual std::uint64_t getAllocatedMemory() const;
    /// Takes the scan over, gives it the project's coordinate system, frames and filters, and refits the bounds and the
    /// limit box. False for null or an id that is already there; the scan then stays the caller's.
    virtual bool addScan(VoxelTreeRunTime* scan);
    virtual int getAmountOfScans() const;
    /// Null for an index outside the list.
    virtual VoxelTreeRunTime* getScanAt(int index);
    virtual const VoxelTreeRunTime* getScanAt(int index) const;
    /// In MiB: the least that `freeLRUCache` releases once it has to.
    virtual void setAmountOfMemoryToBeFreed(std::uint64_t mebibytes);
    virtual std::uint64_t getAmountOfMemoryToBeFreed() const;
    /// In bytes. Checked at the start of each loading pass, so one pass may overshoot it.
    virtual void setMaximumMemory(std::uint64_t bytes);
    virtual std::uint64_t getMaximumMemory() const;
    /// Call after moving, showing or hiding a scan.
    virtual void updateProjectBounds();

    VqEngineState* getWorld() const { return m_world; }

    // The scan set. Whatever changes the list first waits for the worker's pass, and marks the world dirty.

    const std::vector<VoxelTreeRunTime*>& getAllScans() const { return m_scans; }
    VoxelTreeRunTime* getScanById(const std::wstring& id) const;
    /// The block that a list entry names, or null.
    VoxelContainer* findContainer(int scanIndex, int containerIndex) const;
    VoxelContainer* findContainer(const ScanContainerID& entry) const;
    /// Takes a scan over as it is, for undoing `removeScan`: it receives no frames and no filters, and its id is not
    /// checked. False when `node` is no scan or is already in the list, or `index` is not from 0 to the scan count.
    bool insertScan(int index, alSceneNode* node);
    /// Hands the scan back to the caller, and leaves the bounds as they are.
    bool removeScan(int index);
    /// Hands the scan back to the caller, and updates the bounds.
    bool removeScan(const std::wstring& id);
    /// Hides every other scan. The bounds follow at the next `updateProjectBounds`.
    bool isolateScan(int index);
    /// Indices outside the list are skipped.
    bool isolateScans(const int* indices, int count);
    /// Stops the worker and deletes every scan. Views, filters, budgets and the global transform stay.
    bool unloadProject();

    // Bounds and frames.

    /// Of the visible scans.
    const VqBox& getBoundingBox() const { return m_boundingBox; }
    /// Of all scans.
    const VqBox& getFullBoundingBox() const { return m_fullBoundingBox; }
    /// Of the blocks that are neither clipped away nor in a hidden region.
    VqBox getVisibleVoxelExtents() const;
    /// Fits the engine's limit box round the visible scans. Of the project's own operations only `addScan` calls it.
    void updateActiveLimitBox();
    /// The finest point spacing of any block; the largest double without blocks.
    double computeMinVoxelFinestBoundLength() const;

    /// Moves every scan to its original translation minus `geoReference`, and the filters with them. Waits for the
    /// worker's pass. Give `VqWorldCoordInfo` the same value first: the bounds of reprojected scans are found through
    /// it. A geo reference that is not finite is refused with false, and the scans stay where they were.
    bool setGeoReference(const VqVector3T<double>& geoReference);
    const VqVector3T<double>& getGeoReference() const { return m_geoReference; }
    /// Likewise for the transform that is applied to every scan after its own. A transform without an inverse
    /// (`VqTransform::hasInverse`) is refused with false, and the scans stay where they were.
    bool setToGlobalFromWorldTransform(const VqTransform& transform);
    VqTransform getToGlobalFromWorldTransform() const { return m_toGlobalFromWorld; }

    // Views. The project does not own them. A view's place in the list is its index in every `ScanContainerID`.

    /// A view that is already registered moves to the end.
    void addView(alView& view);
    void removeView(alView& view);
    /// Does nothing for an index outside the list.
    void updateView(int index, alView& view);
    /// -1 for a view that is not registered.
    int getViewIndex(const alView& view) const;
    const std::vector<alView*>& getViews() const { return m_views; }

    // Culling and the choice of levels. All of these append to `visible`.

    /// Lists the blocks that some view sees, with a level for each view, lowered as far as the load limit demands.
    void doFrustumCullingAndLODDetermination(std::vector<ScanContainerID>& visible);
    /// With `desiredCount` above 0, then lowers all levels together, each view by itself, towards that many points.
    /// It never goes below the count, and may stay a level above what would reach it.
    void doFrustumCullingAndLODDetermination(std::vector<ScanContainerID>& visible, int desiredCount);
    /// Appends the scans that some view sees; returns the size of `scans`.
    int doPerformFrustumCulling(std::vector<PointCloudInformation>& scans);
    /// Culls the blocks of `scans` and applies the load limit; returns the size of `visible`.
    int getVisibleNodesFromScans(const std::vector<PointCloudInformation>& scans,
                                 std::vector<ScanContainerID>& visible);
    void getVisibleNodesFromScan(int scanIndex, std::vector<ScanContainerID>& visible);
    /// Lists every block of a scan that a view sees, whatever its clip state and region, and stamps none. Each level is
    /// at most the block's level count.
    void getVisibleNodes(int scanIndex, std::vector<ScanContainerID>& visible) const;
    /// Lists one block if a view sees it and the scan's spatial filters do not exclude it.
    void calcLodForVoxelContainer(int scanIndex, int containerIndex, std::vector<ScanContainerID>& visible);
    /// The points that `view` wants; saturates.
    unsigned getTotalPointCount(const alView& view, const std::vector<ScanContainerID>& visible) const;
    /// Lowers all levels of `view` step by step until the load limit is kept or all are 0. Returns the new total, or
    /// `total` when that keeps the limit or the view is not registered; saturates.
    int reducePointCloudLoad(unsigned total, const alView& view, std::vector<ScanContainerID>& visible);

    /// In millions of points for each view; 0 for no limit.
    std::uint32_t getMaxPointsLoad() const { return m_maxPointsLoad; }
    void setMaxPointsLoad(std::uint32_t millions) { m_maxPointsLoad = millions; }
    POINTCLOUD_CULL_METHOD getCullMethod() const { return m_cullMethod; }
    void setCullMethod(POINTCLOUD_CULL_METHOD method) { m_cullMethod = method; }

    // Culling by occluders.

    IOccluderTarget* getOccluderTarget() const { return m_occluderTarget; }
    /// Does nothing: the project never holds a target that it was given this way.
    void setOccluderTarget(IOccluderTarget*) {}
    /// Always false: the engine makes no occluders of its own.
    bool buildOccluders() { return false; }
    /// Lists the blocks that the occluders of `scans` show to each view, their neighbours, and the visible blocks that
    /// no occluder stands for. Needs the renderer's context. False, with nothing listed, without an occluder target.
    bool cullUsingOccluderData(const std::vector<PointCloudInformation>& scans, std::vector<ScanContainerID>& visible);
    /// Lists for one view the blocks that the image names, and their neighbours. A pixel is four 16-bit values: the
    /// scan index plus one, the block index plus one modulo and divided by 65535, and a size, whose halvings down to
    /// `sizeThreshold` are the level. An image that names a block that does not exist adds no entry.
    void processFeedbackImage(const void* image, int width, int height, int rowPitch, float sizeThreshold,
                              int viewIndex, std::vector<ScanContainerID>& visible);
    /// Lists at `level` those of a block's five nearest neighbours that the view has not listed yet. Always true.
    bool updateNeighbours(double timeStamp, int viewCount, int viewIndex, VoxelContainer* container, int level,
                          std::vector<ScanContainerID>& visible);
    /// Tells each block that an occluder stands for which others of them touch it. Always true.
    bool buildNeighbourList();
    bool getSortVisibleNodes() const { return m_sortVisibleNodes; }
    void setSortVisibleNodes(bool sort) { m_sortVisibleNodes = sort; }

    // Streaming. The worker calls the first two on its own thread; a host may call them instead.

    /// Loads the levels that `requests` want, in order, and refreshes their available counts. Returns the fraction
    /// handled, or 0 when `stop` was set or a `timeLimitMs` above 0 ran out. `refinedViews` receives, for each view,
    /// whether it wanted more than was loaded. A block that cannot be read stays as it was.
    float refineVoxels(std::vector<ScanContainerID>& requests, int timeLimitMs, const std::atomic<bool>& stop,
                       std::vector<bool>* refinedViews = nullptr, const std::function<void(double)>& progress = {});
    /// Above the maximum memory, releases the blocks that have been out of view longest. Returns the bytes released.
    std::uint64_t freeLRUCache();
    /// Releases all points, and returns the bytes that were in use. With `invalidateRegions`, scans and blocks no
    /// longer override the regions of their points.
    std::uint64_t freeAllCache(bool invalidateRegions);
    /// The fraction of the listed blocks that hold all that `view` wants of them; 1 for an empty list.
    double voxelLoadProgress(const alView& view, const std::vector<ScanContainerID>& visible) const;

    // Drawing.

    /// Draws the loaded points of `visible`, thinned evenly to the viewport's budget, into the bound target. It sets no
    /// camera matrices: the viewport's `beginDeferredUsage` does. A block that is being loaded is left out, not waited
    /// for. False, with `stats` untouched, when the viewport, renderer, limit box or a point program is missing.
    bool drawPoints(const alCameraView& view, const std::vector<ScanContainerID>& visible, DrawStats* stats = nullptr);
    /// `count`, capped by the viewport's budget; 0 without a viewport.
    std::uint64_t getExpectedDrawCount(std::uint64_t count) const;
    /// True, the default, draws within the viewport's adaptive budget; false within its static one.
    bool getUseReduction() const { return m_useReduction; }
    void setUseReduction(bool use) { m_useReduction = use; }

    /// Hands the available points to `manager`, and records in `visible` how many it took. Returns the number
    /// available.
    unsigned fillPointCloudBuffer(const alView& view, std::vector<ScanContainerID>& visible, PointManager& manager);
    /// Hands each block of the two lists to `manager`, LiDAR first. A view that is not registered offers every block
    /// with a count of 0, and has nothing recorded.
    void updatePointManager(const alView& view, const std::vector<VoxelLoadData>& lidar,
                            const std::vector<VoxelLoadData>& terrestrial, PointManager& manager);

    // Picking. All answer false when there is nothing to test.

    /// Whether a shown point lies in the window of `w` by `h` pixels at (`x`, `y`) from the top left. Appends to `out`,
    /// if given, the `nearest` point of each pixel row by row, or else every point.
    /// It sees only the points delivered by `fillPointCloudBuffer`; `drawPoints` delivers none.
    bool getIntersection(const alView& view, int x, int y, int w, int h, const std::vector<ScanContainerID>& visible,
                         std::vector<IntersectionPixelInformation>* out, bool nearest) const;
    /// Whether `filter` touches what the project's own filters leave. Sees the available points that are not deleted.
    bool getIntersection(const VqSpatialFilter& filter, POINTCLOUD_SELECTION_LEVEL level,
                         const std::vector<ScanContainerID>& visible, int viewIndex) const;
    /// Whether `filter` touches a shown block or, at the point level, a shown point among those delivered.
    bool getIntersectionWithSelection(const VqSelectFilter& filter, POINTCLOUD_SELECTION_LEVEL level,
                                      const std::vector<ScanContainerID>& visible, int viewIndex) const;

    /// The available point in the view and within the spatial filters that is nearest to the view's axis, where
    /// distance along the axis weighs far more than distance from it. Deleted, hidden and clipped points count too, and
    /// `window` has no effect. With a null `out`, only whether there is any.
    bool findClosestPoint(const alView& view, const std::vector<ScanContainerID>& visible, const VqBox2D& window,
                          VqVector3T<double>* out) const;
    /// The same, nearest to `point`.
    bool findClosestPoint(const alView& view, const std::vector<ScanContainerID>& visible, const VqBox2D& window,
                          const VqVector3T<double>& point, VqVector3T<double>* out) const;

    // Spatial filters. Every scan holds a copy of each, in its own frame, which moves with the scan.

    /// Returns the id to remove it by. A null filter is ignored, and gets the nil id.
    VqUUID addSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter);
    /// `Failure` for an unknown id.
    VqCode removeSpatialFilter(const VqUUID& id);
    void clearSpatialFilters();
    /// After the scans have moved, moves each filter to where its copy in the first scan now is.
    void updateSpatialFilters();
    const SpatialFilterMap& getSpatialFilters() const { return m_spatialFilters; }
    /// Turns the filters into the clip flags that culling obeys. Call it after changing them.
    void doCropFilterInScanAndVoxelLevel();

    // Coordinate systems, for LiDAR scans.

    void getOriginalCoordinateSystem(CoordinateSystemMap& out) const;
    void getTargetCoordinateSystem(CoordinateSystemMap& out) const;
    /// The system that all scans share, ignoring case; empty when they differ.
    std::wstring getProjectOriginalCoordinateSystem() const;
    std::wstring getProjectCurrentCoordinateSystem() const;
    /// The first scan's spatial reference when all scans share their original system; else null.
    VqSpatialReference* getVantrelTransformation() const;
    /// Reprojects every scan, whose points are then loaded again. On a failure the scans before the failing one keep
    /// the new system. `flag` goes to `VqSpatialReference::setCoordinateSystem`. Stops the worker's pass.
    VqCode setTargetCoordinateSystem(const std::wstring& system, bool flag);
    /// A system for each scan. A missing or invalid entry changes nothing. Does not call `updateAfterChangedCS`.
    VqCode setTargetCoordinateSystem(const CoordinateSystemMap& systems, bool flag);
    /// Updates the bounds, refits an orbit camera and carries the user regions along; one that cannot follow is
    /// removed.
    void updateAfterChangedCS();
    /// While set, a scan that is added receives the project's current system.
    bool getCoordinateSystemChanged() const { return m_coordinateSystemChanged; }
    void setCoordinateSystemChanged(bool changed) { m_coordinateSystemChanged = changed; }
    double getUnitInMeters(VqUnitType unit) const;
    std::wstring getUnitIdentifier(VqUnitType unit) const;

    // Deletions that are written into the scan files. The three passes stop the worker and wait for it. Each answers
    // false when a file cannot be read or written, and leaves every file loadable. A deletion that was taken back is
    // never written, whether or not a selection pass has followed; a new one needs such a pass. See `DeletionReview`.

    /// Fills `files` with each scan's file, open for writing. The caller owns them, and opens the engine's file streams
    /// again afterwards. All or nothing.
    bool openAllScanFiles(std::vector<VqMemoryMapFile*>& files);
    /// Flags the deleted points and classes in the files, so that they stay hidden in later sessions. Each file gets
    /// the whole change or none of it, also when memory runs out or the process dies; false when any does not.
    bool updatePersistentDeleteFlags();
    /// Takes all flags out of the files again, in the same way, and releases the loaded points.
    bool clearPersistentDeleteFlags();
    /// Rewrites the file of `scan`, or with null of every scan, without its deleted points, and reloads it: its blocks
    /// and layer caches are gone. See `VoxelTreeRunTime::removeDeletedPoints`. The deletion region is emptied once it
    /// has been applied to every scan. After a failure the scans before the failing one stay rewritten, and have had
    /// the selection pass.
    ///
    /// A scan whose file was rewritten but could not be loaded again, even on a second try, makes the call answer
    /// false with `isAwaitingReload` true: the scan holds no blocks, and its deletion is in the file, so it is no
    /// longer pending. The next call reloads such a scan first, and rebuilds it only for what has been deleted since:
    /// its file and backup stay as they are when that is nothing.
    ///
    /// Memory that runs out, at any allocation, makes it answer false and throw nothing, with each file old or new and
    /// whole, the engine's file streams open and nothing left in the temporary folder. A single failed allocation
    /// leaves no scan awaiting its reload.
    bool shrinkDeletedPoints(bool keepBackup, VoxelTreeRunTime* scan);
    /// Knows only of flags in records that have been read.
    bool hasPersistentDeletedPoints() const;
    bool hasDeletedClassifications() const;
    /// Loaded points change only when they are loaded again.
    void restoreClassifications();

    // Switches that the loaders read; safe on any thread.

    /// In a light-weight project, new points receive no editing state and culling ignores regions.
    bool getLightWeight() const { return m_lightWeight; }
    void setLightWeight(bool lightWeight) { m_lightWeight = lightWeight; }
    /// While set, new points receive no clip state.
    bool getIgnoreClip() const { return m_ignoreClip; }
    void setIgnoreClip(bool ignore) { m_ignoreClip = ignore; }

    // Values that the project only keeps for the host.

    /// Set when a scan is added or removed by id.
    bool getIsProjectDirty() const { return m_projectDirty; }
    void setIsProjectDirty(bool dirty) { m_projectDirty = dirty; }
    int getDesiredPointCount() const { return m_desiredPointCount; }
    void setDesiredPointCount(int count) { m_desiredPointCount = count; }
    bool hasCameraChanged() const { return false; }
    void setNodeSortTime(std::int64_t milliseconds) { m_nodeSortTime = milliseconds; }
    void setLastTerrestrialPointContainerDrawn(int index) { m_lastTerrestrialContainerDrawn = index; }

    void addDebugBound(const alDebugBounds& bounds) { m_debugBounds.push_back(bounds); }
    const std::vector<alDebugBounds>& getDebugBounds() const { return m_debugBounds; }
    void clearDebugBounds() { m_debugBounds.clear(); }
    void addDebugQuad(const alDebugQuad& quad) { m_debugQuads.push_back(quad); }
    const std::vector<alDebugQuad>& getDebugQuads() const { return m_debugQuads; }
    void clearDebugQuads() { m_debugQuads.clear(); }
    void addDebugTriangle(const alDebugTriangle& triangle) { m_debugTriangles.push_back(triangle); }
    const std::vector<alDebugTriangle>& getDebugTriangles() const { return m_debugTriangles; }
    void clearDebugTriangles() { m_debugTriangles.clear(); }
    void addDebugPoint(const alDebugPoint& point) { m_debugPoints.push_back(point); }
    const std::vector<alDebugPoint>& getDebugPoints() const { return m_debugPoints; }
    void clearDebugPoints() { m_debugPoints.clear(); }

protected:
    /// Of the lengths of the lists that `buildNeighbourList` last made.
    struct NeighbourStatistics {
        int minimum = 0;
        int maximum = 0;
        int average = 0;
    };

    /// The blocks whose boxes in `octree` meet the container's transformed cell. Here a node's first child counts from
    /// the start of the array; a link that leaves it, or leads to a node a second time, is skipped.
    static std::vector<int> getIntersectionContainers(std::span<const UmbrellaOctreeData> octree,
                                                      const VoxelContainer* container);

    NeighbourStatistics m_neighbourStatistics;
    /// A derived project may set one; it is then destroyed with the project.
    IOccluderTarget* m_occluderTarget = nullptr;

private:
    using FilterCopies = std::vector<VqSharedPtr<VqSpatialFilter>>;

    VoxelTreeRunTime* findScan(int index) const;
    /// Null when the engine state has none.
    const PointRegionManager* regionManager() const;
    /// Waits for the worker and marks the world dirty.
    void prepareToChangeScans();
    /// Gives a scan the project's global transform, and brings its bounds up to date.
    void applyGlobalTransform(VoxelTreeRunTime& scan) const;
    bool hasGeoReference() const;

    struct ScanFilesForWriting;
    /// What `openAllScanFiles` opens, owned, with the engine's streams of the files closed. Empty when a file cannot be
    /// opened or memory runs out; the streams are then as they were.
    std::optional<ScanFilesForWriting> openScanFilesForWriting();
    /// Runs `change` on each scan with its file, closes the files and gives the engine its streams back.
    bool changeDeleteFlags(ScanFilesForWriting& opened, bool (VoxelTreeRunTime::*change)(VqMemoryMapFile*));
    /// Adds `scan` to `rebuilt`, which has room for it, once its new file is loaded.
    bool shrinkScan(VoxelTreeRunTime& scan, bool keepBackup, std::vector<VoxelTreeRunTime*>& rebuilt);
    /// Loads a scan from the file that its rebuild wrote, and places it as before. The caller pauses its file stream.
    bool reloadRebuiltScan(VoxelTreeRunTime& scan);

    void giveFiltersTo(VoxelTreeRunTime& scan);
    /// Takes the copies out of the project's scans, and remembers those that a removed scan still holds.
    void retireFilterCopies(FilterCopies copies);
    void retireAllFilterCopies();
    void takeRetiredFiltersFrom(VoxelTreeRunTime& scan);

    /// Reduces each view whose records want more than the load limit.
    void applyLoadLimit(std::vector<ScanContainerID>& visible);
    void updateLODsForDesiredCount(std::vector<ScanContainerID>& visible, int desiredCount);

    VqEngineState* m_world;
    std::vector<VoxelTreeRunTime*> m_scans; ///< Owned, and never null.
    std::vector<alView*> m_views;

    VqVector3T<double> m_geoReference;
    VqTransform m_toGlobalFromWorld;
    VqBox m_boundingBox;
    VqBox m_fullBoundingBox;
    bool m_coordinateSystemChanged = false;

    SpatialFilterMap m_spatialFilters;
    /// The copies made of each filter. A copy is known by its address, so it is found in whichever scan holds it.
    std::map<VqUUID, FilterCopies> m_filterCopies;
    /// Copies of filters that were removed while their scan was out of the project. It loses them when it comes back.
    FilterCopies m_retiredFilterCopies;

    std::atomic<std::uint64_t> m_maximumMemory{std::uint64_t{1200} << 20};
    std::atomic<std::uint64_t> m_mebibytesToFree{400};
    std::uint32_t m_maxPointsLoad = 75;
    POINTCLOUD_CULL_METHOD m_cullMethod = POINTCLOUD_CULL_METHOD::Frustum;
    bool m_useReduction = true;
    bool m_sortVisibleNodes = true;
    std::atomic<bool> m_lightWeight{false};
    std::atomic<bool> m_ignoreClip{false};

    bool m_projectDirty = false;
    int m_desiredPointCount = 0;
    std::int64_t m_nodeSortTime = 2000;
    int m_lastTerrestrialContainerDrawn = 0;
    std::vector<alDebugBounds> m_debugBounds;
    std::vector<alDebugQuad> m_debugQuads;
    std::vector<alDebugTriangle> m_debugTriangles;
    std::vector<alDebugPoint> m_debugPoints;
};

} // namespace Calvenor::Vistrane::Engine
