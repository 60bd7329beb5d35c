#pragma once

#include <vistrane/platform/threads/mutex.h>
#include <vistrane/project/visibility_records.h>
#include <vistrane/project/worker_thread.h>

#include <atomic>
#include <vector>

namespace Calvenor::Vistrane::Engine {

class VqEngineState;

/// The point-loading worker. Each pass gives memory back if the project is over its budget, takes a copy of the
/// host's request list and loads what that wants, the scans that want the most detail first.
class PointCloudRequests : public WorkerThread {
public:
    enum class Status : std::int32_t {
        NoPassFinished = 0,
        PassFinished = 2, ///< Some pass has ended without being stopped. Never reset.
    };

    /// The host writes `requests` only under the write side of `requestMutex`. Both must outlive every pass.
    PointCloudRequests(VqEngineState* state, std::vector<ScanContainerID>& requests, VqReadWriteMutex& requestMutex);
    ~PointCloudRequests() override;

    Status GetStatus() const { return m_status; }
    /// The fraction of its requests that the current or last pass has handled.
    double GetProgress() const { return m_progress; }

private:
    void doTask() override;
    std::vector<ScanContainerID> copyRequests() const;

    std::vector<ScanContainerID>& m_requests;
    VqReadWriteMutex& m_requestMutex;
    std::atomic<Status> m_status{Status::NoPassFinished};
    VqEngineState* m_state;
    std::atomic<double> m_progress{0.0};
};

} // namespace Calvenor::Vistrane::Engine
