// Turning deletions into changes of the scan files.

#include <vistrane/edit/selection_manager.h>
#include <vistrane/platform/files/memory_map_file.h>
#include <vistrane/platform/threads/parallel.h>
#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <span>

namespace Calvenor::Vistrane::Engine {
namespace {

/// A pass learns which points are deleted by loading them, so loading must refine even while the host draws nothing.
class ForcedRefinement {
public:
    explicit ForcedRefinement(VqEngineState& state) : m_state(state), m_wasForced(state.getForceRefine()) {
        state.setForceRefine(true);
    }
    ~ForcedRefinement() { m_state.setForceRefine(m_wasForced); }
    ForcedRefinement(const ForcedRefinement&) = delete;
    ForcedRefinement& operator=(const ForcedRefinement&) = delete;

private:
    VqEngineState& m_state;
    bool m_wasForced;
};

} // namespace

/// Each scan's file open for writing, and the engine's stream of it, closed until it is resumed. What is still
/// closed when this goes is resumed then, which allocates nothing.
struct PointCloudProject::ScanFilesForWriting {
    explicit ScanFilesForWriting(VqEngineState& state) : state(&state) {}
    ~ScanFilesForWriting() {
        for (EngineLinks::FileStreams::node_type& stream : streams)
            state->resumeFileStream(std::move(stream));
    }
    ScanFilesForWriting(ScanFilesForWriting&&) = default;
    ScanFilesForWriting& operator=(ScanFilesForWriting&&) = delete;

    VqEngineState* state;
    std::vector<std::unique_ptr<VqMemoryMapFile>> files;
    std::vector<EngineLinks::FileStreams::node_type> streams;
};

bool PointCloudProject::openAllScanFiles(std::vector<VqMemoryMapFile*>& files) {
    auto opened = openScanFilesForWriting();
    files.clear();
    if (!opened)
        return false;
    opened->streams.clear(); // The caller opens them again.
    files.resize(opened->files.size());
    std::ranges::transform(opened->files, files.begin(), [](auto& file) { return file.release(); });
    return true;
}

std::optional<PointCloudProject::ScanFilesForWriting> PointCloudProject::openScanFilesForWriting() try {
    // Everything that allocates comes before the first file is opened, and a failure gives the engine back its streams
    // without allocating.
    std::optional<ScanFilesForWriting> opened(std::in_place, *m_world);
    opened->files.reserve(m_scans.size());
    opened->streams.reserve(m_scans.size());
    for (const VoxelTreeRunTime* scan : m_scans)
        opened->files.push_back(std::make_unique<VqMemoryMapFile>(scan->getFileName()));
    for (const VoxelTreeRunTime* scan : m_scans)
        opened->streams.push_back(m_world->pauseFileStream(scan->getId(), scan->getFileName()));
    if (!std::ranges::all_of(opened->files, [](const auto& file) { return file->createFileHandle(); }))
        return std::nullopt;
    return opened;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

// A scan that fails does not stop the others. The file is closed after the pass has flushed it, so a failed close
// says nothing of what the file holds: the pass's answer does.
bool PointCloudProject::changeDeleteFlags(ScanFilesForWriting& opened,
                                          bool (VoxelTreeRunTime::*change)(VqMemoryMapFile*)) {
    bool allWritten = true;
    for (std::size_t index = 0; index < m_scans.size(); ++index) {
        allWritten &= (m_scans[index]->*change)(opened.files[index].get());
        opened.files[index]->closeFileHandle();
        m_world->resumeFileStream(std::move(opened.streams[index]));
    }
    return allWritten;
}

bool PointCloudProject::updatePersistentDeleteFlags() try {
    m_world->cancelPointLoading(true);
    const ForcedRefinement refinement(*m_world);
    auto files = openScanFilesForWriting();
    return files && changeDeleteFlags(*files, &VoxelTreeRunTime::updatePersistentDeleteFlags);
} catch (const std::bad_alloc&) {
    return false;
}

bool PointCloudProject::clearPersistentDeleteFlags() try {
    m_world->cancelPointLoading(true);
    auto files = openScanFilesForWriting();
    if (!files)
        return false;
    const bool cleared = changeDeleteFlags(*files, &VoxelTreeRunTime::clearPersistentDeleteFlags);
    freeAllCache(true);
    m_world->setWorldDirty(true);
    return cleared;
} catch (const std::bad_alloc&) {
    return false;
}

bool PointCloudProject::shrinkDeletedPoints(bool keepBackup, VoxelTreeRunTime* scan) try {
    // So that no thread is made on the way, which the system may refuse when memory runs out.
    const OnThisThreadOnly noNewThreads;
    m_world->cancelPointLoading(true);
    alPointSelectionManager& editing = *m_world->getPointSelectionManager();
    const std::vector<VoxelTreeRunTime*> scans = scan ? std::vector{scan} : m_scans;
    // New blocks take their regions, which a rebuild reads, as those of the other scans have them.
    const auto applyEditsTo = [&](VoxelTreeRunTime* each) {
        editing.applySelectionEffect(each, nullptr, nullptr, {.applyTempSelection = true, .applyLayers = true});
    };
    // An earlier call rebuilt these files but could not load them. They hold what was deleted then, so the rebuild
    // below finds nothing more to remove from them, and leaves them and their backups as they are, unless points
    // have been deleted since.
    bool reloaded = false;
    for (VoxelTreeRunTime* each : scans) {
        if (!each->isAwaitingReload())
            continue;
        const auto reloads = [&] {
            const EngineLinks::FileStreamPause pause(*each);
            return reloadRebuiltScan(*each);
        };
        if (!reloads())
            return false;
        applyEditsTo(each);
        reloaded = true;
    }

    const auto hasKnownDeletions = [&] {
        return hasPersistentDeletedPoints() || hasDeletedClassifications() ||
               !editing.getPointDeleteRegionManager()->isEmpty();
    };
    // A file may carry flags from an earlier session in records that were not loaded in this one.
    if (!hasKnownDeletions() && !std::ranges::all_of(scans, &VoxelTreeRunTime::lookForDeleteFlags))
        return false;
    if (!hasKnownDeletions() && !reloaded)
        return true;

    if (hasKnownDeletions()) {
        std::vector<VoxelTreeRunTime*> rebuilt;
        rebuilt.reserve(scans.size());
        const bool allShrunk =
            std::ranges::all_of(scans, [&](VoxelTreeRunTime* each) { return shrinkScan(*each, keepBackup, rebuilt); });
        if (!allShrunk) {
            // The scans rebuilt before the failure show their regions as the others do.
            std::ranges::for_each(rebuilt, applyEditsTo);
            return false;
        }
    }

    updateProjectBounds();
    freeAllCache(true);
    m_world->setWorldDirty(true);
    if (scans == m_scans) // Otherwise the region still holds the deletions of the other scans.
        editing.clearDeletionSelections();
    editing.getPointClipManager()->applyClipNodeListEffect(*this);
    editing.applySelectionEffect(*this, nullptr, nullptr, {.applyTempSelection = true, .applyLayers = true});
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

bool PointCloudProject::shrinkScan(VoxelTreeRunTime& scan, bool keepBackup,
                                   std::vector<VoxelTreeRunTime*>& rebuilt) try {
    // One pause for the rebuild and the reload, so that none is made between them: if that ran out of memory, the
    // blocks of the old file would stay beside the new one.
    const EngineLinks::FileStreamPause pause(scan);
    bool allPointsRemoved = false;
    InheritEnum<VqInternalCode, VqCode> result = VqCode::Failure;
    {
        const ForcedRefinement refinement(*m_world);
        result = scan.removeDeletedPoints(allPointsRemoved, keepBackup);
    }
    if (result != VqCode::Success)
        return result == VqInternalCode::NothingToRemove;
    if (!reloadRebuiltScan(scan))
        return false;
    rebuilt.push_back(&scan); // Reserved by the caller.
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

bool PointCloudProject::reloadRebuiltScan(VoxelTreeRunTime& scan) {
    // Loading takes the position for the original translation, but the geo reference is subtracted from it already.
    const VqVector3d originalTranslation = scan.getOriginalTranslation();
    scan.setUseFileHeaderTransform(false);
    // A try that fails, for want of memory too, leaves the scan without blocks, which read the file it replaced.
    const auto reloads = [&] {
        try {
            return isLoadable(scan.reloadScan());
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    // The file is sound, so a second try gets past a single failed open, read or allocation.
    const bool loaded = reloads() || reloads();
    scan.setOriginalTranslation(originalTranslation);
    m_world->setWorldDirty(true);
    if (!loaded)
        return false;

    if (hasGeoReference())
        scan.setGeoReference(m_geoReference);
    applyGlobalTransform(scan);
    scan.clearVoxelLayerCache();
    return true;
}

bool PointCloudProject::hasPersistentDeletedPoints() const {
    return std::ranges::any_of(m_scans, &VoxelTreeRunTime::getHasPeristentDeletedPts);
}

bool PointCloudProject::hasDeletedClassifications() const {
    return std::ranges::any_of(m_scans, &VoxelTreeRunTime::getHasDeletedClassification);
}

void PointCloudProject::restoreClassifications() {
    for (VoxelTreeRunTime* scan : m_scans)
        scan->restoreClassifications();
}

} // namespace Calvenor::Vistrane::Engine
