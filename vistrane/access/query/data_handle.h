#pragma once

// A data handle runs one query. It finds the blocks that survive the filters, works out how many points each scan
// should give, thins the blocks to that, and has its output side copy the points. `bookkeeping.h` has the terms.
// A handle belongs to one thread and borrows its scans, files, filters and load operator.

#include <vistrane/access/lod_calculators.h>
#include <vistrane/access/query/filter_containers.h>
#include <vistrane/access/query/output_info.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Calvenor::Vistrane::Engine {

/// Levels and thinning, without the filters.
class GenericDataHandleBase : public PointCloudDataOutputInfo {
public:
    /// Takes over `levelDecision`, which may be null.
    GenericDataHandleBase(const QueryScans& scans, const PreparedFiles* files, LODDecisionBaseContainer* levelDecision,
                          bool useLevelDecision, RequireType require, PointSourceType source,
                          const PointCloudLoadOperator& loadOperator);

    /// Thins a scan to its entry of the expectation list: all its blocks are cut at the same real level and keep the
    /// same share of it. A scan never gets coarser than real level 0, unless its entry is 0 and it gives nothing.
    virtual void refineTreeLODLevel(std::uint64_t scanIndex);
    /// Fails when the points of an intersecting block cannot be read.
    virtual VqCode detectSurvivingVoxelContainersAndComputeLODLevel() = 0;
    /// Decides how many points each scan should give, and whether that takes any thinning.
    virtual void computeTreeMaxPointNumberExpectationList() = 0;

    /// Thins every scan, if that is needed.
    void refineLODLevel();
    /// A block's level before thinning: that of the level decision if one is in use, else its finest.
    int calcLOD(const VoxelContainer* block) const;

    /// Forgets the scans and all that was found out about them.
    void clearTempMember();

protected:
    /// Enters what each scan gives at present, which takes no thinning, and returns the sum.
    std::uint64_t expectInvolvedAmounts();
    /// Asks for thinning by `target` over the sum of the entries, and leaves the entries as they are.
    void requestRefinement(std::uint64_t target);
    /// The same, and scales the entries by that ratio.
    void scaleExpectationsTo(std::uint64_t target);
    std::uint64_t expectedTotal() const;
    double thinningRatio() const { return m_ratio; }
    /// To the nearest whole number, halves upward.
    static std::uint64_t scaled(std::uint64_t amount, double ratio);

    /// Makes `calcLOD` ask `calculator`, which is borrowed and may be null: see `LODCalcContainer`.
    void decideLevelsBy(const ILODCalculator* calculator);

private:
    /// A real level, and the share of it that is kept.
    struct Cut {
        int depth = 0;
        double ratio = 1.0;
    };
    Cut findCut(Blocks blocks, std::uint64_t expected) const;

    std::unique_ptr<LODDecisionBaseContainer> m_levelDecision;
    bool m_useLevelDecision;
    std::vector<std::uint64_t> m_expectationList; ///< For each scan.
    bool m_needsRefinement = false;
    double m_ratio = 1.0;
};

/// Adds the filters, any of which may be null. By itself it thins nothing; `density_handles.h` has the kinds that do.
class GenericDataHandle : public GenericDataHandleBase,
                          public SpatialFilterContainer,
                          public AttributeFilterContainer,
                          public SegmentFilterContainer {
public:
    /// Not the order of `FilterResult`.
    enum class ComprehenFilterResult : std::uint32_t { Inside = 0, Intersects = 1, Outside = 2 };

    GenericDataHandle(const QueryScans& scans, const PreparedFiles* files, LODDecisionBaseContainer* levelDecision,
                      bool useLevelDecision, const EngineSpatialFilter* spatialFilter,
                      const IAttributeFilter* attributeFilter, RequireType require, PointSourceType source,
                      const PointCloudSegmentFilter* segmentFilter, const PointCloudLoadOperator& loadOperator);

    VqCode detectSurvivingVoxelContainersAndComputeLODLevel() override;
    void computeTreeMaxPointNumberExpectationList() override { expectInvolvedAmounts(); }

    /// Does all that comes before the output. Once that has succeeded, it returns at once.
    VqCode implementGetPoints();
    /// The sum of the expectation list. It reads only intersecting blocks, and keeps none of their points.
    /// 0 when the handle has counted or fetched before, and when it fails: see `getResult`.
    std::uint64_t implementGetPointCount(bool approximate);
    /// Of the last of these two calls that had work to do.
    VqCode getResult() const { return m_result; }

    /// In approximate mode an intersecting block is tested up to level 8, and the same share of its finer points is
    /// taken to pass. Only tested points are ever delivered.
    void setApproximateMode(bool approximate) { m_approximate = approximate; }

protected:
    /// Sorts the blocks into inside, intersecting and rejected ones, and gives the survivors their first levels.
    void computeInsideIntersectVoxelList();
    /// Tests the points of the intersecting blocks, up to their wanted levels.
    VqCode computeIntersectVoxelInfo();

private:
    enum class Phase { Fresh, Counted, Prepared };
    class BlockSieve;

    VqCode planAmounts(Phase goal);

    static ComprehenFilterResult toComprehenFilterResult(FilterResult result);
    static ComprehenFilterResult toComprehenFilterResult(SegmentFilterResult result);
    static ComprehenFilterResult intersectResult(ComprehenFilterResult a, ComprehenFilterResult b);
    static ComprehenFilterResult downToIntersection(ComprehenFilterResult result);
    ComprehenFilterResult combine(FilterResult spatial, SegmentFilterResult segment) const;
    ComprehenFilterResult checkTreeComprehensive(const VoxelTreeRunTime* scan) const;
    ComprehenFilterResult checkVoxelComprehensive(const VoxelContainer* block) const;
    bool checkPointComprehensive(const VoxelLeafNode& record, const VoxelContainer* block, const VqVector3d& position,
                                 const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                                 int segmentId) const;

    Phase m_phase = Phase::Fresh;
    VqCode m_result = VqCode::Success;
    bool m_approximate = false;
    bool m_countsOnly = false;
};

class PointCloudDataFetchHelper {
public:
    /// Replaces the content of `out` with the query's points. A second call reads them again by the same plan.
    /// After a failure `out` is of no use.
    static VqCode fetchPoints(GenericDataHandle& handle, EnginePointCloudData& out, bool parallel);
};

} // namespace Calvenor::Vistrane::Engine
