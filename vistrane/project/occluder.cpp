/*
 * Packs the equally sized textures of an occluder into one atlas and lays its triangles out as
 * flat arrays for drawing. `buildTextureAtlas` checks everything before it changes anything, then
 * copies the tiles and moves the texture coordinates with the same grid, so texels and coordinates
 * stay in step. `VoxelOccluderData` copies what it needs from the finished occluder and keeps the
 * local corners, from which the world ones can be computed again.
 */
#include <vistrane/project/occluder.h>

#include <algorithm>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

/// Where square tiles go in an atlas: left to right, then top to bottom.
struct AtlasGrid {
    // The atlas takes as many columns as fit, even for few tiles, and the rows are rounded up. Six
    // tiles of side 1024 give 4 columns and (6 + 3) / 4 = 2 rows, so 4096 x 2048 texels.
    AtlasGrid(int side, int tileCount)
        : side(side), columns(VoxelOccluder::MAX_TEX_DIMENSION / side), rows((tileCount + columns - 1) / columns) {}

    int width() const { return columns * side; }
    int height() const { return rows * side; }

    void paste(const OccluderTexture& texture, int tile, OccluderTexture& atlas) const {
        const std::ptrdiff_t step = side;
        const auto corner = atlas.m_texels.begin() + (tile / columns) * step * width() + (tile % columns) * step;
        for (std::ptrdiff_t row = 0; row < side; ++row)
            std::copy_n(texture.m_texels.begin() + row * side, side, corner + row * width());
    }

    // Shrinks a coordinate to its tile's share of the atlas and shifts it to the tile's place.
    // With 4 columns and 2 rows, tile 5 is at column 1, row 1, and (0.5, 0.5) becomes (0.375,
    // 0.75).
    VqVector2f toAtlas(const VqVector2f& inTile, int tile) const {
        const auto along = [this](float coordinate, int place, int places) {
            return coordinate * static_cast<float>(side) / static_cast<float>(places * side) +
                   static_cast<float>(place) / static_cast<float>(places);
        };
        return {along(inTile.x, tile % columns, columns), along(inTile.y, tile / columns, rows)};
    }

    // Members are initialised in the order of declaration, and `rows` is computed from `columns`,
    // so it has to come after it.
    int side;
    int columns;
    int rows;
};

} // namespace

// The two lists run in parallel: entry i of the indices belongs to triangle i. The index is not
// checked until `canPackTiles`.
void VoxelOccluder::addTriangle(const OccluderTriangle& triangle, int textureIndex) {
    m_triangles.push_back(triangle);
    m_textureIndices.push_back(textureIndex);
}

bool VoxelOccluder::canPackTiles(int side) const {
    const auto isTile = [side](const OccluderTexture& texture) {
        return texture.m_width == side && texture.m_height == side && texture.holdsAllTexels();
    };
    const auto namesTexture = [this](int index) { return index >= 0 && index < getAmountOfTextures(); };
    return side > 0 && side <= MAX_TEX_DIMENSION && std::ranges::all_of(m_textures, isTile) &&
           m_textureIndices.size() >= m_triangles.size() && std::ranges::all_of(m_textureIndices, namesTexture);
}

bool VoxelOccluder::buildTextureAtlas() {
    if (m_textures.empty() || !canPackTiles(m_textures.front().m_width))
        return false;
    const AtlasGrid grid(m_textures.front().m_width, getAmountOfTextures());
    // The width never exceeds the limit, so with square tiles the height fits as long as there are
    // no more rows than columns.
    if (grid.rows > grid.columns)
        return false;

    OccluderTexture atlas{grid.width(), grid.height(), {}};
    atlas.m_texels.resize(static_cast<std::size_t>(atlas.m_width) * atlas.m_height);
    for (int tile = 0; tile < getAmountOfTextures(); ++tile)
        grid.paste(m_textures[tile], tile, atlas);
    for (std::size_t index = 0; index < m_triangles.size(); ++index) {
        for (VqVector2f& texCoord : m_triangles[index].m_texCoords)
            texCoord = grid.toAtlas(texCoord, m_textureIndices[index]);
    }

    // The indices may go only now, since the loop above reads them to find each triangle's tile.
    freeTextureList();
    m_textures.push_back(std::move(atlas));
    m_textureAtlas = true;
    return true;
}

void VoxelOccluder::freeTextureList() {
    // Assigning a new vector gives the memory back, which `clear` would not do.
    m_textures = std::vector<OccluderTexture>();
    m_textureIndices = std::vector<int>();
}

std::uint32_t VoxelOccluder::getAmountOfMemory() const {
    std::uint32_t bytes = 0;
    for (const OccluderTexture& texture : m_textures)
        bytes += static_cast<std::uint32_t>(texture.m_width) * static_cast<std::uint32_t>(texture.m_height);
    return bytes;
}

VoxelOccluderData::VoxelOccluderData(const VoxelOccluder& occluder, const VqTransform& toWorld) {
    builldFromOcclusionData(occluder);
    transformOccluderData(toWorld);
}

void VoxelOccluderData::builldFromOcclusionData(const VoxelOccluder& occluder) {
    for (const OccluderTriangle& triangle : occluder.getTriangleList()) {
        m_localCoords.insert(m_localCoords.end(), triangle.m_vertices.begin(), triangle.m_vertices.end());
        m_texCoords.insert(m_texCoords.end(), triangle.m_texCoords.begin(), triangle.m_texCoords.end());
        m_voxelInfos.insert(m_voxelInfos.end(), triangle.m_vertices.size(), triangle.m_voxelInfo);
    }
    // `transformOccluderData` writes over existing elements and does not grow the array, so it
    // needs its full size here.
    m_worldCoords.resize(m_localCoords.size());
    // Only the first texture is kept, so several have to be packed into an atlas beforehand.
    if (const auto& textures = occluder.getTextureList(); !textures.empty() && textures.front().holdsAllTexels())
        m_texture = textures.front();
}

void VoxelOccluderData::transformOccluderData(const VqTransform& toWorld) {
    // Starts from the local corners each time, so repeated moves do not add up rounding errors.
    // The product is taken in double and narrowed to float at the end.
    std::ranges::transform(m_localCoords, m_worldCoords.begin(),
                           [&](const VqVector3f& local) { return VqVector3f(toWorld * VqVector3d(local)); });
}

} // namespace Calvenor::Vistrane::Engine
