#pragma once

#include <vistrane/access/option_types.h>
#include <vistrane/access/point_cloud_data.h>
#include <vistrane/access/query/bookkeeping.h>
#include <vistrane/access/stored_points.h>
#include <vistrane/voxel/require_type.h>

#include <cstddef>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// The output side of a query: it copies the points that the bookkeeping names into the result.
///
/// Every block is given its own stretch of the result beforehand. So threads share nothing that they write, and the
/// points come in the order of scans, blocks and records however many threads there are.
class PointCloudDataOutputInfo : public ScanFileContainer, public TreeStructureContainer {
public:
    /// `loadOperator` must outlive this object.
    PointCloudDataOutputInfo(const QueryScans& scans, const PreparedFiles* files, RequireType require,
                             PointSourceType source, const PointCloudLoadOperator& loadOperator);
    PointCloudDataOutputInfo(const PointCloudDataOutputInfo&) = delete;
    PointCloudDataOutputInfo& operator=(const PointCloudDataOutputInfo&) = delete;

    /// Sizes the result for all that the blocks deliver. `OutOfMemory` also when that is more than a buffer can count.
    virtual VqCode reserveCurQueryLength();
    virtual ~PointCloudDataOutputInfo() = default;

    /// Makes `out` the result and tells it which attributes it will have. This comes before the reservation.
    void setQueryOutputPosition(EnginePointCloudData& out);
    /// Fills what was reserved, and gives back the room of points that have left memory since. After a failure the
    /// result is of no use.
    VqCode appendSurvivedRefinedPoints(bool parallel);

    void clearTempMember();

protected:
    /// Decides the answers from the scans that have surviving blocks. An attribute that none has is not gathered.
    void initializeRequireTypeStatus();

    const PointCloudLoadOperator& loadOperator() const { return m_loadOperator; }
    bool readsFromMemory() const { return m_source == PointSourceType::FROM_MEMORY_ONLY; }

private:
    /// A block's part of the result.
    struct Stretch {
        const VoxelContainer* block = nullptr;
        std::size_t first = 0;
        std::size_t reserved = 0;
        std::size_t written = 0;
    };
    class BlockWriter;

    std::size_t deliverableAmount(const VoxelContainer* block) const;
    VqCode appendSurvivedRefinedPoints(std::size_t scanIndex, bool parallel);
    VqCode appendPoints(Stretch& stretch, VqMemoryMapFile& file) const;
    void closeGaps();
    /// Calls `visit` with the result's points and with the buffer of each attribute that it has.
    template <class Visit>
    void forEachBuffer(Visit visit) const;

    RequireType m_require;
    PointSourceType m_source;
    const PointCloudLoadOperator& m_loadOperator;
    AttributeAnswers m_answers;
    EnginePointCloudData* m_output = nullptr;
    std::vector<std::vector<Stretch>> m_stretches; ///< For each scan.
};

} // namespace Calvenor::Vistrane::Engine
