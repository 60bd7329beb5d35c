#pragma once

// One handle for each density rule. None keeps strictly to its maximum: shares are rounded, a scan is not thinned
// below its coarsest level, and a block that is sparser than the rest keeps all its points.

#include <vistrane/access/query/data_handle.h>

#include <cstdint>
#include <optional>

namespace Calvenor::Vistrane::Engine {

/// A calculator gives each block its level. Above the maximum, every block keeps the same share of its points; a count
/// does not reflect that.
class GenerciLODCalcDataHandle : public GenericDataHandle {
public:
    /// `calculator` is borrowed, and may be null: see `LODCalcContainer`.
    GenerciLODCalcDataHandle(const QueryScans& scans, const PreparedFiles* files, const ILODCalculator* calculator,
                             const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                             std::uint64_t maxAmount, RequireType require, PointSourceType source,
                             const PointCloudSegmentFilter* segmentFilter, const PointCloudLoadOperator& loadOperator);

    void refineTreeLODLevel(std::uint64_t scanIndex) override;
    void computeTreeMaxPointNumberExpectationList() override;

private:
    std::uint64_t m_maxAmount;
};

/// Aims at a distance between points, which may lie between two levels.
class GenericAverageDistanceDataHandle : public GenericDataHandle {
public:
    GenericAverageDistanceDataHandle(const QueryScans& scans, double spacing, const PreparedFiles* files,
                                     const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                                     std::uint64_t maxAmount, RequireType require, PointSourceType source,
                                     const PointCloudSegmentFilter* segmentFilter,
                                     const PointCloudLoadOperator& loadOperator);

    void computeTreeMaxPointNumberExpectationList() override;

private:
    int amountAtSpacing(const VoxelContainer* block) const;

    std::uint64_t m_maxAmount;
    double m_spacing;
    DistLODCalculater m_calculator;
};

/// Keeps a share of the points that pass the filters.
class GenericAmountPercentageDataHandle : public GenericDataHandle {
public:
    /// `percentage` is held within 0 to 100.
    GenericAmountPercentageDataHandle(const QueryScans& scans, const PreparedFiles* files, double percentage,
                                      const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                                      std::uint64_t maxAmount, RequireType require, PointSourceType source,
                                      const PointCloudSegmentFilter* segmentFilter,
                                      const PointCloudLoadOperator& loadOperator);

    void computeTreeMaxPointNumberExpectationList() override;

private:
    double m_percentage;
    std::uint64_t m_maxAmount;
};

/// Keeps about so many points, shared among the scans by what they hold.
class GenericAmountLimitationDataHandle : public GenericDataHandle {
public:
    GenericAmountLimitationDataHandle(const QueryScans& scans, const PreparedFiles* files, std::uint64_t amount,
                                      const EngineSpatialFilter* spatialFilter, const IAttributeFilter* attributeFilter,
                                      RequireType require, PointSourceType source,
                                      const PointCloudSegmentFilter* segmentFilter,
                                      const PointCloudLoadOperator& loadOperator);

    void computeTreeMaxPointNumberExpectationList() override;

protected:
    std::uint64_t m_amount;
};

/// The same, but it first cuts all blocks at the level that `RoughAmoutLODCalculater` gives for the amount, and so
/// tests fewer points.
class GenericRoughAmountLimitationDataHandle : public GenericAmountLimitationDataHandle {
public:
    using GenericAmountLimitationDataHandle::GenericAmountLimitationDataHandle;

    VqCode detectSurvivingVoxelContainersAndComputeLODLevel() override;

private:
    std::optional<RoughAmoutLODCalculater> m_calculator;
};

} // namespace Calvenor::Vistrane::Engine
