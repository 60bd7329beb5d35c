#pragma once

#include <vistrane/render/image_format.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

namespace Calvenor::Vistrane::Engine {

/// An image in main memory. One tightly packed buffer holds slice after slice; within a slice, mip level after
/// mip level; within a level of a cube image (depth 0), its six faces. Formats are `ImageFormat` numbers.
///
/// An operation that answers false or null has changed nothing.
class alImage {
public:
    static constexpr int allLevels = std::numeric_limits<int>::max();
    static constexpr int cubeFaces = 6;

    alImage() = default;
    alImage(const alImage& other);
    alImage& operator=(const alImage& other);

    /// Replaces the pixels by a zeroed buffer and returns it. Null for an unknown format, a negative number,
    /// or a size that no memory can hold.
    unsigned char* create(int format, int width, int height, int depth, int mipLevels, int arraySize);

    /// Replaces pixels and extra data by one slice copied from `data`. With `takeOwnership` the image adopts
    /// `data`, which must come from `new unsigned char[]`. Refuses null and what `create` refuses;
    /// `data` then stays the caller's.
    bool loadFromMemory(void* data, int format, int width, int height, int depth, int mipLevels, bool takeOwnership);

    /// Releases pixels and extra data, and keeps the description.
    void free();
    /// Releases everything but the name.
    void clear();

    /// Adopts an opaque block from `new unsigned char[]`, which then travels with the image.
    void setExtraData(void* data, int bytes);
    void* getExtraData() const { return m_extraData.get(); }
    int getExtraDataBytes() const { return m_extraDataBytes; }

    const std::wstring& getName() const { return m_name; }
    void setName(const std::wstring& name) { m_name = name; }
    bool imageNameIsFilePath() const;

    int getWidth() const { return m_shape.width; }
    int getHeight() const { return m_shape.height; }
    int getDepth() const { return m_shape.depth; }
    int getWidth(int level) const { return sizeAt(m_shape.width, level); }
    int getHeight(int level) const { return sizeAt(m_shape.height, level); }
    int getDepth(int level) const { return sizeAt(m_shape.depth, level); }
    int getMipMapCount() const { return m_shape.levels; }
    int getArraySize() const { return m_shape.slices; }
    int getFormat() const { return m_shape.format; }
    /// Changes the number only, never the pixels; see `holdsAllPixels`.
    void setFormat(int format) { m_shape.format = format; }

    bool is1D() const { return getDepth() == 1 && getHeight() == 1; }
    bool is2D() const { return getDepth() == 1 && getHeight() > 1; }
    bool is3D() const { return getDepth() > 1; }
    bool isCube() const { return getDepth() == 0; }
    bool isArray() const { return getArraySize() > 1; }

    /// Whether there is a buffer, and one large enough for the description: not after `free`, nor after
    /// `setFormat` to a wider format.
    bool holdsAllPixels() const;

    unsigned char* getPixels() const { return m_pixels.get(); }
    /// Null when the image has no such level or slice.
    unsigned char* getPixels(int level, int slice = 0) const;

    /// The length of a full mip chain; 0 for an empty image.
    int getMipMapCountFromDimensions() const;
    /// Bytes of `levels` levels of one slice from level `first` on. A chain ends at 1 x 1 x 1.
    std::size_t getMipMappedSize(int first = 0, int levels = allLevels, int format = ImageFormat::Own) const;
    std::size_t getPixelCount(int first = 0, int levels = allLevels) const;
    /// Bytes of one plane of a level.
    std::size_t getSliceSize(int level = 0, int format = ImageFormat::Own) const;

    /// Converts between the named formats. The packed ones are targets only, except that `RGBE8` unpacks into
    /// `RGB32F` and `RGBA32F`. One channel spreads to grey, and colour reduces to its luminance.
    bool convert(int format);

    /// Builds up to `levels` levels, each the truncated mean of the one before. Needs sizes that are powers of
    /// two, so no cube. The new levels of a packed format stay zero.
    bool createMipMaps(int levels);

    /// Resamples a single flat image of a plain format by nearest neighbour. Only level 0 remains.
    bool resize(int width, int height);

    /// Exchanges two channels of a plain format in every pixel.
    bool swap(int channelA, int channelB);

private:
    using Bytes = std::unique_ptr<unsigned char[]>;

    /// Sizes saturate at the largest `size_t`, which no allocation satisfies.
    struct Shape {
        int format = 0;
        int width = 0;
        int height = 0;
        int depth = 0;
        int levels = 0;
        int slices = 0;

        bool isValid() const;
        std::size_t pixelCount(int firstLevel, int levelCount) const;
        std::size_t sliceBytes() const;
        std::size_t totalBytes() const;
    };

    static int sizeAt(int size, int level) { return std::max(size >> std::clamp(level, 0, 31), 1); }
    void adoptPixels(const Shape& shape, Bytes pixels);
    /// A new image of that shape with zeroed pixels, or without any when `create` refuses.
    static alImage blank(const Shape& shape);
    bool hasLevelZero() const { return holdsAllPixels() && getPixels(0); }
    void filterMipLevel(int level, int slice);

    Bytes m_pixels;
    std::size_t m_capacity = 0;
    Shape m_shape;
    int m_extraDataBytes = 0;
    Bytes m_extraData;
    std::wstring m_name;
};

} // namespace Calvenor::Vistrane::Engine
