/*
 * Sizes, allocates, copies and addresses an image's pixel buffer. Shape turns a description into
 * byte counts that saturate instead of wrapping, and isValid rejects oversized ones before
 * anything is allocated. New buffers are installed through adoptPixels, which records their size
 * as m_capacity. Because setFormat can change the description afterwards, holdsAllPixels compares
 * the two again before getPixels computes the address of a level.
 */
#include <vistrane/render/image.h>

#include <vistrane/platform/files/file_system.h>

#include <bit>
#include <new>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr std::size_t unreachable = std::numeric_limits<std::size_t>::max();
constexpr std::size_t largestBuffer = std::numeric_limits<std::ptrdiff_t>::max();

// An overflow becomes the largest size_t, which is above largestBuffer and so fails isValid,
// unless a later factor is 0.
std::size_t times(std::size_t a, std::size_t b) {
    return b != 0 && a > unreachable / b ? unreachable : a * b;
}

std::size_t plus(std::size_t a, std::size_t b) {
    return a > unreachable - b ? unreachable : a + b;
}

std::unique_ptr<unsigned char[]> copyOf(const unsigned char* bytes, std::size_t count) {
    if (!bytes)
        return nullptr;
    auto copy = std::make_unique_for_overwrite<unsigned char[]>(count);
    std::copy_n(bytes, count, copy.get());
    return copy;
}

} // namespace

bool alImage::Shape::isValid() const {
    return format >= 0 && format <= ImageFormat::Last && std::min({width, height, depth, levels, slices}) >= 0 &&
           totalBytes() <= largestBuffer;
}

// Adds up the levels of one slice, each side halving down to 1. A 4 x 2 x 1 image with all levels
// gives 8 + 2 + 1 = 11. Depth 0 counts as 1 here, and the total is then multiplied by the six
// faces.
std::size_t alImage::Shape::pixelCount(int firstLevel, int levelCount) const {
    int x = sizeAt(width, firstLevel), y = sizeAt(height, firstLevel), z = sizeAt(depth, firstLevel);
    std::size_t total = 0;
    for (int i = 0; i < levelCount; ++i, x = sizeAt(x, 1), y = sizeAt(y, 1), z = sizeAt(z, 1)) {
        const std::size_t level = times(times(x, y), z);
        total = plus(total, level);
        // Ends the chain at 1 x 1 x 1; without it `allLevels` would go on adding single pixels.
        if (level == 1)
            break;
    }
    return times(total, depth == 0 ? cubeFaces : 1);
}

std::size_t alImage::Shape::sliceBytes() const {
    return times(pixelCount(0, levels), ImageFormat::bytesPerPixel(format));
}

std::size_t alImage::Shape::totalBytes() const {
    return times(sliceBytes(), slices);
}

alImage::alImage(const alImage& other) {
    *this = other;
}

alImage& alImage::operator=(const alImage& other) {
    // Copies m_capacity bytes, not the shape's total, which can exceed the buffer after setFormat.
    // Both buffers are copied before a member changes, so failing to allocate either leaves this
    // image intact.
    Bytes pixels = copyOf(other.m_pixels.get(), other.m_capacity);
    m_extraData = copyOf(other.m_extraData.get(), other.m_extraDataBytes);
    m_extraDataBytes = other.m_extraDataBytes;
    m_pixels = std::move(pixels);
    m_capacity = other.m_capacity;
    m_shape = other.m_shape;
    m_name = other.m_name;
    return *this;
}

void alImage::adoptPixels(const Shape& shape, Bytes pixels) {
    m_pixels = std::move(pixels);
    m_shape = shape;
    m_capacity = shape.totalBytes();
}

unsigned char* alImage::create(int format, int width, int height, int depth, int mipLevels, int arraySize) {
    const Shape shape{format, width, height, depth, mipLevels, arraySize};
    if (!shape.isValid())
        return nullptr;
    try {
        // The new buffer exists before adoptPixels drops the old one, so a failed allocation keeps
        // the old pixels.
        adoptPixels(shape, std::make_unique<unsigned char[]>(shape.totalBytes()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return getPixels();
}

alImage alImage::blank(const Shape& shape) {
    alImage image;
    image.create(shape.format, shape.width, shape.height, shape.depth, shape.levels, shape.slices);
    return image;
}

bool alImage::loadFromMemory(void* data, int format, int width, int height, int depth, int mipLevels,
                             bool takeOwnership) {
    const Shape shape{format, width, height, depth, mipLevels, 1};
    if (!data || !shape.isValid())
        return false;
    auto* bytes = static_cast<unsigned char*>(data);
    // The image's own buffer is moved out of m_pixels first; otherwise adoptPixels would delete
    // the memory it is about to keep. A copy is finished before old data is released, so its
    // source may lie within this image.
    Bytes pixels = !takeOwnership         ? copyOf(bytes, shape.totalBytes())
                   : bytes == getPixels() ? std::move(m_pixels)
                                          : Bytes(bytes);
    setExtraData(nullptr, 0);
    adoptPixels(shape, std::move(pixels));
    return true;
}

void alImage::free() {
    m_pixels.reset();
    m_capacity = 0;
    m_extraData.reset();
}

void alImage::clear() {
    free();
    m_shape = {};
    m_extraDataBytes = 0;
}

void alImage::setExtraData(void* data, int bytes) {
    // Resetting to the pointer already held would delete the block, so passing it again changes
    // the size alone.
    if (data != m_extraData.get())
        m_extraData.reset(static_cast<unsigned char*>(data));
    m_extraDataBytes = std::max(bytes, 0);
}

bool alImage::imageNameIsFilePath() const {
    return VqFileSystem::exists(m_name);
}

bool alImage::holdsAllPixels() const {
    return m_pixels && m_shape.isValid() && m_shape.totalBytes() <= m_capacity;
}

unsigned char* alImage::getPixels(int level, int slice) const {
    // A description may claim more levels than its sizes allow: 4 x 4 with 10 levels has three,
    // and pixelCount reserves no bytes for the rest.
    const int levels = std::min(m_shape.levels, std::max(getMipMapCountFromDimensions(), 1));
    if (!holdsAllPixels() || level < 0 || level >= levels || slice < 0 || slice >= m_shape.slices)
        return nullptr;
    return getPixels() + m_shape.sliceBytes() * slice + getMipMappedSize(0, level);
}

int alImage::getMipMapCountFromDimensions() const {
    // The bit width of the longest side: 5 gives 3 levels, of sizes 5, 2 and 1.
    return std::bit_width(static_cast<unsigned>(std::max({getWidth(), getHeight(), getDepth()})));
}

std::size_t alImage::getMipMappedSize(int first, int levels, int format) const {
    return times(getPixelCount(first, levels), ImageFormat::bytesPerPixel(format ? format : getFormat()));
}

std::size_t alImage::getPixelCount(int first, int levels) const {
    return m_shape.pixelCount(first, levels);
}

std::size_t alImage::getSliceSize(int level, int format) const {
    return times(times(getWidth(level), getHeight(level)), ImageFormat::bytesPerPixel(format ? format : getFormat()));
}

} // namespace Calvenor::Vistrane::Engine
