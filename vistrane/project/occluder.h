#pragma once

// An occluder is a coarse stand-in for the surfaces of one scan: triangles whose textures say which texels are covered.
// The engine makes none. A host fills a `VoxelOccluder`, packs it, and gives the scan the `VoxelOccluderData`.

#include <vistrane/platform/math/transform.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// An error or a warning of the PNG library.
class png_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Grey values, row after row. A texel below half brightness is a hole.
struct OccluderTexture {
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_texels;

    /// Whether there are at least width x height texels.
    bool holdsAllTexels() const;
    /// Keeps the first texel of each step. False, with nothing changed, unless both sizes are powers of two, neither
    /// is above the present one, and the texture holds all its texels.
    bool scaleDown(int width, int height);
    /// As 8-bit grey. False when texels are missing or the file cannot be opened or closed. Throws `png_exception`.
    bool writeToPngFile(const std::wstring& path) const;

    bool operator==(const OccluderTexture&) const = default;
};

struct OccluderTriangle {
    std::array<VqVector3T<float>, 3> m_vertices; ///< In the scan's frame.
    std::array<VqVector2T<float>, 3> m_texCoords;
    VqVector2T<float> m_voxelInfo; ///< The index of the block that it stands for plus one, and that block's radius.

    bool operator==(const OccluderTriangle&) const = default;
};

/// The occluder of one scan while it is put together.
class VoxelOccluder {
public:
    /// The longest side of an atlas, in texels.
    static constexpr int MAX_TEX_DIMENSION = 4096;

    void addTexture(const OccluderTexture& texture) { m_textures.push_back(texture); }
    void addTriangle(const OccluderTriangle& triangle, int textureIndex);

    /// Replaces the textures by one that holds them all, row after row, and moves the texture coordinates along.
    /// False, with nothing changed, unless they are squares of one size that fit, and every triangle names one.
    bool buildTextureAtlas();
    bool isTextureAtlas() const { return m_textureAtlas; }
    /// Releases the textures and the triangles' texture indices.
    void freeTextureList();

    std::vector<OccluderTriangle>& getTriangleList() { return m_triangles; }
    const std::vector<OccluderTriangle>& getTriangleList() const { return m_triangles; }
    int getAmountOfTriangles() const { return static_cast<int>(m_triangles.size()); }
    const std::vector<OccluderTexture>& getTextureList() const { return m_textures; }
    int getAmountOfTextures() const { return static_cast<int>(m_textures.size()); }
    /// One for each triangle; none once the atlas is built.
    const std::vector<int>& getTextureIndexList() const { return m_textureIndices; }
    /// The bytes of all texels.
    std::uint32_t getAmountOfMemory() const;

    bool operator==(const VoxelOccluder&) const = default;

private:
    bool canPackTiles(int side) const;

    std::vector<OccluderTriangle> m_triangles;
    bool m_textureAtlas = false;
    std::vector<OccluderTexture> m_textures;
    std::vector<int> m_textureIndices;
};

/// An occluder as it is drawn: arrays with one entry for each corner of each triangle, and the first texture.
class VoxelOccluderData {
public:
    VoxelOccluderData(const VoxelOccluder& occluder, const VqTransform& toWorld);
    VoxelOccluderData(const VoxelOccluderData&) = delete;
    VoxelOccluderData& operator=(const VoxelOccluderData&) = delete;

    /// Places the occluder anew, wherever it was before. Moving the scan does not do this.
    void transformOccluderData(const VqTransform& toWorld);

    int getNumVertices() const { return static_cast<int>(m_localCoords.size()); }
    const VqVector3T<float>* getWorldCoords() const { return m_worldCoords.data(); }
    const VqVector2T<float>* getTexCoords() const { return m_texCoords.data(); }
    const VqVector2T<float>* getVoxelInfos() const { return m_voxelInfos.data(); }

    /// Null, and 0 x 0, for an occluder without a whole texture.
    const std::uint8_t* getTextureData() const { return m_texture.m_texels.data(); }
    int getTextureWidth() const { return m_texture.m_width; }
    int getTextureHeight() const { return m_texture.m_height; }

private:
    void builldFromOcclusionData(const VoxelOccluder& occluder);

    std::vector<VqVector3T<float>> m_localCoords;
    std::vector<VqVector3T<float>> m_worldCoords;
    std::vector<VqVector2T<float>> m_texCoords;
    std::vector<VqVector2T<float>> m_voxelInfos;
    OccluderTexture m_texture;
};

} // namespace Calvenor::Vistrane::Engine
