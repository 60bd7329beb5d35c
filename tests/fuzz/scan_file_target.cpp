#include <support/file_bytes.h>
#include <tests/fuzz/packed_runs.h>
#include <tests/fuzz/scene_work.h>
#include <tests/fuzz/targets.h>
#include <vistrane/access/data_factory.h>
#include <vistrane/access/segment_utility.h>
#include <vistrane/filter/point_cloud_spatial_filter.h>
#include <vistrane/platform/filters/box_filter.h>
#include <vistrane/state/scan_elements.h>
#include <vistrane/state/scan_record.h>

namespace fuzz {
namespace {

std::vector<std::string> seeds() {
    const std::vector<std::uint8_t> emptyScanInfo(9 * sizeof(std::int32_t) + 5 * sizeof(double));
    const support::ScanOptions variants[] = {
        {.umbrellaOctree = false, .otherInfo = false},
        {.segments = true, .rotation = {0, 5, 10}, .rangeImageWidth = 4, .rangeImageHeight = 2},
        {.lidar = true, .timeStamps = true, .opaqueChunks = {{5, {1, 2, 3}}, {10, emptyScanInfo}}},
        {.lidar = true, .segments = true, .timeStamps = true, .blockSize = 8.192},
    };
    auto points = support::randomPoints(12, VqBox({0, 0, 0}, {8, 4, 2}));
    for (support::ScanPoint& point : points)
        point.segment %= 2;
    points.back().deleted = true;

    const support::ScratchFolder folder;
    std::vector<std::string> packed;
    for (const support::ScanOptions& options : variants) {
        support::buildScan(folder / "seed.scan", points, options);
        packed.push_back(packRuns(support::readFile(folder / "seed.scan")));
    }
    return packed;
}

/// PROJ searches its whole database for a name that it does not know, which would take nearly all of the time.
void eraseCoordinateSystem(const std::filesystem::path& path) {
    constexpr std::uint64_t offset = offsetof(OctreeFileHeader, coordinateSystem);
    if (std::filesystem::file_size(path) > offset)
        support::patchFile(path, offset, '\0');
}

void inspect(const std::wstring& path) {
    VoxelTreeRunTime inspector(nullptr);
    ScanInfo info;
    VoxelTreeNode record;
    std::uint32_t previewSize = 0;
    bool structured = false;
    inspector.getScanInfo(path, info);
    inspector.getVoxelTreeInformation(path, record);
    inspector.getPreviewImage(path, previewSize);
    VoxelTreeRunTime::isStructuredScan(path, structured);
}

void fetch(const DataFactoryDetailOption& query) {
    std::uint64_t count = 0;
    VqIPointCloudData* data = nullptr;
    PointCloudDataFactory::getPointDataCount(query, count);
    PointCloudDataFactory::generatePointCloudData(data, query);
    PointCloudDataFactory::destroyPointCloudData(data);
}

void query(const VoxelTreeRunTime& scan) {
    using enum PointDensityControlType;
    const PointCloudSpatialFilter box(VqBoxSpatialFilter(VqBox({2, 2, 1}, 3.0)));
    const PointCloudSegmentFilter segment(1, &scan);
    fetch({.scans = {&scan}, .controller = {.spacing = 0.5}, .require = allAttributes()});
    fetch({.scans = {&scan}, .densityType = DENSITY_VOXEL_LOD_CALC, .controller = {.calculator = nullptr}});
    fetch({.scans = {&scan}, .segmentFilter = &segment, .require = allAttributes()});
    fetch({.scans = {&scan},
           .spatialFilter = &box,
           .densityType = DENSITY_POINT_AMOUNT_LIMITATION,
           .controller = {.amount = 4},
           .approximate = true});
    fetch({.scans = {&scan},
           .spatialFilter = &box,
           .densityType = DENSITY_POINT_PERCENTAGE,
           .controller = {.percentage = 70},
           .require = allAttributes(),
           .source = PointSourceType::FROM_MEMORY_ONLY});

    PointSetResult ofSegment;
    SegmentUtility::getPointsInSegment(&scan, 0, 3, allAttributes(), ofSegment);
}

bool opens(const std::wstring& path) {
    return isLoadable(VoxelTreeRunTime(nullptr).loadFromMedium(path));
}

void flagAndRebuild(Scene& scene) {
    const std::wstring path = scene.scan(0).getFileName();
    scene.project().updatePersistentDeleteFlags();
    require(opens(path), "a scan opens after its points were flagged");
    scene.project().clearPersistentDeleteFlags();
    require(opens(path), "a scan opens after its flags were cleared");
    scene.project().shrinkDeletedPoints(false, nullptr);
    require(opens(path), "a scan opens after a rebuild, even one that failed");
}

bool run(std::string_view input) {
    Scene scene;
    const std::filesystem::path path = scene.folder() / "input.scan";
    writeUnpacked(path, input);
    eraseCoordinateSystem(path);
    inspect(path.wstring());
    if (!opens(path.wstring()))
        return false;

    VoxelTreeRunTime& scan = scene.addScan(path);
    CvqpVoxelTreeRunTime saved;
    scan.onSave(&saved);
    scan.getOrientedBoundingBox();
    require(traverse(scan) <= scan.getTotalAmountOfPoints(), "a walk gives no more points than the scan has");
    streamAndPick(scene);
    scene.loadEverything();
    query(scan);

    scan.initializeVoxelLayerCache(VqUUID());
    scan.deleteClassification(2);
    commitLeftPart(scene, DELETION_LAYER);
    flagAndRebuild(scene);
    scene.loadEverything();
    return true;
}

} // namespace

const Target scanFile{"scan_file", Format::Binary, seeds, run};

} // namespace fuzz
