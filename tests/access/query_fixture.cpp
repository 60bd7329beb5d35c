#include <tests/access/query_fixture.h>

#include <vistrane/platform/math/normals.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace access_test {

RequireType requiring(unsigned bits) {
    RequireType require;
    // Each setter is also called for a bit that is not set, so the outcome does not rest on the
    // defaults of RequireType.
    require.setIfReqNormal(bits & 1);
    require.setIfReqLidarClassification(bits & 2);
    require.setIfReqPrimitiveClassification(bits & 4);
    require.setIfReqColor(bits & 8);
    require.setIfReqIntensity(bits & 16);
    require.setIfReqTimeStamp(bits & 32);
    require.setIfReqSegment(bits & 64);
    return require;
}

testing::AssertionResult holds(const VqIPointCloudData& data, const std::vector<Expected>& expected, unsigned bits) {
    testing::Message faults;
    const auto compare = [&](const char* name, bool wanted, const auto& buffer, auto member) {
        // A buffer that was not requested must be empty. Returning on a wrong size also keeps the
        // loop below within the bounds of the expected points.
        if (buffer.size() != (wanted ? expected.size() : 0)) {
            faults << buffer.size() << ' ' << name << " for " << expected.size() << " points; ";
            return;
        }
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            bool same = false;
            // Types that offer a distance are compared with a tolerance of 1e-6, because positions
            // and turned normals carry rounding errors. All others must match exactly.
            if constexpr (requires { buffer[i].distanceTo(buffer[i]); })
                same = buffer[i].distanceTo(expected[i].*member) < 1e-6;
            else
                same = buffer[i] == expected[i].*member;
            if (!same) {
                faults << name << " differ at " << i << "; ";
                // Only the first difference of an attribute is noted, but the remaining attributes
                // are still compared.
                return;
            }
        }
    };
    compare("positions", true, data.GetPoints(), &Expected::position);
    compare("normals", bits & 1, data.GetNormals(), &Expected::normal);
    compare("LiDAR classes", bits & 2, data.GetLidarClassifications(), &Expected::lidarClass);
    compare("primitive classes", bits & 4, data.GetPrimitiveClassifications(), &Expected::primitiveClass);
    compare("colours", bits & 8, data.GetColors(), &Expected::color);
    compare("intensities", bits & 16, data.GetIntensity(), &Expected::intensity);
    compare("time stamps", bits & 32, data.GetTimeStamp(), &Expected::timeStamp);
    compare("segments", bits & 64, data.GetSegmentInfo(), &Expected::segment);
    return faults.GetString().empty() ? testing::AssertionSuccess() : testing::AssertionFailure() << faults;
}

VoxelTreeRunTime& Queries::add(const std::vector<ScanPoint>& points, const ScanOptions& options) {
    VoxelTreeRunTime& scan = host.addScan(points, options);
    scans.push_back(&scan);
    const VqTransform place(VqRotationMatrix(options.rotation, options.scale), options.translation);
    for (const VoxelContainer* block : scan.getVoxelContainerList()) {
        // Building regroups the points into blocks. This list leads from a record in a block back
        // to the source point it was made from.
        const auto& indices = host.layoutOf(scan).blocks[block->getIndex()].pointIndices;
        for (std::size_t record = 0; record < indices.size(); ++record) {
            const ScanPoint& point = points[indices[record]];
            const VqVector3d normal(NormalUtils::normalForIndex(point.normal));
            const VqVector4ub color(point.color[0], point.color[1], point.color[2], point.intensity);
            everyPoint.push_back({
                .block = block,
                .record = record,
                .position = place * point.position,
                .normal = options.hasNormals ? VqRotationMatrix(options.rotation) * normal : VqVector3d(0, 0, 1),
                .color = options.hasRGB ? color : VqVector4ub(),
                .intensity = options.hasIntensity ? point.intensity : 0,
                .lidarClass = options.lidar ? point.lidarClass : 0,
                .primitiveClass = point.primitiveClass,
                .segment = options.segments ? point.segment : 65535,
                .timeStamp = options.timeStamps ? point.timeStamp : 0,
            });
        }
    }
    return scan;
}

void Queries::addTwoScans() {
    auto room = randomPoints(900, VqBox({0, 0, 0}, {4, 4, 1}), 1);
    // The cluster has about 1200 points per unit of volume against 56 in the rest of the room.
    // With at most 200 points to a block, it has to be divided more finely.
    std::ranges::copy(randomPoints(700, VqBox({1.1, 1.1, 0}, {1.9, 1.9, 0.9}), 2), std::back_inserter(room));
    for (ScanPoint& point : room) {
        // Slices are half a unit wide along x before the scan is placed: x = 1.7 gives 3.4 and so
        // segment 3.
        point.segment = static_cast<std::uint16_t>(point.position.x * 2);
        point.deleted = point.intensity < 20;
    }
    // This scan has to be added first, since tests take the one with segments to be scans[0].
    add(room, {.segments = true,
               .timeStamps = true,
               .blockSize = 1.024,
               .maxBlockPoints = 200,
               .translation = {1, -1, 0},
               .rotation = {10, -5, 30},
               .scale = {1.5, 1.5, 1.5}});

    auto field = randomPoints(600, VqBox({0, 0, 0}, {12, 12, 3}), 3);
    std::ranges::copy(randomPoints(500, VqBox({5, 5, 0}, {7, 7, 2}), 4), std::back_inserter(field));
    add(field, {.lidar = true,
                .timeStamps = true,
                .maxBlockPoints = 200,
                .translation = {-1, 2, 0},
                .rotation = {0, 8, -25},
                .scale = {0.5, 0.5, 0.5}});
}

// Call this after the scans have been added. Filters and source keep their defaults for the test
// to set.
DataFactoryDetailOption Queries::query(unsigned bits) const {
    return {.scans = scans,
            .densityType = DENSITY_POINT_PERCENTAGE,
            .controller = {.percentage = 100},
            .require = requiring(bits),
            .maxPointAmount = noLimit};
}

std::vector<Expected> Queries::pointsWhere(const Condition& condition) const {
    std::vector<Expected> points;
    // The copy keeps the order that the comparison relies on, and tests may alter it without
    // touching the full list.
    std::ranges::copy_if(everyPoint, std::back_inserter(points), condition);
    return points;
}

void Queries::cutFile(const VoxelTreeRunTime& scan, std::uint64_t size) {
    std::filesystem::resize_file(scan.getFileName(), size);
}

void Queries::removeFile(const VoxelTreeRunTime& scan) {
    std::filesystem::remove(scan.getFileName());
}

} // namespace access_test
