/*
 * Encodes RGB rows as a JPEG file in memory. `encodeJpeg` rejects empty input and gives the rest
 * to a `Compressor` made for that one picture. libjpeg writes into a fixed chunk, and its
 * destination callbacks append each chunk to the growing file. Any failure, whether from libjpeg
 * or from a file grown too large, jumps back to `compress`, which then returns an empty vector.
 */
#include <vistrane/effects/jpeg_encoder.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

namespace Calvenor::Vistrane::Engine {
namespace {

constexpr int quality = 100;
constexpr std::size_t chunkBytes = 16 << 10;

/// libjpeg reports a failure by a call that must not return, and its own would end the process. Ours jumps back
/// into `compress`; no function in between holds an object with a destructor.
class Compressor {
public:
    Compressor() {
        m_jpeg.err = jpeg_std_error(&m_errors);
        // The callbacks receive only libjpeg's struct and find this object through `client_data`.
        m_jpeg.client_data = this;
        m_errors.error_exit = [](j_common_ptr jpeg) { of(jpeg).fail(); };
        // Appends nothing; it only points libjpeg at the start of the empty chunk.
        m_destination.init_destination = [](j_compress_ptr jpeg) { of(jpeg).flush(0); };
        m_destination.empty_output_buffer = [](j_compress_ptr jpeg) -> boolean {
            // libjpeg calls this when the chunk is full, and `free_in_buffer` is not to be relied
            // on here, so the whole chunk counts.
            of(jpeg).flush(chunkBytes);
            return TRUE;
        };
        m_destination.term_destination = [](j_compress_ptr jpeg) {
            // The last chunk is usually partly filled: with 16000 of 16384 bytes free, 384 are
            // appended.
            of(jpeg).flush(chunkBytes - jpeg->dest->free_in_buffer);
        };
    }
    // Also runs after a failed creation; `m_jpeg` starts zeroed, and libjpeg then finds nothing to
    // free.
    ~Compressor() { jpeg_destroy_compress(&m_jpeg); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    std::vector<unsigned char> compress(const unsigned char* rows, int width, int height, std::size_t stride) {
        // `setjmp` returns 0 at first and 1 when `fail` jumps here. The jump is valid only while
        // this call of `compress` is still running.
        if (setjmp(m_onFailure))
            return {};
        jpeg_create_compress(&m_jpeg);
        // Creation clears the struct except for `err` and `client_data`, so the destination can be
        // set only now.
        m_jpeg.dest = &m_destination;
        m_jpeg.image_width = static_cast<JDIMENSION>(width);
        m_jpeg.image_height = static_cast<JDIMENSION>(height);
        m_jpeg.input_components = rgbBytes;
        m_jpeg.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that comes before.
        jpeg_set_defaults(&m_jpeg);
        jpeg_set_quality(&m_jpeg, quality, TRUE);

        jpeg_start_compress(&m_jpeg, TRUE);
        while (m_jpeg.next_scanline < m_jpeg.image_height) {
            // JPEG wants the top row first, but the input starts at the bottom: with a height of
            // 3, scanlines 0, 1 and 2 read rows 2, 1 and 0. Writing a scanline advances
            // `next_scanline`.
            auto* row = const_cast<JSAMPROW>(rows + (m_jpeg.image_height - 1 - m_jpeg.next_scanline) * stride);
            jpeg_write_scanlines(&m_jpeg, &row, 1);
        }
        jpeg_finish_compress(&m_jpeg);
        return std::move(m_file);
    }

private:
    static Compressor& of(auto* jpeg) { return *static_cast<Compressor*>(jpeg->client_data); }

    [[noreturn]] void fail() { std::longjmp(m_onFailure, 1); }

    bool append(std::size_t count) noexcept {
        if (m_file.size() + count > largestImageFile)
            return false;
        // An exception must not pass through libjpeg's C code. It becomes false here, and `flush`
        // calls `fail` only after the handler has been left.
        try {
            m_file.insert(m_file.end(), m_chunk.data(), m_chunk.data() + count);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    void flush(std::size_t count) {
        if (!append(count))
            fail();
        m_destination.next_output_byte = m_chunk.data();
        m_destination.free_in_buffer = chunkBytes;
    }

    jpeg_compress_struct m_jpeg{};
    jpeg_error_mgr m_errors{};
    jpeg_destination_mgr m_destination{};
    std::jmp_buf m_onFailure;
    std::array<JOCTET, chunkBytes> m_chunk;
    std::vector<unsigned char> m_file;
};

} // namespace

std::vector<unsigned char> encodeJpeg(const unsigned char* rows, int width, int height, std::size_t stride) {
    if (!rows || width < 1 || height < 1)
        return {};
    return Compressor().compress(rows, width, height, stride);
}

} // namespace Calvenor::Vistrane::Engine
