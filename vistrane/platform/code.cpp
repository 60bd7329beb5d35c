/*
 * Turns a result code into fixed English words; the pointer leads to a string literal, so it stays
 * valid for the whole run and must not be freed.
 */
#include <vistrane/platform/code.h>

namespace Calvenor::Vistrane::Foundation {

const char* describe(VqCode code) {
    // Without a default label a compiler can warn about an enumerator that has no case here.
    switch (code) {
    case VqCode::Success:
        return "success";
    case VqCode::Failure:
        return "not found or not ready";
    case VqCode::OutOfMemory:
        return "out of memory";
    case VqCode::UnsupportedOption:
        return "unsupported option";
    case VqCode::FileNotAccessible:
        return "the file cannot be accessed";
    case VqCode::FileContentUnusable:
        return "the file is damaged";
    case VqCode::NotAScanFile:
        return "not a scan file";
    case VqCode::OlderMinorVersion:
        return "a scan file of an older version";
    case VqCode::UnsupportedOlderVersion:
        return "the scan file's version is too old";
    case VqCode::NewerMajorVersion:
        return "the scan file's version is too new";
    case VqCode::TemporaryFilesNotWritten:
        return "temporary files cannot be written";
    case VqCode::EmptyCoordinateSystem:
        return "no coordinate system is named";
    case VqCode::NotLidarData:
        return "the scan is not LiDAR data";
    }
    // Reached by a number cast to `VqCode` that matches no enumerator, such as 102.
    return "unknown result code";
}

} // namespace Calvenor::Vistrane::Foundation
