#pragma once

// Whole files as strings, for tests that compare or damage them.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace support {

/// Empty when the file is missing.
inline std::string readFile(const std::filesystem::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return std::move(bytes).str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// The value that lies at `offset` of `bytes`.
template <class T>
T valueAt(std::string_view bytes, std::uint64_t offset) {
    T value{};
    const std::string_view stored = bytes.substr(offset, sizeof value);
    std::memcpy(static_cast<void*>(&value), stored.data(), stored.size());
    return value;
}

/// Overwrites the bytes at `offset` of a file with those of `value`.
template <class T>
void patchFile(const std::filesystem::path& path, std::uint64_t offset, const T& value) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset)).write(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace support
