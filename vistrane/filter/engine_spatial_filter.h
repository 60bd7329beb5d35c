#pragma once

#include <vistrane/platform/filters/filter_result.h>
#include <vistrane/platform/filters/selection_volume.h>
#include <vistrane/platform/math/box.h>
#include <vistrane/platform/math/transform.h>
#include <vistrane/platform/math/vector.h>
#include <vistrane/platform/text/uuid.h>

#include <memory>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class PointClipManager;
class VoxelContainer;
class VoxelTreeRunTime;

/// A region that the engine tests scans, blocks and points against while it clips, selects and fetches points.
///
/// The tests run on many workers at once and must change nothing. Their scan or block names what is being tested and
/// may be null. Whatever holds filters keeps copies made by `copy`, and ends them with `free`.
class EngineSpatialFilter {
public:
    using FilterResult = Foundation::FilterResult;

    virtual ~EngineSpatialFilter() = default;

    virtual FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const = 0;
    virtual FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const = 0;
    /// With `skipCommonChecks` a selection tool leaves out its tests of scan list, limit box and clip stack.
    virtual FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                                    bool skipCommonChecks) const = 0;

    /// A new filter for the region moved by `transform`, owned by the caller. Null if the kind cannot be moved.
    virtual EngineSpatialFilter* getTransformed(const VqTransform& transform) const = 0;
    /// An independent copy with the same id, owned by the caller.
    virtual EngineSpatialFilter* copy() const = 0;
    /// Deletes this object.
    virtual void free() = 0;

    /// Fills `results` with what `checkPoint` answers for each point, common checks included.
    virtual void checkPointList(const VqVector3d* points, unsigned int count, FilterResult* results,
                                const VoxelContainer* container) const;
    /// Whether `checkPointList` is faster than a loop over `checkPoint`.
    virtual bool isCheckPointListOptimized() const { return false; }

    /// The volumes of a region that was drawn on the screen.
    virtual bool hasTriangleSelectionVolume() const { return false; }
    virtual std::vector<alTriangleSelectionVolume> getTriangleSelectionVolume() const { return {}; }

    /// The clip stack that was in force when the filter was made. The filter keeps it.
    virtual bool hasClipManager() const { return false; }
    virtual const PointClipManager* getClipManager() const { return nullptr; }

    /// Lists, clip stacks and the host find filters by this. It is fresh in a new filter and kept by copies.
    VqUUID getId() const { return m_id; }
    void setId(const VqUUID& id) { m_id = id; }

protected:
    EngineSpatialFilter() = default;
    EngineSpatialFilter(const EngineSpatialFilter&) = default;
    EngineSpatialFilter& operator=(const EngineSpatialFilter&) = default;

private:
    VqUUID m_id;
};

struct FreeFilter {
    template <class Filter>
    void operator()(Filter* filter) const {
        filter->free();
    }
};

/// Owns a filter of any family that is ended with `free`.
template <class Filter = EngineSpatialFilter>
using OwnedFilter = std::unique_ptr<Filter, FreeFilter>;

} // namespace Calvenor::Vistrane::Engine
