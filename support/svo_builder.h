#pragma once

// Makes files of sparse voxel octrees. It shares no code with the engine's reader, so it can judge it.
//
//     const auto built = support::buildSvo(folder / "a.svo", support::randomSvoLeaves(500, 4), {.compact = true});
//     tree.loadFromMedium(built.path);

#include <vistrane/platform/math/box.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

using Calvenor::Vistrane::Foundation::VqBox;
using Calvenor::Vistrane::Foundation::VqVector3d;

/// A leaf, named by the octants on the way to it. One that lies below another leaf is left out.
using SvoPath = std::vector<std::uint8_t>;

/// Repeatable, and not necessarily distinct.
std::vector<SvoPath> randomSvoLeaves(int count, int depth, unsigned seed = 1);

/// A full slice of a file holds this many slots, of a node each.
constexpr int svoSlotsPerSlice = 65'535;
constexpr std::uint64_t svoNodeSize = 13;

struct SvoOptions {
    bool compact = false;
    bool compressed = false;
    /// A slice is closed before it would use more than this, so that a small tree has several. At least 9.
    int slotsPerSlice = svoSlotsPerSlice;
    /// Leaves what follows a plain slice's last used slot as a hole in the file, which is quicker for many slices.
    bool holes = false;

    VqBox bounds{{-8, 0, 2}, {8.384, 16.384, 18.384}};
    VqVector3d position{};
    VqVector3d rotation{};
    VqVector3d scale{1, 1, 1};
    std::uint32_t otherFlags = 0;
    /// The name, description and GUID, then the sensor's serial number, vendor, model and three versions.
    std::array<std::string, 9> texts{};
    std::string previewImage{};
    std::string extension{};
};

struct BuiltSvoNode {
    VqBox cell;
    int depth = 0;
    bool leaf = false;
    std::uint8_t childMask = 0;
    std::array<std::uint8_t, 4> color{}; ///< The first three bytes differ from node to node.
    std::uint16_t normal = 0;            ///< Never 0.
    int slice = 0;
    int slot = 0;
};

/// The header also says: structured, scan origin (1, 2, 3), provider 7, reflection from -0.5 to 0.75. The scan's five
/// numbers are 10, 20, 30, 40, 50, and it has colours and intensity but no normals.
struct BuiltSvo {
    static constexpr std::uint64_t flagsOffset = 189;
    /// The count, then entries of 20 bytes for the scan information, the tree information and the image.
    static constexpr std::uint64_t directoryOffset = 193;
    static constexpr std::uint64_t scanRecordOffset = 1000;
    static constexpr std::uint64_t extensionOffset = 524'481;

    /// Where a node lies in a file that is not compressed.
    std::uint64_t offsetOf(const BuiltSvoNode& node) const {
        return sliceOffsets[node.slice] + svoNodeSize * node.slot;
    }

    std::wstring path;
    std::vector<BuiltSvoNode> nodes; ///< Breadth first.
    std::uint64_t sliceCountOffset = 0;
    std::vector<std::uint64_t> sliceOffsets;
};

/// Throws `std::runtime_error` when the file cannot be written.
BuiltSvo buildSvo(const std::filesystem::path& path, const std::vector<SvoPath>& leaves,
                  const SvoOptions& options = {});

} // namespace support
