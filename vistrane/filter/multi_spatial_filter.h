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
    EngineMultiSpatialFilter(EngineMultiSpatialFilter const& other);
    EngineMultiSpatialFilter& operator=(EngineMultiSpatialFilter const& other);
    ~EngineMultiSpatialFilter() override;

    /// Appends a copy.
    void addFilter(EngineSpatialFilter const& filter);
    void popBackFilter();
    void popAllFilters();
    /// Unlinks the member at that address, if there is one, without freeing it: the caller takes it over.
    void removeFilter(EngineSpatialFilter const* filter);

    /// Null for an empty list.
    EngineSpatialFilter const* getBackFilter() const { return isEmpty() ? nullptr : m_filters.back(); }
    bool isEmpty() const { return m_filters.empty(); }
    std::uint64_t getSize() const { return m_filters.size(); }
    std::list<EngineSpatialFilter*> const& getImpFilterList() const { return m_filters; }

    iterator iterBegin() { return m_filters.begin(); }
    iterator iterEnd() { return m_filters.end(); }
    const_iterator iterBegin() const { return m_filters.begin(); }
    const_iterator iterEnd() const { return m_filters.end(); }

    OperationFlag getOperationFlag() const { return m_operationFlag; }
    void setOperationFlag(OperationFlag flag) { m_operationFlag = flag; }

    FilterResult checkScan(VqBox const& box, VoxelTreeRunTime const* scan) const override;
    FilterResult checkVoxelContainer(VqBox const& box, VoxelContainer const* container) const override;
    FilterResult checkPoint(VqVector3T<double> const& point, VoxelContainer const* container,
                            bool skipCommonChecks) const override;
    /// A list cannot be moved.
    EngineSpatialFilter* getTransformed(VqTransform const&) const override { return nullptr; }
    EngineSpatialFilter* copy() const override;
    void free() override { delete this; }

private:
    std::list<EngineSpatialFilter*> m_filters;
    OperationFlag m_operationFlag;
};

} // namespace Calvenor::Vistrane::Engine
