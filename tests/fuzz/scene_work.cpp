#include <tests/fuzz/scene_work.h>

#include <vistrane/access/data_factory.h>

namespace fuzz {

RequireType allAttributes() {
    RequireType all;
    all.setIfReqNormal(true);
    all.setIfReqLidarClassification(true);
    all.setIfReqPrimitiveClassification(true);
    all.setIfReqColor(true);
    all.setIfReqIntensity(true);
    all.setIfReqTimeStamp(true);
    all.setIfReqSegment(true);
    return all;
}

void streamAndPick(Scene& scene) {
    scene.lookAt({4, -10, 8}, {4, 4, 1});
    scene.runFrame();
    std::vector<IntersectionPixelInformation> hits;
    VqVector3d closest;
    scene.project().getIntersection(scene.view(), 0, 0, scene.viewport().getWidth(), scene.viewport().getHeight(),
                                    scene.visible(), &hits, true);
    scene.project().findClosestPoint(scene.view(), scene.visible(), {}, &closest);
}

std::uint64_t traverse(VoxelTreeRunTime& scan) {
    constexpr unsigned batchSize = 20;
    std::uint64_t total = 0;
    unsigned count = 0;
    VqIPointCloudData* data = nullptr;
    scan.beginPointDataTraversal(allAttributes(), nullptr);
    while (scan.getPointDataTraversal(data, batchSize, count, finestLevel) == VqCode::Success && count > 0)
        total += count;
    scan.endPointDataTraversal();
    PointCloudDataFactory::destroyPointCloudData(data);
    return total;
}

void commitLeftPart(Scene& scene, int region) {
    scene.commit(*scene.leftOf(3), region);
    scene.apply();
}

} // namespace fuzz
