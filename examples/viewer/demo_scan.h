#pragma once

#include <filesystem>

/// Writes a scan of a few million coloured points: an island with a lighthouse, a cottage, fir trees and a boat.
void buildDemoScan(const std::filesystem::path& path);
