#pragma once

// The programs that draw and light scan points. Each looks its uniforms up once, so that drawing sets them by handle.

#include <vistrane/render/hardware_shader.h>

// NOLINTBEGIN(bugprone-virtual-near-miss): alGetUniformHandles is not meant to override alGetUniformHandle.
namespace Calvenor::Vistrane::Engine {

/// What the two point programs share. They decode packed records on the GPU and fill a deferred target.
class PointShaderOGL : public alHardwareShaderOGL {
public:
    static constexpr int maxLayers = 64;
    static constexpr int limitBoxPlaneCount = 6;

    using alHardwareShaderOGL::alHardwareShaderOGL;

    /// Looks up every handle; true when all were found. Only a splat variant has them all.
    bool alGetUniformHandles();

    UniformHandle normalLookUpTable = noUniform;      ///< The renderer's normal texture.
    UniformHandle hasNormals = noUniform;             ///< 1 when the records carry normal indices.
    UniformHandle highLightLimitBox = noUniform;      ///< 1 paints the points within 5 cm of a limit plane red.
    UniformHandle gradientTexture = noUniform;        ///< The colour ramp, a one-dimensional texture.
    UniformHandle limitBoxZHeight = noUniform;        ///< Minus the height of the limit box above plane 0.
    UniformHandle pointCloudColorType = noUniform;    ///< 0 height, 1 intensity, 2 RGB, 3 normal, 4 node, 5 box height.
    UniformHandle colorDisplayType4Trans = noUniform; ///< 0, or a blend of two modes; see shaders/point_shading.glsl.
    UniformHandle colorDisplayAddressingMode = noUniform; ///< Outside a clip range: 1 own colour, 2 dropped.
    UniformHandle viewportSize = noUniform;               ///< Pixels; splats only.
    UniformHandle rawPointScale = noUniform;              ///< World units for one unit of a record.
    UniformHandle minHeightZ = noUniform;                 ///< The heights at the two ends of the ramp.
    UniformHandle maxHeightZ = noUniform;
    UniformHandle minClipHeightZ = noUniform;
    UniformHandle maxClipHeightZ = noUniform;
    UniformHandle minClipIntensity = noUniform; ///< 0 to 1.
    UniformHandle maxClipIntensity = noUniform;
    UniformHandle layerColor = noUniform;         ///< One vec4 for each layer, like the next two.
    UniformHandle layerProperties = noUniform;    ///< Removed, locked, visible.
    UniformHandle layerHoverSelected = noUniform; ///< Hovered, selected.
    UniformHandle limitBoxPlanes = noUniform;     ///< Six planes that face outward.
    UniformHandle useLimitBox = noUniform;
    UniformHandle lowerLeftOffset = noUniform; ///< The block's minimum corner in the scan's frame.
    UniformHandle pointScaleOrtho = noUniform; ///< Splats only: size = this + `pointScalePersp` / distance.
    UniformHandle pointScalePersp = noUniform;
    UniformHandle normalMatrixData = noUniform;        ///< Set with `setMatrix3h`.
    UniformHandle objectTransform = noUniform;         ///< From the scan to the world.
    UniformHandle pointSize = noUniform;               ///< Pixels; for splats a factor.
    UniformHandle nodeColor = noUniform;               ///< A vec3.
    UniformHandle mouseHovered = noUniform;            ///< 1 draws at size 4.
    UniformHandle parentLayerIndex = noUniform;        ///< A layer for all points, or -1 for each point's own.
    UniformHandle parentIsInTempSelection = noUniform; ///< 1 all, 0 none, otherwise each point's own bit.
};

/// `ShaderName::terrestrialPoints`. Its attribute "voxel_in" takes three unsigned integers.
class alVoxelShader12BYTESoffsetHardwareShaderOGL : public PointShaderOGL {
public:
    using PointShaderOGL::PointShaderOGL;
};

/// `ShaderName::lidarPoints`. Its attributes are "xyz_in" (three floats), "color_in" (four bytes, not normalised)
/// and "misc_in" (one unsigned integer).
class alLidarVoxelShader20BytesOGL : public PointShaderOGL {
public:
    using PointShaderOGL::PointShaderOGL;

    bool alGetUniformHandles();

    UniformHandle lidarClassification = noUniform;     ///< 256 colours; an alpha up to 0.1 hides the class.
    UniformHandle showLidarClassification = noUniform; ///< 1 colours by class.
};

/// What the two preview programs share. They take the same records as the point programs, and draw every point
/// in its own colour.
class PreviewShaderOGL : public alHardwareShaderOGL {
public:
    using alHardwareShaderOGL::alHardwareShaderOGL;

    /// Looks up every handle; true when all were found.
    bool alGetUniformHandles();

    UniformHandle normalLookUpTable = noUniform;
    UniformHandle hasNormals = noUniform;
    UniformHandle normalMatrixData = noUniform;
    UniformHandle objectTransform = noUniform;
    UniformHandle rawPointScale = noUniform;
    UniformHandle pointSize = noUniform;
    UniformHandle lowerLeftOffset = noUniform;
};

/// `ShaderName::terrestrialPreview`.
class TerrestrialPreviewImageShaderOGL : public PreviewShaderOGL {
public:
    using PreviewShaderOGL::PreviewShaderOGL;
};

/// `ShaderName::lidarPreview`.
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

    UniformHandle tex0 = noUniform; ///< Colour.
    UniformHandle tex1 = noUniform; ///< Normal.
    UniformHandle tex2 = noUniform; ///< World position; accepted and not needed.
    UniformHandle tex3 = noUniform; ///< Depth.
    UniformHandle useLighting = noUniform;
    UniformHandle doubleSided = noUniform;
    UniformHandle edgeLighting = noUniform;
    UniformHandle edgeLightingMode = noUniform; ///< 1 plain, 2 fading.
    UniformHandle useLighting2 = noUniform;     ///< The four switches again, for the far end of a transition.
    UniformHandle doubleSided2 = noUniform;
    UniformHandle edgeLighting2 = noUniform;
    UniformHandle edgeLightingMode2 = noUniform;
    UniformHandle lightDirection = noUniform; ///< A vec3.
    UniformHandle camPos = noUniform;         ///< A vec3.
    UniformHandle invMat = noUniform;         ///< The inverse of projection times model-view.
    UniformHandle lightColor = noUniform;     ///< A vec4, like the next three.
    UniformHandle botColor = noUniform;
    UniformHandle topColor = noUniform;
    UniformHandle screenDims = noUniform;      ///< Pixels in x and y.
    UniformHandle transitionMode = noUniform;  ///< Not 0: blend the two sets of switches.
    UniformHandle interpFactor4VS = noUniform; ///< The weight of the second set.
};

/// `ShaderName::pointLighting`.
class alPointCloudHardwareShaderOGL : public LightingShaderOGL {
public:
    using LightingShaderOGL::LightingShaderOGL;
};

/// `ShaderName::pointPhongLighting`.
class alPointCloudPhongHardwareShaderOGL : public LightingShaderOGL {
public:
    using LightingShaderOGL::LightingShaderOGL;

    bool alGetUniformHandles();

    UniformHandle specularShiness = noUniform; ///< The specular exponent.
};

} // namespace Calvenor::Vistrane::Engine
// NOLINTEND(bugprone-virtual-near-miss)
