#include <vistrane/project/worker_thread.h>

#include <new>
#include <system_error>

namespace Calvenor::Vistrane::Engine {
namespace {

/// The worker whose task the calling thread is running.
thread_local const WorkerThread* currentWorker = nullptr;

} // namespace

WorkerThread::~WorkerThread() {
    StopAndWait();
}

bool WorkerThread::Start() {
    // Asked before the lock too, which another thread may hold for the whole pass while it waits in `Join`.
    if (m_running)
        return false;
    const std::scoped_lock lock(m_threadMutex);
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();

    const bool wasStopped = m_stop.exchange(false);
    m_running = true;
    const auto refused = [&] {
        m_stop = wasStopped;
        m_running = false;
        return false;
    };
    try {
        m_thread = std::thread(Run, this);
    } catch (const std::system_error&) { // the system gives no thread
        return refused();
    } catch (const std::bad_alloc&) { // nor is there memory for what the thread is handed
        return refused();
    }
    return true;
}

void WorkerThread::Stop() {
    m_stop = true;
}

bool WorkerThread::IsRunning() const {
    return m_running;
}

void WorkerThread::Join() {
    if (currentWorker == this)
        return;
    const std::scoped_lock lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::StopAndWait() {
    Stop();
    Join();
}

void WorkerThread::Run(WorkerThread* worker) {
    currentWorker = worker;
    worker->doTask();
    worker->m_running = false;
}

} // namespace Calvenor::Vistrane::Engine
