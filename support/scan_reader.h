#pragma once

// Reads scan files back. Like the builder it shares no code with the engine, so it can judge what the engine wrote.
//
//     EXPECT_EQ(support::asMultiset(support::StoredScan(path).points), support::asMultiset(survivors));

#include <support/scan_builder.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace support {

struct StoredScan {
    /// Throws `std::runtime_error` unless the chunks, the block records and the header's point count agree exactly.
    explicit StoredScan(const std::filesystem::path& path);

    std::vector<std::uint32_t> chunkOrder;
    std::map<std::uint32_t, std::string> chunks; ///< By id.
    std::vector<ScanPoint> points;               ///< In file order. Without their chunks, segment and time stamp are 0.
};

/// Everything that is stored of each point, in an order that does not depend on theirs.
std::vector<std::array<std::int64_t, 14>> asMultiset(std::span<const ScanPoint> points);

} // namespace support
