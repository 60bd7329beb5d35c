#pragma once

// The programs that draw and light scan points. Each looks its uniforms up once, so that drawing sets them by handle.

#include <vistrane/render/hardware_shader.h>

// NOLINTBEGIN(bugprone-virtual-near-miss): alGetUniformHandles is not meant to override alGetUniformHandle.
namespace Calvenor::Vistrane::Engine {

/// What the two point programs share. They decode packed records on the GPU and fill a deferred target.
class PointShaderOGL : public alHardwareShaderOGL {
public:
    static constexpr int MaxLayers = 64;
    static constexpr int LimitBoxPlanes = 6;

    using alHardwareShaderOGL::alHardwareShaderOGL;

    /// Looks up every handle; true when all were found. Only a splat variant has them all.
    bool alGetUniformHandles();

    UniformHandle normalLookUpTable = NoUniform;      ///< The renderer's normal texture.
    UniformHandle hasNormals = NoUniform;             ///< 1 when the records carry normal indices.
    UniformHandle highLightLimitBox = NoUniform;      ///< 1 paints the points within 5 cm of a limit plane red.
    UniformHandle gradientTexture = NoUniform;        ///< The colour ramp, a one-dimensional texture.
    UniformHandle limitBoxZHeight = NoUniform;        ///< Minus the height of the limit box above plane 0.
    UniformHandle pointCloudColorType = NoUniform;    ///< 0 height, 1 intensity, 2 RGB, 3 normal, 4 node, 5 box height.
    UniformHandle colorDisplayType4Trans = NoUniform; ///< 0, or a blend of two modes; see shaders/point_shading.glsl.
    UniformHandle colorDisplayAddressingMode = NoUniform; ///< Outside a clip range: 1 own colour, 2 dropped.
    UniformHandle viewportSize = NoUniform;               ///< Pixels; splats only.
    UniformHandle rawPointScale = NoUniform;              ///< World units for one unit of a record.
    UniformHandle minHeightZ = NoUniform;                 ///< The heights at the two ends of the ramp.
    UniformHandle maxHeightZ = NoUniform;
    UniformHandle minClipHeightZ = NoUniform;
    UniformHandle maxClipHeightZ = NoUniform;
    UniformHandle minClipIntensity = NoUniform; ///< 0 to 1.
    UniformHandle maxClipIntensity = NoUniform;
    UniformHandle layerColor = NoUniform;         ///< One vec4 for each layer, like the next two.
    UniformHandle layerProperties = NoUniform;    ///< Removed, locked, visible.
    UniformHandle layerHoverSelected = NoUniform; ///< Hovered, selected.
    UniformHandle limitBoxPlanes = NoUniform;     ///< Six planes that face outward.
    UniformHandle useLimitBox = NoUniform;
    UniformHandle lowerLeftOffset = NoUniform; ///< The block's minimum corner in the scan's frame.
    UniformHandle pointScaleOrtho = NoUniform; ///< Splats only: size = this + `pointScalePersp` / distance.
    UniformHandle pointScalePersp = NoUniform;
    UniformHandle normalMatrixData = NoUniform;        ///< Set with `setMatrix3h`.
    UniformHandle objectTransform = NoUniform;         ///< From the scan to the world.
    UniformHandle pointSize = NoUniform;               ///< Pixels; for splats a factor.
    UniformHandle nodeColor = NoUniform;               ///< A vec3.
    UniformHandle mouseHovered = NoUniform;            ///< 1 draws at size 4.
    UniformHandle parentLayerIndex = NoUniform;        ///< A layer for all points, or -1 for each point's own.
    UniformHandle parentIsInTempSelection = NoUniform; ///< 1 all, 0 none, otherwise each point's own bit.
};

/// `ShaderName::TerrestrialPoints`. Its attribute "voxel_in" takes three unsigned integers.
class alVoxelShader12BYTESoffsetHardwareShaderOGL : public PointShaderOGL {
public:
    using PointShaderOGL::PointShaderOGL;
};

/// `ShaderName::LidarPoints`. Its attributes are "xyz_in" (three floats), "color_in" (four bytes, not normalised)
/// and "misc_in" (one unsigned integer).
class alLidarVoxelShader20BytesOGL : public PointShaderOGL {
public:
    using PointShaderOGL::PointShaderOGL;

    bool alGetUniformHandles();

    UniformHandle lidarClassification = NoUniform;     ///< 256 colours; an alpha up to 0.1 hides the class.
    UniformHandle showLidarClassification = NoUniform; ///< 1 colours by class.
};

/// What the two preview programs share. They take the same records as the point programs, and draw every point
/// in its own colour.
class PreviewShaderOGL : public alHardwareShaderOGL {
public:
    using alHardwareShaderOGL::alHardwareShaderOGL;

    /// Looks up every handle; true when all were found.
    bool alGetUniformHandles();

    UniformHandle normalLookUpTable = NoUniform;
    UniformHandle hasNormals = NoUniform;
    UniformHandle normalMatrixData = NoUniform;
    UniformHandle objectTransform = NoUniform;
    UniformHandle rawPointScale = NoUniform;
    UniformHandle pointSize = NoUniform;
    UniformHandle lowerLeftOffset = NoUniform;
};

/// `ShaderName::TerrestrialPreview`.
class TerrestrialPreviewImageShaderOGL : public PreviewShaderOGL {
public:
    using PreviewShaderOGL::PreviewShaderOGL;
};

/// `ShaderName::LidarPreview`.
class LIDARPreviewImageShaderOGL : public PreviewShaderOGL {
public:
    using PreviewShaderOGL::PreviewShaderOGL;
};

/// What the two lighting programs share. Drawn over the whole viewport with the attribute "texCoordIn", they light
/// the textures of a deferred target and fill the background with a gradient.
class LightingShaderOGL : public alHardwareShaderOGL {
public:
    using alHardwareShaderOGL::alHardwareShaderOGL;

    /// Looks up every handle; true when all were found. A driver may leave out `tex2`, which has no effect.
    bool alGetUniformHandles();

    UniformHandle tex0 = NoUniform; ///< Colour.
    UniformHandle tex1 = NoUniform; ///< Normal.
    UniformHandle tex2 = NoUniform; ///< World position; accepted and not needed.
    UniformHandle tex3 = NoUniform; ///< Depth.
    UniformHandle useLighting = NoUniform;
    UniformHandle doubleSided = NoUniform;
    UniformHandle edgeLighting = NoUniform;
    UniformHandle edgeLightingMode = NoUniform; ///< 1 plain, 2 fading.
    UniformHandle useLighting2 = NoUniform;     ///< The four switches again, for the far end of a transition.
    UniformHandle doubleSided2 = NoUniform;
    UniformHandle edgeLighting2 = NoUniform;
    UniformHandle edgeLightingMode2 = NoUniform;
    UniformHandle lightDirection = NoUniform; ///< A vec3.
    UniformHandle camPos = NoUniform;         ///< A vec3.
    UniformHandle invMat = NoUniform;         ///< The inverse of projection times model-view.
    UniformHandle lightColor = NoUniform;     ///< A vec4, like the next three.
    UniformHandle botColor = NoUniform;
    UniformHandle topColor = NoUniform;
    UniformHandle screenDims = NoUniform;      ///< Pixels in x and y.
    UniformHandle transitionMode = NoUniform;  ///< Not 0: blend the two sets of switches.
    UniformHandle interpFactor4VS = NoUniform; ///< The weight of the second set.
};

/// `ShaderName::PointLighting`.
class alPointCloudHardwareShaderOGL : public LightingShaderOGL {
public:
    using LightingShaderOGL::LightingShaderOGL;
};

/// `ShaderName::PointPhongLighting`.
class alPointCloudPhongHardwareShaderOGL : public LightingShaderOGL {
public:
    using LightingShaderOGL::LightingShaderOGL;

    bool alGetUniformHandles();

    UniformHandle specularShiness = NoUniform; ///< The specular exponent.
};

} // namespace Calvenor::Vistrane::Engine
// NOLINTEND(bugprone-virtual-near-miss)
