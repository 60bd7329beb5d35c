#pragma once

// What the point programs are told for a frame, a scan and a block. For the project's own source files.

#include <vistrane/render/point_shaders.h>

#include <array>

namespace Calvenor::Vistrane::Engine {

class alCameraView;
class VoxelContainer;
class VoxelTreeRunTime;
class VqEngineState;

/// Gathers once what holds for a whole frame. Every `set` needs the program in use.
class PointUniforms {
public:
    /// `state` has a viewport, a renderer and a limit box.
    PointUniforms(const VqEngineState& state, const alCameraView& view);

    void setForFrame(PointShaderOGL& program, float pointSize) const;
    void setClassColors(alLidarVoxelShader20BytesOGL& program) const;
    static void setForScan(PointShaderOGL& program, const VoxelTreeRunTime& scan);
    void setForBlock(PointShaderOGL& program, const VoxelContainer& block, int level) const;

private:
    using RegionTable = std::array<VqVector4f, PointShaderOGL::maxLayers>;

    struct Range {
        float minimum;
        float maximum;
    };

    void gatherRegions();
    void gatherLimitBox();
    void gatherRamp();
    void gatherSplatScales(const alCameraView& view);
    int colorType() const;

    const VqEngineState& m_state;
    RegionTable m_regionColors;
    RegionTable m_regionProperties;
    RegionTable m_regionHighlights;
    std::array<VqVector4f, PointShaderOGL::limitBoxPlaneCount> m_limitPlanes;
    Range m_rampHeights{};
    Range m_shownHeights{};
    Range m_shownIntensities{0.0f, 1.0f};
    int m_outOfRangeMode = 0;
    /// The size of a splat of a node one unit wide: fixed in an orthographic view, else to be divided by the distance.
    double m_orthographicScale = 0;
    double m_perspectiveScale = 0;
};

} // namespace Calvenor::Vistrane::Engine
