#include <vistrane/voxel/bytes/compression.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>

#include <zlib.h>

namespace Calvenor::Vistrane::Foundation {

namespace {

constexpr const char* cannotStart = "Error initializing the compression stream!";

/// zlib runs out of memory only where the library does, so that is `std::bad_alloc` like anywhere else, and never
/// taken for a stream that is damaged.
[[noreturn]] void fail(const char* what, int code) {
    if (code == Z_MEM_ERROR)
        throw std::bad_alloc();
    throw CompressionError(std::string(what) + " (zlib " + std::to_string(code) + ")");
}

/// Ends a started stream, also when an exception leaves the scope.
using StreamGuard = std::unique_ptr<z_stream, int (*)(z_stream*)>;

/// A stream that takes its memory from the library's allocator, so that zlib runs out of it as the rest of the library
/// does.
z_stream streamOnTheLibrarysHeap() {
    z_stream stream{};
    stream.zalloc = [](voidpf, uInt items, uInt size) -> voidpf {
        return ::operator new (std::size_t{items} * size, std::nothrow);
    };
    stream.zfree = [](voidpf, voidpf memory) { ::operator delete(memory); };
    return stream;
}

void setInput(z_stream& stream, const void* source, std::uint32_t length) {
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = length;
}

} // namespace

bool compressBuffer(const void* source, std::uint32_t sourceLength, void* destination, std::uint64_t* resultLength) {
    z_stream stream = streamOnTheLibrarysHeap();
    if (const int result = deflateInit(&stream, Z_DEFAULT_COMPRESSION); result != Z_OK)
        fail(cannotStart, result);
    const StreamGuard guard(&stream, deflateEnd);

    const uLong bound = deflateBound(&stream, sourceLength);
    if (!destination) {
        *resultLength = bound;
        return true;
    }

    setInput(stream, source, sourceLength);
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = static_cast<uInt>(std::min<uLong>(bound, UINT32_MAX));
    if (const int result = deflate(&stream, Z_FINISH); result != Z_STREAM_END)
        fail("Error deflating buffer!", result);
    *resultLength = stream.total_out;
    return stream.total_out < sourceLength;
}

void decompressBuffer(const void* source, std::uint32_t sourceLength, void* destination,
                      std::uint32_t destinationLength) {
    z_stream stream = streamOnTheLibrarysHeap();
    if (const int result = inflateInit(&stream); result != Z_OK)
        fail(cannotStart, result);
    const StreamGuard guard(&stream, inflateEnd);

    Bytef nowhere = 0; // zlib refuses a null destination even when it has nothing to write
    setInput(stream, source, sourceLength);
    stream.next_out = destinationLength > 0 ? static_cast<Bytef*>(destination) : &nowhere;
    stream.avail_out = destinationLength;
    int result = inflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END && stream.avail_out > 0)
        result = Z_DATA_ERROR;
    if (result != Z_STREAM_END) {
        if (result != Z_MEM_ERROR)
            std::fprintf(stderr, "ZLIB error: %d\n", result);
        fail("Error inflating buffer!", result);
    }
}

std::string encodeBase64(const void* data, std::uint64_t byteCount) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Three bytes make a group of 24 bits, the first byte on top, which four digits of 6 bits spell from the top down.
    constexpr std::uint64_t groupBytes = 3;
    constexpr std::uint64_t groupDigits = 4;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::string text;
    text.reserve((byteCount + groupBytes - 1) / groupBytes * groupDigits);
    for (std::uint64_t first = 0; first < byteCount; first += groupBytes) {
        const std::uint64_t present = std::min(byteCount - first, groupBytes);
        std::uint32_t group = 0;
        for (std::uint64_t i = 0; i < present; ++i)
            group |= bytes[first + i] << (16 - 8 * i);
        for (std::uint64_t i = 0; i < groupDigits; ++i)
            text += i <= present ? alphabet[group >> (18 - 6 * i) & 63] : '=';
    }
    return text;
}

} // namespace Calvenor::Vistrane::Foundation
