/*
 * Thins an 8-bit grayscale occluder image and saves it as a PNG through libpng. Both operations
 * first check that the buffer covers width times height, since they then index it unchecked.
 * Libpng errors travel as C++ exceptions, so destructors release the writer and the file on such
 * exits.
 */
#include <vistrane/project/occluder.h>

#include <vistrane/platform/files/file_system.h>
#include <vistrane/platform/math/math.h>

#include <cstdio>
#include <memory>
#include <utility>

#include <png.h>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int bitsPerTexel = 8;
constexpr int compressionLevel = 6;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Handles warnings as well as errors, so a mere warning ends the write too.
[[noreturn]] void throwPngException(png_structp, png_const_charp message) {
    throw png_exception(message);
}

struct PngWriter {
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngException, throwPngException);
    png_infop info = nullptr;
};

} // namespace

bool OccluderTexture::holdsAllTexels() const {
    // Multiplied in 64 bits, as 65536 by 65536 would overflow an int.
    return m_width >= 0 && m_height >= 0 && std::ssize(m_texels) >= std::int64_t{m_width} * m_height;
}

bool OccluderTexture::scaleDown(int width, int height) {
    if (!VqMath::isPowerOfTwo(width) || !VqMath::isPowerOfTwo(height) || width > m_width || height > m_height ||
        !holdsAllTexels())
        return false;

    const std::size_t stepX = m_width / width;
    const std::size_t stepY = m_height / height;
    std::vector<std::uint8_t> kept;
    kept.reserve(static_cast<std::size_t>(width) * height);
    // Keeps the first texel of each cell, without averaging. From 1024 by 512 to 256 by 128 both
    // steps are 4, so row 2, column 3 comes from index 2 * 4 * 1024 + 3 * 4 = 8204.
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            kept.push_back(m_texels[row * stepY * m_width + column * stepX]);
    }
    *this = {width, height, std::move(kept)};
    return true;
}

bool OccluderTexture::writeToPngFile(const std::wstring& path) const {
    if (!holdsAllTexels())
        return false;
    std::unique_ptr<std::FILE, CloseFile> file(std::fopen(VqFileSystem::toNative(path).c_str(), "wb"));
    PngWriter writer;
    if (!file || !writer.png)
        return false;
    writer.info = png_create_info_struct(writer.png);
    if (!writer.info)
        throw png_exception("cannot create the PNG information structure");

    png_init_io(writer.png, file.get());
    png_set_IHDR(writer.png, writer.info, m_width, m_height, bitsPerTexel, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(writer.png, compressionLevel);
    png_write_info(writer.png, writer.info);
    for (int row = 0; row < m_height; ++row)
        png_write_row(writer.png, &m_texels[static_cast<std::size_t>(row) * m_width]);
    png_write_end(writer.png, writer.info);
    // Buffered bytes may fail to be written only at this close, so its result counts; the release
    // keeps the deleter from closing the file twice.
    return std::fclose(file.release()) == 0;
}

} // namespace Calvenor::Vistrane::Engine
