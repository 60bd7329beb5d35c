#pragma once

// The records of the editing state. A null record means "leave as it is", in `onLoad` and in copy assignment alike.

#include <vistrane/state/selection_records.h>

#include <cstdint>

namespace Calvenor::Vistrane::Engine {

/// One user region.
struct LayerNode {
    VqVector3f color;
    VqBox boundingBox;
    std::wstring name;
    int layerIndex = 0; ///< The value that its points carry.
    bool visible = true;
    int hostValue = 0; ///< Carried for the host.
    std::wstring id;   ///< A UUID in its legacy form.
    bool locked = false;
    bool removed = false;
    OperationTreeIntermNode operationTree;
};

struct RegionManagerNode {
    RegionManagerNode() = default;
    RegionManagerNode(const RegionManagerNode& other) { *this = other; }
    RegionManagerNode(RegionManagerNode&&) = default;
    RegionManagerNode& operator=(const RegionManagerNode& other);
    RegionManagerNode& operator=(RegionManagerNode&&) = default;

    std::unique_ptr<LayerNode> defaultLayer; ///< The unassigned region.
    std::vector<LayerNode> layers;
};

/// One LiDAR class. Only the id and the visibility are loaded, and ids from 256 on are ignored.
struct ClassificationNode {
    std::uint16_t id = 0;
    std::wstring name;
    bool visible = true;
    bool locked = false;
    VqVector4f color;
};

struct ClassificationManagerNode {
    std::vector<ClassificationNode> classifications;
};

/// The whole editing state, as the selection manager's `onLoad` takes it.
struct PointCloudSegmentsNode {
    PointCloudSegmentsNode() = default;
    PointCloudSegmentsNode(const PointCloudSegmentsNode& other) { assign(other); }
    PointCloudSegmentsNode(PointCloudSegmentsNode&&) = default;
    /// Returns a copy of the assigned record.
    PointCloudSegmentsNode operator=(const PointCloudSegmentsNode& other);
    PointCloudSegmentsNode& operator=(PointCloudSegmentsNode&&) = default;

    std::unique_ptr<OperationTreeIntermNode> deletionRegion;
    std::unique_ptr<ClipManagerNode> clipManager;
    RegionManagerNode regionManager;
    ClassificationManagerNode classificationManager;

private:
    void assign(const PointCloudSegmentsNode& other);
};

} // namespace Calvenor::Vistrane::Engine
