#include <vistrane/project/point_cloud_requests.h>

#include <vistrane/project/engine_state.h>
#include <vistrane/project/point_cloud_project.h>

#include <algorithm>
#include <new>
#include <tuple>

namespace Calvenor::Vistrane::Engine {
namespace {

/// For each scan, the points that a view wants of one of its blocks on average.
std::vector<std::int64_t> meanDemandByScan(const std::vector<ScanContainerID>& requests, int scanCount) {
    std::vector<std::int64_t> demand(scanCount);
    std::vector<std::int64_t> records(scanCount);
    for (const ScanContainerID& request : requests) {
        if (request.m_scanIndex < 0 || request.m_scanIndex >= scanCount)
            continue;
        records[request.m_scanIndex] += std::ssize(request.m_lodRecords);
        for (const LodRecord& record : request.m_lodRecords)
            demand[request.m_scanIndex] += record.m_wantedPoints;
    }
    for (int scan = 0; scan < scanCount; ++scan)
        demand[scan] /= std::max<std::int64_t>(records[scan], 1);
    return demand;
}

/// The most demanding scan first, and each scan's blocks together in file order, so that a file is read forward.
void sortForLoading(std::vector<ScanContainerID>& requests, int scanCount) {
    const std::vector<std::int64_t> demand = meanDemandByScan(requests, scanCount);
    std::ranges::sort(requests, {}, [&](const ScanContainerID& request) {
        const int scan = request.m_scanIndex;
        return std::tuple(scan >= 0 && scan < scanCount ? -demand[scan] : 0, scan, request.m_containerIndex);
    });
}

} // namespace

PointCloudRequests::PointCloudRequests(VqEngineState* state, std::vector<ScanContainerID>& requests,
                                       VqReadWriteMutex& requestMutex)
    : m_requests(requests), m_requestMutex(requestMutex), m_state(state) {}

PointCloudRequests::~PointCloudRequests() {
    StopAndWait();
}

void PointCloudRequests::doTask() {
    constexpr int noTimeLimit = -1;
    PointCloudProject& project = *m_state->getPointCloudProject();
    m_progress = 0.0;
    try {
        project.freeLRUCache();
        std::vector<ScanContainerID> requests = copyRequests();
        sortForLoading(requests, project.getAmountOfScans());
        const auto report = [this](double fraction) { m_progress = fraction; };
        if (project.refineVoxels(requests, noTimeLimit, stopFlag(), nullptr, report) != 0.0f)
            m_status = Status::PassFinished;
    } catch (const std::bad_alloc&) { // NOLINT(bugprone-empty-catch): the pass ends as if stopped; the next asks again.
    }
}

std::vector<ScanContainerID> PointCloudRequests::copyRequests() const {
    const VqReadWriteMutex::ReadLock lock(m_requestMutex);
    return m_requests;
}

} // namespace Calvenor::Vistrane::Engine
