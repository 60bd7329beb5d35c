#include <tests/fuzz/packed_runs.h>

#include <support/file_bytes.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace fuzz {
namespace {

// A packed run is the marker, the byte, and a u32 count.
constexpr std::string_view marker = "<RUN>";
constexpr std::size_t packedSize = marker.size() + 1 + sizeof(std::uint32_t);

constexpr std::size_t shortestPackedRun = 256;
/// The front of a run stays as it is, so that a table can gain an entry or two.
constexpr std::size_t keptOfRun = 48;
constexpr std::streamoff unpackedLimit = 4 << 20;

/// Zeros become a hole, which costs nothing.
void writeRun(std::ofstream& file, char byte, std::streamoff count) {
    if (byte == 0)
        file.seekp(count, std::ios::cur);
    else
        file << std::string(count, byte);
}

} // namespace

std::string packRuns(std::string_view file) {
    std::string packed;
    while (!file.empty()) {
        const std::size_t length = std::min(file.find_first_not_of(file.front()), file.size());
        if (length < shortestPackedRun) {
            packed += file.substr(0, length);
        } else {
            const auto count = static_cast<std::uint32_t>(length - keptOfRun);
            packed.append(keptOfRun, file.front()).append(marker).append(1, file.front());
            packed.append(reinterpret_cast<const char*>(&count), sizeof count);
        }
        file.remove_prefix(length);
    }
    return packed;
}

void writeUnpacked(const std::filesystem::path& path, std::string_view packed) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (std::size_t at; (at = packed.find(marker)) != packed.npos && packed.size() - at >= packedSize;) {
        file << packed.substr(0, at);
        const std::streamoff count = support::valueAt<std::uint32_t>(packed, at + marker.size() + 1);
        if (std::streamoff(file.tellp()) + count <= unpackedLimit)
            writeRun(file, packed[at + marker.size()], count);
        packed.remove_prefix(at + packedSize);
    }
    file << packed << std::flush;
    std::filesystem::resize_file(path, file.tellp());
}

} // namespace fuzz
