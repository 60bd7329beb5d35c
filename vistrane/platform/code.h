#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstdint>

namespace Calvenor::Vistrane::Foundation {

/// The result of an operation that can fail. A caller passes on any code it does not handle.
enum class VqCode : std::int32_t {
    Success = 100,
    Failure = 101, ///< An object is not ready, or an item or a file was not found.
    OutOfMemory = 105,
    UnsupportedOption = 107,
    FileNotAccessible = 1002,
    FileContentUnusable = 1003,
    NotAScanFile = 100001,
    OlderMinorVersion = 100003, ///< The scan was loaded all the same.
    UnsupportedOlderVersion = 100004,
    NewerMajorVersion = 100005,
    TemporaryFilesNotWritten = 100013,
    EmptyCoordinateSystem = 100201,
    NotLidarData = 100204,
};

/// The code in a few lower-case words, for a message to the user.
const char* describe(VqCode code);

} // namespace Calvenor::Vistrane::Foundation
