#pragma once

#include <vistrane/platform/namespaces.h>

#include <string>

namespace Calvenor::Vistrane::ImportExport {

/// The files in which the octree creator leaves one block for the scan-file writer. Each holds the block's share of
/// one chunk, byte for byte.
struct BlockTempFiles {
    /// `folder` ends in a separator.
    BlockTempFiles(const std::wstring& folder, const std::wstring& stem)
        : nodeData(folder + stem + L".temp07"), segments(folder + stem + L".temp06"),
          timeStamps(folder + stem + L".temp013") {}

    std::wstring nodeData;
    std::wstring segments;
    std::wstring timeStamps;
};

} // namespace Calvenor::Vistrane::ImportExport
