#pragma once

#include <vistrane/platform/namespaces.h>

#include <array>
#include <cstdint>
#include <string>

namespace Calvenor::Vistrane::Engine {

/// What a host wants to keep with a scan. The engine stores it and gives it no meaning.
///
/// In the file each text is an i32 byte count and that many bytes of UTF-8; the five doubles follow.
struct ScanInfo {
    static constexpr std::size_t textCount = 9;

    std::array<std::wstring, textCount> texts;
    std::array<double, 5> values{};

    bool operator==(const ScanInfo&) const = default;
};

inline constexpr int lidarClassCount = 256;
/// For each LiDAR class, whether it occurs.
using LidarClassFlags = std::array<bool, lidarClassCount>;

/// The other-information chunk is an i32 count of entries, each an i32 key, an i32 size and the value.
enum class OtherInfoKey : std::int32_t {
    NormalizeIntensity = 100, ///< One byte.
    MaxIntensity = 101,       ///< Float.
    MinIntensity = 102,
    RangeImageWidth = 201, ///< i32.
    RangeImageHeight = 202,
    HorizontalStartAngle = 203, ///< Double.
    HorizontalEndAngle = 204,
    VerticalStartAngle = 205,
    VerticalEndAngle = 206,
    HasLidarClassification = 301, ///< One byte.
    LidarClasses = 302,           ///< 256 bytes.
};

/// The values of the other-information chunk.
struct OtherScanInfoStruct {
    bool hasLidarClassification = true;
    bool normalizeIntensity = true;
    float maxIntensity = 0;
    float minIntensity = 0;
    std::int32_t rangeImageWidth = 0;
    std::int32_t rangeImageHeight = 0;
    double horizontalStartAngle = 0;
    double horizontalEndAngle = 0;
    double verticalStartAngle = 0;
    double verticalEndAngle = 0;
    LidarClassFlags lidarClasses{};

    /// What a scan has for the entries that its file lacks.
    static OtherScanInfoStruct whenAbsent() { return {.hasLidarClassification = false, .maxIntensity = 255}; }

    bool hasRangeImage() const { return rangeImageWidth >= 1 && rangeImageHeight >= 1; }

    bool operator==(const OtherScanInfoStruct&) const = default;
};

} // namespace Calvenor::Vistrane::Engine
