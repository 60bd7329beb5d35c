#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace Calvenor::Vistrane::Foundation {

/// Calls `body(begin, end)` on pieces that cover [0, count) once, on all cores, and returns when all are done.
/// A range of at most `grain` items is not split further. Every parallel loop of the library goes through here.
///
/// Loops may nest and may run under a lock: a thread that waits for a loop takes on no work from outside it.
/// An exception from `body` reaches the caller, and pieces not yet begun may then be left out. Threads are made only on
/// the calling thread, where a thread that the system refuses is caught: the loop then runs on the threads there are,
/// the calling one at least. No refusal ends the process or reaches the caller.
void parallelFor(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body);

/// The same for items that are each worth a task, such as blocks: calls `body(index)`.
template <typename Body>
void parallelForEach(std::size_t count, Body&& body) {
    parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index)
            body(index);
    });
}

/// While it lives, the parallel loops that this thread starts run on it alone, and so do the loops nested in them. No
/// thread is made or woken for them then. Objects may nest.
class OnThisThreadOnly {
public:
    OnThisThreadOnly();
    ~OnThisThreadOnly();
    OnThisThreadOnly(const OnThisThreadOnly&) = delete;
    OnThisThreadOnly& operator=(const OnThisThreadOnly&) = delete;

private:
    bool m_wasAlone;
};

/// While it lives, the process's parallel loops use at most this many threads; with several alive, the fewest holds.
class ParallelismLimit {
public:
    explicit ParallelismLimit(std::size_t threads);
    ~ParallelismLimit();

private:
    struct Control;
    std::unique_ptr<Control> m_control;
};

} // namespace Calvenor::Vistrane::Foundation
