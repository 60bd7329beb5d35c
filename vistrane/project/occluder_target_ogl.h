#pragma once

#include <vistrane/project/occluder_target.h>
#include <vistrane/render/image.h>

#include <map>
#include <memory>

namespace Calvenor::Vistrane::Engine {

class alHardwareRenderer;
class alHardwareShader;
class alHardwareTexture;
class alRenderTarget;
class VqEngineState;

/// An occluder target on the engine's renderer, with four 16-bit values to a pixel.
/// Every operation, the destructor included, needs the renderer's context. Without a renderer all of them fail.
class OccluderTargetOGLImp : public IOccluderTarget {
public:
    explicit OccluderTargetOGLImp(VqEngineState* world);
    OccluderTargetOGLImp(const OccluderTargetOGLImp&) = delete;
    OccluderTargetOGLImp& operator=(const OccluderTargetOGLImp&) = delete;

    void SetDevice(void*) override {}
    /// A call that fails leaves the target as it was.
    bool AcquireTarget(int width, int height) override;
    void ReleaseTarget() override {}
    bool LoadTexture(int treeIndex, int width, int height, const void* texels) override;
    bool SetShaderParams(int treeIndex, float pixelSize, float pointSize, float nearPlaneDistance,
                         const float* nearPlane) override;
    /// The viewport, the depth state and the two matrices stay as this sets them, also after `End`.
    void Begin() override;
    void End() override;
    void ModelViewMatrix(const VqTransform& modelView) override { m_modelView = modelView; }
    void ProjMatrix(const VqProjection& projection) override { m_projection = projection; }
    /// Each draw needs a `SetShaderParams` of its own.
    void DrawTriangles(const float* coordinates, const float* voxelInfos, const float* texCoords,
                       int vertexCount) override;
    /// The bottom row comes first.
    void* Map(int& rowPitch, int& depthPitch, int& width, int& height) override;
    void UnMap() override {}
    /// Only for a target that was made with `new`.
    void Delete() override;
    void Clear() override;
    /// OpenGL has no use for these two.
    virtual void ViewMatrix(const float*) {}
    virtual void WorldMatrix(const float*) {}
    virtual ~OccluderTargetOGLImp();

    /// Null when that scan has none.
    alHardwareTexture* getTextureForTreeIndex(int treeIndex) const;

private:
    alHardwareRenderer* renderer() const;
    bool updateRenderTarget(int width, int height);
    void endShaderUse();

    VqEngineState* m_world;
    std::unique_ptr<alRenderTarget> m_renderTarget; ///< Complete, or null.
    alHardwareShader* m_shader = nullptr;           ///< Set while it is in use.
    alImage m_readBack;
    VqTransform m_modelView;
    VqProjection m_projection;
    std::map<int, std::unique_ptr<alHardwareTexture>> m_textures;
};

} // namespace Calvenor::Vistrane::Engine
