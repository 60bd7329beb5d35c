/*
 * Makes an occluder out of plain walls and attaches it to a scan. `cellWalls` only reads the scan;
 * `giveOccluder` changes it, and sends the texture to the project's target if one is set by then.
 */
#include <support/occluders.h>

#include <vistrane/voxel/voxel_tree_run_time.h>

#include <stdexcept>
#include <utility>

namespace support {

VoxelOccluder cellWalls(const VoxelTreeRunTime& scan, int blockCount, int openBlock) {
    constexpr int side = 4;
    constexpr std::size_t texelCount = std::size_t{side} * side;
    const VqVector2f middle(0.5f, 0.5f);
    VoxelOccluder occluder;
    for (int block = 0; block < blockCount; ++block) {
        const VqBox& cell = scan.getVoxelContainerAt(block)->getSVOBound();
        const auto corner = [&](int index) { return VqVector3f(cell.getCorner(index)); };
        const VqVector2f info(static_cast<float>(block + 1), static_cast<float>(cell.getSize().x / 2));
        occluder.addTexture({side, side, std::vector<std::uint8_t>(texelCount, block == openBlock ? 0 : 255)});
        // Corners 0, 2, 6 and 4 go round the side at low x; the two triangles share the diagonal
        // from 0 to 6. Every vertex reads the texture's middle, as all 16 texels are alike.
        occluder.addTriangle({{corner(0), corner(2), corner(6)}, {middle, middle, middle}, info}, block);
        occluder.addTriangle({{corner(0), corner(6), corner(4)}, {middle, middle, middle}, info}, block);
    }
    if (!occluder.buildTextureAtlas())
        throw std::runtime_error("the walls cannot be packed");
    return occluder;
}

void giveOccluder(PointCloudProject& project, int scanIndex, const VoxelOccluder& occluder, int blockCount) {
    VoxelTreeRunTime& scan = *project.getScanAt(scanIndex);
    auto data = std::make_unique<VoxelOccluderData>(occluder, scan.getTransform());
    IOccluderTarget* target = project.getOccluderTarget();
    // The upload comes first, so a refusal throws before the scan is changed.
    if (target &&
        !target->LoadTexture(scanIndex, data->getTextureWidth(), data->getTextureHeight(), data->getTextureData()))
        throw std::runtime_error("the target refuses the occluder's texture");
    scan.setOccluderData(std::move(data), blockCount);
}

} // namespace support
