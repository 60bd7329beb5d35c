#pragma once

#include <vistrane/platform/namespaces.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace Calvenor::Vistrane::Engine {

/// Runs `doTask` in the background, once for each `Start`. Every operation may be called from any thread.
///
/// A derived class calls `StopAndWait` in its own destructor: by the time this one runs, the task's data is gone.
class WorkerThread {
public:
    WorkerThread() = default;
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Begins a pass. False, with nothing changed, while one is running or when no thread can be had.
    virtual bool Start();
    /// Asks the pass to end, and does not wait.
    virtual void Stop();
    /// True from a successful `Start` until the task has returned.
    virtual bool IsRunning() const;
    /// Waits for the pass to end. Returns at once when there is none, or when the task itself calls it.
    virtual void Join();
    void StopAndWait();

protected:
    /// One pass. It should poll `stopFlag()`, and must not throw.
    virtual void doTask() = 0;

    static void Run(WorkerThread* worker);
    const std::atomic<bool>& stopFlag() const { return m_stop; }

private:
    std::atomic<bool> m_stop{true};
    std::atomic<bool> m_running{false};
    std::mutex m_threadMutex; ///< Guards the handle, not the task.
    std::thread m_thread;
};

} // namespace Calvenor::Vistrane::Engine
