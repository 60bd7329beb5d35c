/*
 * Reads a rectangle of pixels once and makes two files of it in memory, a JPEG and a BMP.
 * `capture` runs the steps over two shared buffers: the 32-bit image as read, and a padded 24-bit
 * copy from which both files are made. The steps change these buffers in place, so their order
 * decides which row and which channel come first.
 */
#include <vistrane/effects/screenshot.h>

#include <vistrane/effects/gl_object.h>
#include <vistrane/effects/jpeg_encoder.h>
#include <vistrane/render/gl.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace Calvenor::Vistrane::Engine {
namespace {

#pragma pack(push, 1)
// Packed to single bytes because `fileSize` lies at offset 2; with the usual alignment the header
// would grow from 54 to 56 bytes.
struct BmpHeader {
    char signature[2] = {'B', 'M'};
    std::uint32_t fileSize = 0;
    std::uint32_t reserved = 0;
    std::uint32_t pixelOffset = 54;
    std::uint32_t infoSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0; // Positive: the bottom row comes first.
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0; // Optional without compression.
    std::int32_t pixelsPerMetre[2] = {3780, 3780};
    std::uint32_t colorsUsed = 0;
    std::uint32_t importantColors = 0;
};
#pragma pack(pop)
static_assert(sizeof(BmpHeader) == 54 && std::endian::native == std::endian::little);

/// 0 for a size that no file can have.
std::size_t bmpFileSize(int width, int height) {
    if (width < 1 || height < 1)
        return 0;
    // A 3 by 2 image has rows of 9 bytes padded to 12, so its file takes 54 + 24 = 78 bytes.
    const std::size_t size = sizeof(BmpHeader) + paddedRgbStride(width) * static_cast<std::size_t>(height);
    return size <= largestImageFile ? size : 0;
}

// Stops at `width * pixelBytes` in each row, so the padding stays zero.
void swapRedAndBlue(std::vector<unsigned char>& image, int width, std::size_t pixelBytes, std::size_t stride) {
    for (std::size_t row = 0; row < image.size(); row += stride)
        for (std::size_t pixel = row; pixel < row + width * pixelBytes; pixel += pixelBytes)
            std::swap(image[pixel], image[pixel + 2]);
}

} // namespace

bool Screenshot::capture(int width, int height, int x, int y) {
    if (bmpFileSize(width, height) == 0)
        return false;
    clear();
    m_width = width;
    m_height = height;
    try {
        if (!readFramebuffer(x, y))
            return false;
        // The 24-bit copy has to be taken before the flip: both files want the bottom row first,
        // as OpenGL delivers it.
        transform32BitImageTo24BitImage();
        invertVertical32BitImage();
        swapRBchannel32BitImage();
        createJPG(m_image24.data(), width, height, m_jpeg);
        // The JPEG is encoded while red still comes first; the BMP needs blue first, so the swap
        // stands between the two.
        swapRBchannel24BitImage();
        createBMP(m_image24.data(), width, height, m_bmp);
    } catch (const std::bad_alloc&) {
        // This also drops a JPEG that was finished before memory ran out, so the answer is false.
        clear();
    }
    return !m_jpeg.empty();
}

bool Screenshot::readFramebuffer(int x, int y) {
    if (!glGetString(GL_VERSION)) // No context is current.
        return false;
    Bytes pixels(rgbaBytes * m_width * m_height);
    if (!readRgba(x, y, m_width, m_height, pixels.data()))
        return false;
    m_image32 = std::move(pixels);
    return true;
}

void Screenshot::clear() {
    clearJPEGData();
    clearBMPData();
    clearScreenshotImageData32Bit();
    clearScreenshotImageData24Bit();
}

void Screenshot::transform32BitImageTo24BitImage() {
    if (m_image32.empty())
        return;
    const std::size_t stride = paddedRgbStride(m_width);
    m_image24.assign(stride * m_height, 0);
    const unsigned char* source = m_image32.data();
    // `source` runs on without a jump, as the 32-bit rows have no padding; only the target moves
    // on by the stride.
    for (std::size_t row = 0; row < m_image24.size(); row += stride)
        for (int x = 0; x < m_width; ++x, source += rgbaBytes)
            std::memcpy(&m_image24[row + x * rgbBytes], source, rgbBytes);
}

void Screenshot::invertVertical32BitImage() {
    const auto stride = static_cast<std::ptrdiff_t>(rgbaBytes * m_width);
    // Rows are swapped from both ends inward. With three rows the loop ends after one swap, and
    // the middle row stays.
    for (auto low = m_image32.begin(), high = m_image32.end(); high - low > stride; low += stride, high -= stride)
        std::swap_ranges(low, low + stride, high - stride);
}

void Screenshot::swapRBchannel32BitImage() {
    swapRedAndBlue(m_image32, m_width, rgbaBytes, rgbaBytes * m_width);
}

void Screenshot::swapRBchannel24BitImage() {
    swapRedAndBlue(m_image24, m_width, rgbBytes, paddedRgbStride(m_width));
}

int Screenshot::createJPG(const unsigned char* rows, int width, int height, Bytes& out) {
    out = encodeJpeg(rows, width, height, paddedRgbStride(width));
    return static_cast<int>(out.size());
}

int Screenshot::createBMP(const unsigned char* rows, int width, int height, Bytes& out) {
    out.assign(rows ? bmpFileSize(width, height) : 0, 0);
    if (out.empty())
        return 0;
    const BmpHeader header{.fileSize = static_cast<std::uint32_t>(out.size()), .width = width, .height = height};
    std::memcpy(out.data(), &header, sizeof header);
    // `rows` must hold the padding of the last row too: 24 bytes for a 3 by 2 image, not 21.
    std::memcpy(out.data() + sizeof header, rows, out.size() - sizeof header);
    return static_cast<int>(out.size());
}

} // namespace Calvenor::Vistrane::Engine
