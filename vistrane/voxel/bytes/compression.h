#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Calvenor::Vistrane::Foundation {

/// What the two functions below throw when zlib cannot start or finish, or a stream is not what it should be. The
/// message says which, with zlib's code. When zlib runs out of memory they throw `std::bad_alloc` instead.
class CompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Deflates `source` into a zlib stream, whose length goes to `resultLength`.
///
/// With a null `destination` it only reports the room that a destination must have, and answers true. Otherwise it
/// answers whether the data shrank; the stream is valid either way. Throws a `CompressionError` when zlib cannot start
/// or does not finish.
bool compressBuffer(const void* source, std::uint32_t sourceLength, void* destination, std::uint64_t* resultLength);

/// Inflates a zlib stream of exactly `destinationLength` bytes. For anything else it writes a line to the standard
/// error stream and throws a `CompressionError`.
void decompressBuffer(const void* source, std::uint32_t sourceLength, void* destination,
                      std::uint32_t destinationLength);

/// Base64 as in RFC 4648, padded, without line breaks.
std::string encodeBase64(const void* data, std::uint64_t byteCount);

} // namespace Calvenor::Vistrane::Foundation
