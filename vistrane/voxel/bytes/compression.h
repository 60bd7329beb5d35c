#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>
#include <string>

namespace Calvenor::Vistrane::Foundation {

/// Deflates `source` into a zlib stream, whose length goes to `resultLength`.
///
/// With a null `destination` it only reports the room that a destination must have, and answers true. Otherwise it
/// answers whether the data shrank; the stream is valid either way. Throws a `const char*` when zlib cannot start and
/// a `std::string` when it does not finish.
bool compressBuffer(const void* source, std::uint32_t sourceLength, void* destination, std::uint64_t* resultLength);

/// Inflates a zlib stream of exactly `destinationLength` bytes. For anything else it writes a line to the standard
/// error stream and throws a `const char*`.
void decompressBuffer(const void* source, std::uint32_t sourceLength, void* destination,
                      std::uint32_t destinationLength);

/// Base64 as in RFC 4648, padded, without line breaks.
std::string encodeBase64(const void* data, std::uint64_t byteCount);

} // namespace Calvenor::Vistrane::Foundation
