/*
 * Answers questions about a scan that is already open, by walking the list of blocks that loading
 * has filled, and keeps the scan's placement, coordinate systems and spatial filters. A change of
 * placement runs through `updateAll`, which stores the transformed bounds and cells that the later
 * queries read. Reprojection is not part of those stored values: `toTargetSystem` applies it when
 * a caller asks, once `setTargetCoordinateSystem` has created the spatial reference. The filter
 * list is the state that threads share here, so changes to it take two mutexes and tests take a
 * read lock.
 */
#include <vistrane/voxel/voxel_tree_run_time.h>

#include <vistrane/platform/coordinates/spatial_reference.h>
#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/filters/spatial_filter.h>
#include <vistrane/platform/math/math.h>
#include <vistrane/voxel/engine_links.h>
#include <vistrane/voxel/region_visibility.h>
#include <vistrane/voxel/screen_levels.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>

namespace Calvenor::Vistrane::Engine {

namespace {

/// Serialises changes to the filter lists of all scans.
VqMutex scanFilterMutex;

/// A normalised intensity runs from 0 to this.
constexpr unsigned char brightestIntensity = std::numeric_limits<unsigned char>::max();

// Folds the answers of the filters into one. The caller holds the filter lock throughout, and no
// entry may be null, because each is dereferenced.
template <class Test>
FilterResult testOnAll(const std::vector<VqSharedPtr<VqSpatialFilter>>& filters, Test test) {
    // Inside is the neutral start, so a scan without filters has everything inside.
    FilterResult result = FilterResult::Inside;
    for (const auto& filter : filters) {
        result = intersectionOf(result, test(*filter));
        // One Outside settles the answer, so the remaining filters are not asked.
        if (result == FilterResult::Outside)
            break;
    }
    return result;
}

} // namespace

// The id made here lasts until `setId` or a load replaces it with the one in the file's header.
VoxelTreeRunTime::VoxelTreeRunTime(VqEngineState* engineState)
    : m_engineState(engineState), m_id(VqUUID().toLegacyString()) {
    // Each channel lies between 0.5 and 1, which keeps the random colour away from dark shades.
    const auto bright = [] { return VqMath::random(0.5f, 1.0f); };
    setNodeColor({bright(), bright(), bright(), 1.0f});
    setSelectionType(wholeNodeSelection);
    setNodeClassName(L"VoxelTreeRunTime");
}

// Defined here because the header only declares `VqSpatialReference`, and the `unique_ptr` to it
// needs the complete type to destroy it.
VoxelTreeRunTime::~VoxelTreeRunTime() = default;

void VoxelTreeRunTime::setProjectDirectory(const std::wstring& path) {
    m_projectDirectory = projectDirectoryOf(path);
}

std::wstring VoxelTreeRunTime::projectDirectoryOf(const std::wstring& path) {
    // With a file at "/data/scans/a.bin" this gives "/data/scans", while the folder "/data/scans"
    // is returned unchanged.
    return VqFileSystem::isDirectory(path) ? path : VqFileSystem::parentPath(path);
}

unsigned char VoxelTreeRunTime::getNormalizedIntensity(float intensity) const {
    const float range = getMaxIntensity() - getMinIntensity();
    // The empty range is caught before it becomes a divisor. With a range of 100 to 300, an
    // intensity of 300 gives 200 / 200 * 255 = 255 and one of 100 gives 0; values outside the
    // range are clamped.
    return range == 0 ? brightestIntensity
                      : VqMath::saturate<unsigned char>((intensity - getMinIntensity()) / range * brightestIntensity);
}

float VoxelTreeRunTime::getOriginalIntensity(unsigned short normalized) const {
    if (normalized > brightestIntensity)
        return 0;
    // With a range of 100 to 300, the value 51 gives 200 * 51 / 255 + 100 = 140. An empty range
    // gives the minimum for every value up to 255.
    return (getMaxIntensity() - getMinIntensity()) * static_cast<float>(normalized) / brightestIntensity +
           getMinIntensity();
}

std::uint64_t VoxelTreeRunTime::getTotalAmountOfPoints() const {
    std::uint64_t points = 0;
    for (const VoxelContainer* block : m_blockList)
        points += block->getPointCount();
    return points;
}

std::uint64_t VoxelTreeRunTime::getAllocatedMemory() const {
    std::uint64_t bytes = 0;
    for (const VoxelContainer* block : m_blockList)
        bytes += block->getAllocatedMemory();
    return bytes;
}

void VoxelTreeRunTime::clearCache() {
    for (VoxelContainer* block : m_blockList) {
        // The lock is released before the next block's is taken, so the call holds one buffer
        // mutex at a time and a busy block delays only its own turn.
        const std::scoped_lock lock(block->getBufferMutex());
        block->clearPoints();
    }
}

void VoxelTreeRunTime::clearAllViewIds() {
    for (VoxelContainer* block : m_blockList)
        block->clearAllViewId();
}

double VoxelTreeRunTime::computeMinVoxelFinestBoundLength() const {
    double shortest = std::numeric_limits<double>::max();
    for (const VoxelContainer* block : m_blockList)
        shortest = std::min(shortest, block->getFinestBoundLength());
    return shortest;
}

std::vector<VoxelRunTimeLod> VoxelTreeRunTime::getVisibleNodes(const VqProjection& projection,
                                                               const VqTransform& modelView, int width, int /*height*/,
                                                               float threshold) {
    const ScreenLevels screen(projection, modelView, width, threshold);
    const PointRegionManager* regions = EngineLinks::regionManager(m_engineState);

    std::vector<VoxelRunTimeLod> visible;
    visible.reserve(m_blockList.size());
    for (VoxelContainer* block : m_blockList) {
        // Hidden regions are dropped first, which spares them the projection to the screen.
        if (!RegionVisibility::isVoxelRegionVisible(*block, regions))
            continue;
        // No level means that the block does not belong in the result, so the list can be shorter
        // than the scan's.
        if (const auto level = screen.levelOf(*block, block->getLevelCount()))
            visible.push_back({block, *level});
    }
    return visible;
}

void VoxelTreeRunTime::setTransform(const VqVector3d& scale, const VqVector3d& rotation,
                                    const VqVector3d& translation) {
    setScale(scale);
    setRotation(rotation);
    setPosition(translation);
    m_originalScale = scale;
    m_originalRotation = rotation;
    m_originalTranslation = translation;
    // Comes last because the bounds and cells are derived from the placement set above.
    updateAll();
}

void VoxelTreeRunTime::updateAll() {
    // Must run first: the bounds and every cell below are computed from `m_transform`.
    buildTransform();
    m_transformedBounds = m_bounds.getTransformed(m_transform);
    // Filled only while empty, so moving the scan later changes `m_transformedBounds` but not this
    // box.
    if (m_originalWorldBounds.isEmpty())
        m_originalWorldBounds = m_transformedBounds;
    for (VoxelContainer* block : m_blockList) {
        const VqBox cell = block->getSVOBound().getTransformed(m_transform);
        block->setTransformedSVOBound(cell);
        block->setTransformedCenter(cell.getCenter());
        block->setTransformedNodeRadius(cell.getSize().x);
    }
}

VqBox VoxelTreeRunTime::getTransformedBounds() const {
    return m_engineState ? toTargetSystem(m_transformedBounds) : m_transformedBounds;
}

VqOrientedBoundingBox VoxelTreeRunTime::getOrientedBoundingBox() const {
    std::vector<VqVector3d> corners;
    // Uses the cells as `updateAll` last stored them. Blocks that are deleted as a whole, or have
    // an empty cell, add no corners.
    for (const VoxelContainer* block : m_blockList)
        if (block->inheritedRegion() != deletedRegion && !block->getTransformedSVOBound().isEmpty())
            std::ranges::copy(getCorners(block->getTransformedSVOBound()), std::back_inserter(corners));
    return VqOrientedBoundingBox::approximateTightFitFromRange(corners);
}

VqCode VoxelTreeRunTime::setOriginalCoordinateSystem(const std::wstring& name) {
    // Counts as success, so a file header that names no system leaves the current name in place.
    if (name.empty())
        return VqCode::Success;
    const VqCode verdict = VqSpatialReferenceUtils::getInstance()->isValidCoordinateSystem(name);
    if (verdict == VqCode::Success)
        m_originalCoordinateSystem = name;
    return verdict;
}

const std::wstring& VoxelTreeRunTime::getTargetCoordinateSystem() const {
    return m_targetCoordinateSystem.empty() ? m_originalCoordinateSystem : m_targetCoordinateSystem;
}

VqCode VoxelTreeRunTime::setTargetCoordinateSystem(const std::wstring& name, bool flag) {
    if (name.empty())
        return VqCode::EmptyCoordinateSystem;
    if (!isLidarData())
        return VqCode::NotLidarData;
    if (const VqCode verdict = VqSpatialReferenceUtils::getInstance()->isValidCoordinateSystem(name);
        verdict != VqCode::Success)
        return verdict;

    // A scan without a system of its own is taken to be in the target's already, so the conversion
    // set up below goes from that system to itself.
    if (m_originalCoordinateSystem.empty())
        m_originalCoordinateSystem = m_targetCoordinateSystem = name;
    if (!m_spatialReference)
        m_spatialReference = std::make_unique<VqSpatialReference>();
    const VqCode result = m_spatialReference->setCoordinateSystem(m_originalCoordinateSystem, name, flag);
    // Stored only after the conversion was accepted.
    if (result == VqCode::Success)
        m_targetCoordinateSystem = name;
    return result;
}

VqVector3d VoxelTreeRunTime::toTargetSystem(const VqVector3d& point) const {
    VqVector3d converted = point;
    toTargetSystem(std::span(&converted, 1));
    return converted;
}

void VoxelTreeRunTime::toTargetSystem(std::span<VqVector3d> points) const {
    if (!m_spatialReference)
        return;
    // The spatial reference works on world coordinates, so the points leave the global frame
    // before it and return to it afterwards. The conversion itself is one call for the whole span.
    for (VqVector3d& point : points)
        point = EngineLinks::globalToWorld(m_engineState, point);
    m_spatialReference->transform(points);
    for (VqVector3d& point : points)
        point = EngineLinks::worldToGlobal(m_engineState, point);
}

VqBox VoxelTreeRunTime::toTargetSystem(const VqBox& box) const {
    if (!m_spatialReference)
        return box;
    VqBox inWorld = EngineLinks::globalToWorld(m_engineState, box);
    m_spatialReference->transformBounds(inWorld);
    return EngineLinks::worldToGlobal(m_engineState, inWorld);
}

void VoxelTreeRunTime::addSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter) {
    // `scoped_lock` takes both mutexes without risk of deadlock. The second one keeps out tests
    // that are reading this scan's list.
    const std::scoped_lock lock(scanFilterMutex, m_filterMutex);
    // Null is ignored, which lets `testOnAll` dereference every entry. A filter added twice is
    // stored twice and has to be removed twice.
    if (filter)
        m_spatialFilters.push_back(filter);
}

void VoxelTreeRunTime::removeSpatialFilter(const VqSharedPtr<VqSpatialFilter>& filter) {
    const std::scoped_lock lock(scanFilterMutex, m_filterMutex);
    if (const auto entry = std::ranges::find(m_spatialFilters, filter); entry != m_spatialFilters.end())
        m_spatialFilters.erase(entry);
}

FilterResult VoxelTreeRunTime::testVoxelOnFilters(const VqBox& box) const {
    // A read lock lets several threads test at once, while adding and removing wait until they are
    // done.
    const VqReadWriteMutex::ReadLock lock(m_filterMutex);
    return testOnAll(m_spatialFilters, [&](const VqSpatialFilter& filter) { return filter.checkBox(box); });
}

FilterResult VoxelTreeRunTime::testVoxelOnFilters(const VqVector3d& minimum, const VqVector3d& maximum) const {
    // Takes no lock itself, since the overload it calls does.
    return testVoxelOnFilters(VqBox(minimum, maximum));
}

FilterResult VoxelTreeRunTime::testPointOnFilters(const VqVector3d& point) const {
    const VqReadWriteMutex::ReadLock lock(m_filterMutex);
    return testOnAll(m_spatialFilters, [&](const VqSpatialFilter& filter) { return filter.checkPoint(point); });
}

void VoxelTreeRunTime::setOccluderData(std::shared_ptr<VoxelOccluderData> data, int nonOccluderStartIndex) {
    // Both values are replaced together, as the index refers to this data; `reloadScan` passes
    // null and -1 to clear them.
    m_occluderData = std::move(data);
    m_nonOccluderStartIndex = nonOccluderStartIndex;
}

} // namespace Calvenor::Vistrane::Engine
