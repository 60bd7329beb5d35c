#pragma once

// What scans and blocks ask of the engine above them, gathered here so that the rest of this folder stands alone.
// The engine state may be null everywhere: the answer is then that of an engine with nothing set.

#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/math/box.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
class VqMemoryMapFile;
}

namespace Calvenor::Vistrane::Engine {

class PointRegionManager;
class VoxelContainer;
class VoxelTreeRunTime;
class VqEngineState;

namespace EngineLinks {

/// The scan files that the engine holds open for reading, by scan id.
using FileStreams = std::map<std::wstring, std::unique_ptr<VqMemoryMapFile>>;

std::wstring projectFile(const VqEngineState* state);
const PointRegionManager* regionManager(const VqEngineState* state);
bool isLightWeight(const VqEngineState* state);
bool ignoresClipping(const VqEngineState* state);

/// Whether the active viewport colours points by their segment.
bool showsSegments(const VqEngineState* state);
VqVector3T<unsigned char> segmentColor(std::uint16_t segment);

VqVector3d globalToWorld(const VqEngineState* state, const VqVector3d& point);
VqVector3d worldToGlobal(const VqEngineState* state, const VqVector3d& point);
VqBox globalToWorld(const VqEngineState* state, const VqBox& box);
VqBox worldToGlobal(const VqEngineState* state, const VqBox& box);

/// Each gives a block's points from `first` on their editing state, if the engine refines points at present.
void refineSelection(const VqEngineState* state, VoxelContainer& block, std::uint64_t first);
void refineClipping(const VqEngineState* state, VoxelContainer& block, std::uint64_t first);

/// The two steps of `DeletionReview`. Without an engine the marks stand.
FilterResult reviewDeletion(const VqEngineState* state, const VoxelContainer& block, FilterResult marked);
void reviewDeletion(const VqEngineState* state, const VoxelContainer& block, std::vector<bool>& deleted);

/// Has the engine let go of a scan's file while that is written, and open it again afterwards. All that the reopening
/// needs is allocated at construction, which may throw `std::bad_alloc` with the file still held; the destructor
/// allocates nothing, so the file is opened again also while a `std::bad_alloc` unwinds.
class FileStreamPause {
public:
    explicit FileStreamPause(const VoxelTreeRunTime& scan);
    ~FileStreamPause();
    FileStreamPause(const FileStreamPause&) = delete;
    FileStreamPause& operator=(const FileStreamPause&) = delete;

private:
    VqEngineState* m_state;
    FileStreams::node_type m_stream; ///< Its file, named but closed until the pause ends.
};

} // namespace EngineLinks
} // namespace Calvenor::Vistrane::Engine
