#pragma once

#include <vistrane/platform/math/vector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// One scan: what its `onLoad` takes, and what `getVoxelTreeInformation` tells of a file.
struct VoxelTreeNode {
    bool visible = false;
    bool registered = false;
    VqVector4f color; ///< The alpha is not read.
    bool selected = false;
    VqVector3d position;
    VqVector3d rotation; ///< Euler angles in degrees.
    VqVector3d scale;
    std::wstring nodeName;
    std::wstring group;
    std::wstring path;
    std::wstring relativePath; ///< From the project file's folder; used when `path` leads to no file.
    std::wstring id;
    std::uint64_t pointCount = 0;
    bool hasRGB = false;
    bool hasNormals = false;
    bool hasIntensity = false;
    bool hasInformation = false; ///< Set by `getVoxelTreeInformation`.
    bool normalizeIntensity = false;
    float maxIntensity = 0;
    float minIntensity = 0;
    int rangeImageWidth = 0;
    int rangeImageHeight = 0;
    bool isLidarData = false;
    // Read for LiDAR data only; codes from 256 on are ignored.
    std::vector<std::uint16_t> lidarClasses;
    std::vector<std::uint16_t> deletedClasses;
};

} // namespace Calvenor::Vistrane::Engine
