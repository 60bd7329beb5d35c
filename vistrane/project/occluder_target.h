#pragma once

#include <vistrane/platform/math/projection.h>

namespace Calvenor::Vistrane::Engine {

class VqEngineState;

/// The off-screen picture into which culling draws the scans' occluders, and from which it reads the visible blocks.
/// A tree index is a scan's place in the project's scan list.
class IOccluderTarget {
public:
    /// For the host; the engine never calls it.
    virtual void SetDevice(void* device) = 0;
    /// Makes the picture exist at this size, for one view. Only a call that succeeds is followed by `ReleaseTarget`.
    virtual bool AcquireTarget(int width, int height) = 0;
    virtual void ReleaseTarget() = 0;
    /// Keeps a texture of one byte a texel for a scan.
    virtual bool LoadTexture(int treeIndex, int width, int height, const void* texels) = 0;
    /// Prepares to draw a scan's occluder. `nearPlane` holds four coefficients. False when the scan has no texture.
    virtual bool SetShaderParams(int treeIndex, float pixelSize, float pointSize, float nearPlaneDistance,
                                 const float* nearPlane) = 0;
    /// Binds and clears the picture, with the matrices that were last given.
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void ModelViewMatrix(const VqTransform& modelView) = 0;
    virtual void ProjMatrix(const VqProjection& projection) = 0;
    /// Each vertex has three floats of position, two of block information and two of texture coordinates.
    virtual void DrawTriangles(const float* coordinates, const float* voxelInfos, const float* texCoords,
                               int vertexCount) = 0;
    /// The pixels, valid until `UnMap`, or null. `rowPitch` is in bytes, and `depthPitch` is always 0.
    virtual void* Map(int& rowPitch, int& depthPitch, int& width, int& height) = 0;
    virtual void UnMap() = 0;
    /// Destroys the target.
    virtual void Delete() = 0;
    /// Releases the picture and the textures, and keeps the target.
    virtual void Clear() = 0;

protected:
    ~IOccluderTarget() = default;
};

/// For a host that makes targets for more than one kind of device. The engine never calls it.
class IOccluderTargetFactory {
public:
    /// Whether it can make a target for a renderer of this `RenderType`.
    virtual bool SupportsRenderType(int renderType) const = 0;
    /// Null on failure. The caller ends the target's life with its `Delete`.
    virtual IOccluderTarget* CreateTarget(VqEngineState* world) = 0;
    /// Destroys the factory.
    virtual void Delete() = 0;

protected:
    ~IOccluderTargetFactory() = default;
};

} // namespace Calvenor::Vistrane::Engine
