#pragma once

#include <vistrane/filter/engine_spatial_filter.h>
#include <vistrane/state/operation_flags.h>

#include <cstdint>
#include <list>

namespace Calvenor::Vistrane::Engine {

/// A list of filters that holds what every member holds, and so everything while it is empty.
/// It owns its members and takes no lock: it must not be changed while it is being tested.
class EngineMultiSpatialFilter : public EngineSpatialFilter {
public:
    using OperationFlag = FilterListOperation;
    using iterator = std::list<EngineSpatialFilter*>::iterator;
    using const_iterator = std::list<EngineSpatialFilter*>::const_iterator;

    explicit EngineMultiSpatialFilter(OperationFlag flag = OperationFlag::Intersection) : m_operationFlag(flag) {}
    EngineMultiSpatialFilter(const EngineMultiSpatialFilter& other);
    EngineMultiSpatialFilter& operator=(const EngineMultiSpatialFilter& other);
    ~EngineMultiSpatialFilter() override;

    /// Appends a copy.
    void addFilter(const EngineSpatialFilter& filter);
    void popBackFilter();
    void popAllFilters();
    /// Unlinks the member at that address, if there is one, without freeing it: the caller takes it over.
    void removeFilter(const EngineSpatialFilter* filter);

    /// Null for an empty list.
    const EngineSpatialFilter* getBackFilter() const { return isEmpty() ? nullptr : m_filters.back(); }
    bool isEmpty() const { return m_filters.empty(); }
    std::uint64_t getSize() const { return m_filters.size(); }
    const std::list<EngineSpatialFilter*>& getImpFilterList() const { return m_filters; }

    iterator iterBegin() { return m_filters.begin(); }
    iterator iterEnd() { return m_filters.end(); }
    const_iterator iterBegin() const { return m_filters.begin(); }
    const_iterator iterEnd() const { return m_filters.end(); }

    OperationFlag getOperationFlag() const { return m_operationFlag; }
    void setOperationFlag(OperationFlag flag) { m_operationFlag = flag; }

    FilterResult checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const override;
    FilterResult checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const override;
    FilterResult checkPoint(const VqVector3d& point, const VoxelContainer* container,
                            bool skipCommonChecks) const override;
    /// A list cannot be moved.
    EngineSpatialFilter* getTransformed(const VqTransform&) const override { return nullptr; }
    EngineSpatialFilter* copy() const override;
    void free() override { delete this; }

private:
    std::list<EngineSpatialFilter*> m_filters;
    OperationFlag m_operationFlag;
};

} // namespace Calvenor::Vistrane::Engine
