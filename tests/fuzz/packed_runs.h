#pragma once

// Scan and octree files are mostly padding, where a mutation is wasted. Their targets take a file whose long runs of
// one byte have been packed, and unpack it for the engine.

#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

std::string packRuns(std::string_view file);

/// Takes any bytes. The runs never make the file longer than a few megabytes.
void writeUnpacked(const std::filesystem::path& path, std::string_view packed);

} // namespace fuzz
