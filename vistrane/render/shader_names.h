#pragma once

#include <vistrane/platform/namespaces.h>

/// The names under which an initialised renderer holds its twenty programs. Look a program up each time it is
/// used: switching splats on or off replaces the first two.
namespace Calvenor::Vistrane::Engine::ShaderName {

inline constexpr wchar_t terrestrialPoints[] = L"Voxel Shader 12BYTES offset";
inline constexpr wchar_t lidarPoints[] = L"LIDAR Shader 20 Bytes";
inline constexpr wchar_t occlusion[] = L"Occlusion Shader";
inline constexpr wchar_t occlusionDebug[] = L"Occlusion Shader Debug";
inline constexpr wchar_t terrestrialPreview[] = L"Terrestrial Preview Image";
inline constexpr wchar_t lidarPreview[] = L"LIDAR Preview Image";
inline constexpr wchar_t panorama[] = L"alPanoShader";
inline constexpr wchar_t deferredDirectionalLight[] = L"alDirectionalLightShaderDeferred";
inline constexpr wchar_t depthWrite[] = L"alDepthWriteShader";
inline constexpr wchar_t flatTexture[] = L"Flat Texture Shader";
inline constexpr wchar_t ramp[] = L"Ramp Shader";
inline constexpr wchar_t multipleTargets[] = L"MRT Shader";
inline constexpr wchar_t pointLighting[] = L"point cloud shader";
inline constexpr wchar_t pointPhongLighting[] = L"point cloud Phong shader";
inline constexpr wchar_t spotLight[] = L"alSpotShader";
inline constexpr wchar_t omniLight[] = L"alOmniShader";
inline constexpr wchar_t directionalLight[] = L"alDirShader";
inline constexpr wchar_t lightIcon[] = L"alLightIconShader";
inline constexpr wchar_t text[] = L"Text Shader";
inline constexpr wchar_t icon[] = L"Icon Shader v2";

} // namespace Calvenor::Vistrane::Engine::ShaderName
