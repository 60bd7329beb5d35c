#pragma once

#include <vistrane/platform/namespaces.h>

/// The names under which an initialised renderer holds its twenty programs. Look a program up each time it is
/// used: switching splats on or off replaces the first two.
namespace Calvenor::Vistrane::Engine::ShaderName {

inline constexpr wchar_t TerrestrialPoints[] = L"Voxel Shader 12BYTES offset";
inline constexpr wchar_t LidarPoints[] = L"LIDAR Shader 20 Bytes";
inline constexpr wchar_t Occlusion[] = L"Occlusion Shader";
inline constexpr wchar_t OcclusionDebug[] = L"Occlusion Shader Debug";
inline constexpr wchar_t TerrestrialPreview[] = L"Terrestrial Preview Image";
inline constexpr wchar_t LidarPreview[] = L"LIDAR Preview Image";
inline constexpr wchar_t Panorama[] = L"alPanoShader";
inline constexpr wchar_t DeferredDirectionalLight[] = L"alDirectionalLightShaderDeferred";
inline constexpr wchar_t DepthWrite[] = L"alDepthWriteShader";
inline constexpr wchar_t FlatTexture[] = L"Flat Texture Shader";
inline constexpr wchar_t Ramp[] = L"Ramp Shader";
inline constexpr wchar_t MultipleTargets[] = L"MRT Shader";
inline constexpr wchar_t PointLighting[] = L"point cloud shader";
inline constexpr wchar_t PointPhongLighting[] = L"point cloud Phong shader";
inline constexpr wchar_t SpotLight[] = L"alSpotShader";
inline constexpr wchar_t OmniLight[] = L"alOmniShader";
inline constexpr wchar_t DirectionalLight[] = L"alDirShader";
inline constexpr wchar_t LightIcon[] = L"alLightIconShader";
inline constexpr wchar_t Text[] = L"Text Shader";
inline constexpr wchar_t Icon[] = L"Icon Shader v2";

} // namespace Calvenor::Vistrane::Engine::ShaderName
