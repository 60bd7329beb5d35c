/*
 * Fills the handle fields of the shader classes by giving `findHandles` tables that pair a
 * uniform's GLSL name with the address of the field for it. The point, preview and lighting bases
 * each have a table of their own, and the lidar and Phong programs run their base's lookup before
 * looking up the names they add. Drawing code sets uniforms through these fields, so the lookup
 * has to come first.
 */
#include <vistrane/render/point_shaders.h>

// NOLINTBEGIN(bugprone-virtual-near-miss): alGetUniformHandles is not meant to override alGetUniformHandle.
namespace Calvenor::Vistrane::Engine {

// The string must match the name in the shader source exactly, while the field beside it is
// checked by the compiler. A uniform renamed on one side alone is no longer found, and the answer
// turns false.
bool PointShaderOGL::alGetUniformHandles() {
    return findHandles({
        {"normalLookUpTable", &normalLookUpTable},
        {"hasNormals", &hasNormals},
        {"highLightLimitBox", &highLightLimitBox},
        {"gradientTexture", &gradientTexture},
        {"limitBoxZHeight", &limitBoxZHeight},
        {"pointCloudColorType", &pointCloudColorType},
        {"colorDisplayType4Trans", &colorDisplayType4Trans},
        {"colorDisplayAddressingMode", &colorDisplayAddressingMode},
        {"viewportSize", &viewportSize},
        {"rawPointScale", &rawPointScale},
        {"minHeightZ", &minHeightZ},
        {"maxHeightZ", &maxHeightZ},
        {"minClipHeightZ", &minClipHeightZ},
        {"maxClipHeightZ", &maxClipHeightZ},
        {"minClipIntensity", &minClipIntensity},
        {"maxClipIntensity", &maxClipIntensity},
        {"layerColor", &layerColor},
        {"layerProperties", &layerProperties},
        {"layerHoverSelected", &layerHoverSelected},
        {"limitBoxPlanes", &limitBoxPlanes},
        {"useLimitBox", &useLimitBox},
        {"lowerLeftOffset", &lowerLeftOffset},
        {"pointScaleOrtho", &pointScaleOrtho},
        {"pointScalePersp", &pointScalePersp},
        {"normalMatrixData", &normalMatrixData},
        {"objectTransform", &objectTransform},
        {"pointSize", &pointSize},
        {"nodeColor", &nodeColor},
        {"mouseHovered", &mouseHovered},
        {"parentLayerIndex", &parentLayerIndex},
        {"parentIsInTempSelection", &parentIsInTempSelection},
    });
}

bool alLidarVoxelShader20BytesOGL::alGetUniformHandles() {
    // Kept in a statement of its own so that a false answer here cannot skip the lookup below. A
    // variant without splats lacks `viewportSize`, for instance: the result is false, yet the two
    // lidar handles are still looked up.
    const bool foundShared = PointShaderOGL::alGetUniformHandles();
    return findHandles({{"lidarClassification", &lidarClassification},
                        {"showLidarClassification", &showLidarClassification}}) &&
           foundShared;
}

// These seven names also stand in the table of `PointShaderOGL`, but the classes share no fields,
// so a change to one of these uniforms concerns both tables.
bool PreviewShaderOGL::alGetUniformHandles() {
    return findHandles({
        {"normalLookUpTable", &normalLookUpTable},
        {"hasNormals", &hasNormals},
        {"normalMatrixData", &normalMatrixData},
        {"objectTransform", &objectTransform},
        {"rawPointScale", &rawPointScale},
        {"pointSize", &pointSize},
        {"lowerLeftOffset", &lowerLeftOffset},
    });
}

bool LightingShaderOGL::alGetUniformHandles() {
    return findHandles({
        {"tex0", &tex0},
        {"tex1", &tex1},
        {"tex2", &tex2},
        {"tex3", &tex3},
        {"useLighting", &useLighting},
        {"doubleSided", &doubleSided},
        {"edgeLighting", &edgeLighting},
        {"edgeLightingMode", &edgeLightingMode},
        {"useLighting2", &useLighting2},
        {"doubleSided2", &doubleSided2},
        {"edgeLighting2", &edgeLighting2},
        {"edgeLightingMode2", &edgeLightingMode2},
        {"lightDirection", &lightDirection},
        {"camPos", &camPos},
        {"invMat", &invMat},
        {"lightColor", &lightColor},
        {"botColor", &botColor},
        {"topColor", &topColor},
        {"screenDims", &screenDims},
        {"transitionMode", &transitionMode},
        {"interpFactor4VS", &interpFactor4VS},
    });
}

bool alPointCloudPhongHardwareShaderOGL::alGetUniformHandles() {
    const bool foundShared = LightingShaderOGL::alGetUniformHandles();
    // `foundShared` stands last for the same reason as in the lidar lookup: if the driver dropped
    // `tex2`, the answer is false but `specularShiness` has been looked up.
    return findHandles({{"specularShiness", &specularShiness}}) && foundShared;
}

} // namespace Calvenor::Vistrane::Engine
// NOLINTEND(bugprone-virtual-near-miss)
