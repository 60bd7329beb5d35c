/*
 * Gets pictures from the framebuffer or a JPEG file and writes them as PNG. In memory the bottom
 * row comes first, as OpenGL has it, while both file formats start at the top, so decoding and
 * saving turn the rows over.
 */
#include <support/picture.h>

#include <vistrane/render/gl.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace support {
namespace {

Picture blankPicture(int width, int height) {
    return {width, height, std::vector<Rgba>(static_cast<std::size_t>(width) * height)};
}

/// libjpeg jumps back here when it fails, so everything with a destructor is the caller's.
bool decompress(jpeg_decompress_struct& jpeg, std::span<const unsigned char> file, Picture& picture) {
    std::jmp_buf onFailure;
    jpeg.client_data = &onFailure;
    jpeg.err->error_exit = [](j_common_ptr failed) {
        std::longjmp(*static_cast<std::jmp_buf*>(failed->client_data), 1);
    };
    // `setjmp` answers 0 when called and 1 after a jump. It stands before
    // `jpeg_create_decompress`, so a failure there ends here too.
    if (setjmp(onFailure))
        return false;
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, file.data(), file.size());
    jpeg_read_header(&jpeg, TRUE);
    jpeg.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&jpeg);
    picture = blankPicture(static_cast<int>(jpeg.output_width), static_cast<int>(jpeg.output_height));
    while (jpeg.output_scanline < jpeg.output_height) {
        const std::size_t y = jpeg.output_height - 1 - jpeg.output_scanline;
        auto* row = reinterpret_cast<JSAMPROW>(&picture.pixels[y * jpeg.output_width]);
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    return true;
}

} // namespace

int Picture::count(const Rgba& colour) const {
    return static_cast<int>(std::ranges::count(pixels, colour));
}

Picture readFramebuffer(int width, int height) {
    Picture picture = blankPicture(width, height);
    const Calvenor::Vistrane::Engine::ScopedTightPixels tight;
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    return picture;
}

Picture decodeJpeg(std::span<const unsigned char> file) {
    jpeg_error_mgr errors;
    jpeg_decompress_struct jpeg{};
    jpeg.err = jpeg_std_error(&errors);
    Picture picture;
    const bool decoded = decompress(jpeg, file, picture);
    // Runs after a failure too, which may leave the picture half filled; the caller then gets an
    // empty one.
    jpeg_destroy_decompress(&jpeg);
    return decoded ? picture : Picture();
}

bool savePng(const Picture& picture, const std::filesystem::path& path) {
    std::vector<std::uint8_t> rgb;
    for (const Rgba& pixel : picture.pixels)
        rgb.insert(rgb.end(), pixel.begin(), pixel.end() - 1);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // A negative stride tells libpng that the last row in memory is the top one. It counts
    // components, so a width of 200 gives -600.
    const int bottomRowFirst = -3 * picture.width;
    return png_image_write_to_file(&image, path.c_str(), false, rgb.data(), bottomRowFirst, nullptr);
}

} // namespace support
