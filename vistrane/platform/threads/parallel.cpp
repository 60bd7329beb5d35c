#include <vistrane/platform/threads/parallel.h>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <future>
#include <utility>
#include <vector>

namespace Calvenor::Vistrane::Foundation {
namespace {

using Body = std::function<void(std::size_t, std::size_t)>;

thread_local bool t_alone = false;

#ifdef VISTRANE_PLAIN_THREADS

// ThreadSanitizer cannot see the synchronisation inside a packaged TBB, so it gets threads that it understands.
void runPieces(std::size_t count, std::size_t, const Body& body) {
    constexpr std::size_t threadCount = 4;
    const std::size_t pieces = std::min(count, threadCount);
    std::vector<std::future<void>> running;
    for (std::size_t i = 0; i < pieces; ++i)
        running.push_back(
            std::async(std::launch::async, std::cref(body), count * i / pieces, count * (i + 1) / pieces));
    for (auto& piece : running)
        piece.get();
}

#else

void runPieces(std::size_t count, std::size_t grain, const Body& body) {
    using Range = tbb::blocked_range<std::size_t>;
    tbb::this_task_arena::isolate([&] {
        // A context of its own: a failure in an enclosing loop must not cut this one short without a word.
        tbb::task_group_context context(tbb::task_group_context::isolated);
        tbb::parallel_for(
            Range(0, count, grain), [&](const Range& piece) { body(piece.begin(), piece.end()); }, context);
    });
}

#endif

} // namespace

void parallelFor(std::size_t count, std::size_t grain, const Body& body) {
    grain = std::max<std::size_t>(grain, 1);
    if (count > grain && !t_alone)
        runPieces(count, grain, body);
    else if (count > 0)
        body(0, count);
}

OnThisThreadOnly::OnThisThreadOnly() : m_wasAlone(std::exchange(t_alone, true)) {}

OnThisThreadOnly::~OnThisThreadOnly() {
    t_alone = m_wasAlone;
}

struct ParallelismLimit::Control : tbb::global_control {
    using global_control::global_control;
};

ParallelismLimit::ParallelismLimit(std::size_t threads)
    : m_control(std::make_unique<Control>(Control::max_allowed_parallelism, std::max<std::size_t>(threads, 1))) {}

ParallelismLimit::~ParallelismLimit() = default;

} // namespace Calvenor::Vistrane::Foundation
