#pragma once

#include <vistrane/voxel/file/block_records.h>

#include <cstdint>
#include <string>

namespace Calvenor::Vistrane::Engine {

/// One node of a scan's umbrella octree, which groups its blocks. The scan owns the nodes until it is reloaded.
class IOctreeNodeView {
public:
    virtual ~IOctreeNodeView() = default;

    virtual bool hasVoxelContainer() const = 0;
    /// The index of a block of the scan, or `UmbrellaOctreeData::noBlock`.
    virtual std::uint32_t getVoxelContainerIndex() const = 0;
    /// As the stored child mask says; a damaged file may have fewer.
    virtual int getChildCount() const = 0;
    virtual const UmbrellaOctreeData& getNodeData() const = 0;
    virtual std::uint16_t getNodeValue() const = 0;
    /// In scan coordinates.
    virtual const VqBox& getBoundingBox() const = 0;
    /// Through the scan's transform.
    virtual VqBox getTransformedBoundingBox() const = 0;
    /// Through the scan's transform and on into its target coordinate system.
    virtual VqBox getCoordinateSystemBoundingBox() const = 0;
    /// Null for an empty octant, and outside 0 to 7.
    virtual IOctreeNodeView* getChild(int octant) const = 0;
    virtual IOctreeNodeView* getParent() const = 0;
    /// "0" for the root; a child adds its octant's digit to its parent's id.
    virtual std::string getNodeId() const = 0;
};

} // namespace Calvenor::Vistrane::Engine
