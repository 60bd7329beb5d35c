#include <vistrane/platform/threads/parallel.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sched.h>

// The loops run on a pool of our own, made of standard threads, mutexes and atomics, so that ThreadSanitizer sees all
// of its synchronisation. Its threads are made only on a thread that calls a loop, never on one of the pool, so that
// a thread the system refuses is caught where the caller's work can go on without it: the loop then runs on the
// threads that there are, the calling one at least.

namespace Calvenor::Vistrane::Foundation {

namespace {

/// A `ParallelismLimit` that lives.
struct Limit {
    std::size_t threads;
    Limit* next = nullptr;
};

using Body = std::function<void(std::size_t, std::size_t)>;

/// Set within an `OnThisThreadOnly`.
thread_local bool t_alone = false;
/// Set on the threads of the pool, which never make another.
thread_local bool t_ofThePool = false;

/// So many pieces for each thread that one which draws slow pieces does not hold up the others for long.
constexpr std::size_t piecesPerThread = 16;

/// One loop, on the stack of the thread that runs it. Whoever takes part claims its pieces in turn.
class Loop {
public:
    Loop(const Body& body, std::size_t count, std::size_t pieceSize, std::size_t helpersWanted)
        : m_body(body), m_count(count), m_pieceSize(pieceSize), m_pieces((count + pieceSize - 1) / pieceSize),
          m_helpersWanted(helpersWanted) {}

    std::size_t helpersWanted() const { return m_helpersWanted; }
    bool hasPiecesLeft() const { return m_next.load(std::memory_order_relaxed) < m_pieces; }

    /// Runs pieces until none is left. After a failure the pieces not yet begun are left out.
    void runPieces() noexcept {
        for (std::size_t piece; (piece = m_next.fetch_add(1, std::memory_order_relaxed)) < m_pieces;) {
            const std::size_t begin = piece * m_pieceSize;
            try {
                m_body(begin, std::min(m_count, begin + m_pieceSize));
            } catch (...) {
                if (!m_failed.exchange(true))
                    m_failure = std::current_exception();
                m_next.store(m_pieces, std::memory_order_relaxed);
                return;
            }
        }
    }

    /// Once every thread has left it.
    void rethrowFailure() const {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    friend class Pool;

    const Body& m_body;
    const std::size_t m_count;
    const std::size_t m_pieceSize;
    const std::size_t m_pieces;
    const std::size_t m_helpersWanted;
    std::atomic<std::size_t> m_next = 0;
    std::atomic<bool> m_failed = false;
    std::exception_ptr m_failure; ///< Written by the one thread that set `m_failed`.

    // Guarded by the pool's mutex.
    std::size_t m_helpers = 0; ///< Threads of the pool inside `runPieces`.
    Loop* m_nextOpen = nullptr;
    std::condition_variable m_helpersLeft;
};

std::size_t coresOfThisProcess() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

class Pool {
public:
    /// The threads that a loop may use, its caller's included.
    std::size_t parallelism() const { return m_parallelism.load(std::memory_order_relaxed); }

    /// Makes threads until the pool has `helpers`, unless the system refuses one. Never throws.
    void growTo(std::size_t helpers) noexcept {
        if (m_threads.load(std::memory_order_acquire) >= helpers)
            return;
        const std::scoped_lock lock(m_growing);
        for (std::size_t made = m_threads.load(); made < helpers; m_threads.store(++made, std::memory_order_release)) {
            try {
                std::thread(&Pool::serve, this).detach();
            } catch (const std::system_error&) {
                return; // The system has no room for another thread now; a later loop asks again.
            } catch (const std::bad_alloc&) {
                return;
            }
        }
    }

    /// Runs the loop with whichever threads of the pool are idle, and returns once all have left it.
    void run(Loop& loop) {
        const bool helped = m_threads.load(std::memory_order_acquire) > 0;
        if (helped)
            open(loop);
        loop.runPieces();
        if (helped)
            close(loop);
        loop.rethrowFailure();
    }

    void addLimit(Limit& limit) {
        const std::scoped_lock lock(m_mutex);
        limit.next = m_limits;
        m_limits = &limit;
        updateParallelism();
    }

    void removeLimit(const Limit& limit) {
        const std::scoped_lock lock(m_mutex);
        for (Limit** link = &m_limits; *link; link = &(*link)->next)
            if (*link == &limit) {
                *link = limit.next;
                break;
            }
        updateParallelism();
    }

    /// The pool of a child process: the threads were not copied, the limits were.
    static void renewInChild() noexcept;
    static Pool& instance() noexcept;

private:
    void open(Loop& loop) {
        {
            const std::scoped_lock lock(m_mutex);
            loop.m_nextOpen = m_open;
            m_open = &loop;
        }
        if (loop.helpersWanted() >= m_threads.load(std::memory_order_relaxed))
            m_wake.notify_all();
        else
            for (std::size_t woken = 0; woken < loop.helpersWanted(); ++woken)
                m_wake.notify_one();
    }

    void close(Loop& loop) {
        std::unique_lock lock(m_mutex);
        for (Loop** link = &m_open; *link; link = &(*link)->m_nextOpen)
            if (*link == &loop) {
                *link = loop.m_nextOpen;
                break;
            }
        loop.m_helpersLeft.wait(lock, [&] { return loop.m_helpers == 0; });
    }

    /// A thread of the pool: takes part in open loops as long as the process lives.
    void serve() noexcept {
        t_ofThePool = true;
        std::unique_lock lock(m_mutex);
        for (;;) {
            Loop* const loop = openLoopToHelp();
            if (!loop) {
                m_wake.wait(lock);
                continue;
            }
            ++loop->m_helpers;
            ++m_busy;
            lock.unlock();
            loop->runPieces();
            lock.lock();
            --m_busy;
            if (--loop->m_helpers == 0)
                loop->m_helpersLeft.notify_all(); // under the mutex: the loop may end once it is released
        }
    }

    Loop* openLoopToHelp() const {
        if (m_busy + 1 >= parallelism())
            return nullptr;
        for (Loop* loop = m_open; loop; loop = loop->m_nextOpen)
            if (loop->m_helpers < loop->m_helpersWanted && loop->hasPiecesLeft())
                return loop;
        return nullptr;
    }

    void updateParallelism() {
        std::size_t threads = m_cores;
        for (const Limit* limit = m_limits; limit; limit = limit->next)
            threads = std::min(threads, limit->threads);
        m_parallelism.store(threads, std::memory_order_relaxed);
    }

    const std::size_t m_cores = coresOfThisProcess();
    std::atomic<std::size_t> m_parallelism = m_cores;
    std::atomic<std::size_t> m_threads = 0;
    std::mutex m_growing; ///< Held while threads are made.

    std::mutex m_mutex;
    std::condition_variable m_wake;
    Loop* m_open = nullptr;    ///< Loops that take helpers, the latest first.
    std::size_t m_busy = 0;    ///< Threads of the pool inside a loop.
    Limit* m_limits = nullptr; ///< Those alive, the latest first.
};

// The pool is never destroyed: its threads wait in it until the process ends.
alignas(Pool) unsigned char poolStorage[sizeof(Pool)];

Pool& Pool::instance() noexcept {
    static Pool* const pool = [] {
        pthread_atfork(nullptr, nullptr, &Pool::renewInChild);
        return new (poolStorage) Pool;
    }();
    return *pool;
}

void Pool::renewInChild() noexcept {
    Limit* const limits = std::launder(reinterpret_cast<Pool*>(poolStorage))->m_limits;
    Pool* const renewed = new (poolStorage) Pool;
    renewed->m_limits = limits;
    renewed->updateParallelism();
}

} // namespace

struct ParallelismLimit::Control : Limit {};

void parallelFor(std::size_t count, std::size_t grain, const Body& body) {
    grain = std::max<std::size_t>(grain, 1);
    Pool& pool = Pool::instance();
    const std::size_t threads = t_alone ? 1 : pool.parallelism();
    const std::size_t pieceSize =
        std::max(grain, (count + threads * piecesPerThread - 1) / (threads * piecesPerThread));
    if (threads <= 1 || count <= pieceSize) {
        if (count > 0)
            body(0, count);
        return;
    }
    Loop loop(body, count, pieceSize, std::min(threads - 1, (count - 1) / pieceSize));
    if (!t_ofThePool)
        pool.growTo(loop.helpersWanted());
    pool.run(loop);
}

OnThisThreadOnly::OnThisThreadOnly() : m_wasAlone(std::exchange(t_alone, true)) {}

OnThisThreadOnly::~OnThisThreadOnly() {
    t_alone = m_wasAlone;
}

ParallelismLimit::ParallelismLimit(std::size_t threads)
    : m_control(std::make_unique<Control>(Control{{std::max<std::size_t>(threads, 1)}})) {
    Pool::instance().addLimit(*m_control);
}

ParallelismLimit::~ParallelismLimit() {
    Pool::instance().removeLimit(*m_control);
}

} // namespace Calvenor::Vistrane::Foundation
