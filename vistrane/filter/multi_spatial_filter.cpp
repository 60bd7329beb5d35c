/*
 * Answers spatial tests for an owned list of filters by combining the members' answers into one.
 * The three checks differ only in the question they pass to askEach, which walks the list in
 * order. Members come in through addFilter as copies and are freed by popBackFilter, on which the
 * destructor relies through popAllFilters. Copying and assignment build on the same calls, so two
 * lists do not share a member.
 */
#include <vistrane/filter/multi_spatial_filter.h>

#include <algorithm>

namespace Calvenor::Vistrane::Engine {
namespace {

template <typename Test>
FilterResult askEach(const std::list<EngineSpatialFilter*>& filters, Test test) {
    FilterResult result = FilterResult::Inside;
    for (const EngineSpatialFilter* filter : filters) {
        result = intersectionOf(result, test(*filter));
        // A later member cannot bring back what one member has excluded, so the rest need not be
        // asked.
        if (result == FilterResult::Outside)
            break;
    }
    return result;
}

} // namespace

// Delegating first means the object counts as constructed before the body runs. If copying a
// member throws, the destructor still frees the copies made so far.
EngineMultiSpatialFilter::EngineMultiSpatialFilter(const EngineMultiSpatialFilter& other)
    : EngineMultiSpatialFilter(other.m_operationFlag) {
    setId(other.getId());
    for (const EngineSpatialFilter* filter : other.m_filters)
        addFilter(*filter);
}

EngineMultiSpatialFilter& EngineMultiSpatialFilter::operator=(const EngineMultiSpatialFilter& other) {
    if (this == &other)
        return *this;
    // The whole copy is made before this list is touched, so an exception here leaves it as it
    // was.
    EngineMultiSpatialFilter copied(other);
    setId(copied.getId());
    m_operationFlag = copied.m_operationFlag;
    // The old members move into the local copy, whose destructor frees them on return.
    m_filters.swap(copied.m_filters);
    return *this;
}

EngineMultiSpatialFilter::~EngineMultiSpatialFilter() {
    popAllFilters();
}

void EngineMultiSpatialFilter::addFilter(const EngineSpatialFilter& filter) {
    OwnedFilter<> copied(filter.copy());
    // The list node is allocated while the local owner still holds the copy, so a failed
    // allocation does not leak it. Ownership passes only once the slot exists.
    m_filters.emplace_back();
    m_filters.back() = copied.release();
}

void EngineMultiSpatialFilter::popBackFilter() {
    if (isEmpty())
        return;
    m_filters.back()->free();
    m_filters.pop_back();
}

void EngineMultiSpatialFilter::popAllFilters() {
    while (!isEmpty())
        popBackFilter();
}

void EngineMultiSpatialFilter::removeFilter(const EngineSpatialFilter* filter) {
    // Members are matched by address. As addFilter stores a copy, the object once passed to it is
    // not found here; use a pointer taken from the list.
    if (const auto found = std::ranges::find(m_filters, filter); found != m_filters.end())
        m_filters.erase(found);
}

FilterResult EngineMultiSpatialFilter::checkScan(const VqBox& box, const VoxelTreeRunTime* scan) const {
    return askEach(m_filters, [&](const EngineSpatialFilter& filter) { return filter.checkScan(box, scan); });
}

FilterResult EngineMultiSpatialFilter::checkVoxelContainer(const VqBox& box, const VoxelContainer* container) const {
    return askEach(m_filters,
                   [&](const EngineSpatialFilter& filter) { return filter.checkVoxelContainer(box, container); });
}

FilterResult EngineMultiSpatialFilter::checkPoint(const VqVector3d& point, const VoxelContainer* container,
                                                  bool skipCommonChecks) const {
    return askEach(m_filters, [&](const EngineSpatialFilter& filter) {
        return filter.checkPoint(point, container, skipCommonChecks);
    });
}

EngineSpatialFilter* EngineMultiSpatialFilter::copy() const {
    return new EngineMultiSpatialFilter(*this);
}

} // namespace Calvenor::Vistrane::Engine
