#include <vistrane/platform/threads/mutex.h>
#include <vistrane/platform/threads/parallel.h>

#include <gmock/gmock.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace Calvenor::Vistrane::Foundation;

TEST(ParallelThreads, NestedLoopsUnderALockVisitEachItemOnce) {
    constexpr std::size_t rows = 16, columns = 1000;
    std::vector<int> visits(rows * columns);
    VqMutex mutex;
    parallelForEach(rows, [&](std::size_t row) {
        const std::scoped_lock lock(mutex);
        parallelFor(columns, 7, [&](std::size_t begin, std::size_t end) {
            for (std::size_t column = begin; column < end; ++column)
                ++visits[row * columns + column];
        });
    });
    EXPECT_THAT(visits, testing::Each(1));
}

TEST(ParallelThreads, AnExceptionReachesTheCaller) {
    const auto failAt50 = [](std::size_t index) {
        if (index == 50)
            throw std::bad_alloc();
    };
    EXPECT_THROW(parallelForEach(100, failAt50), std::bad_alloc);
}

TEST(ParallelThreads, RunOnTheCallingThreadAloneWhileItAsksSoAndAfterwardsOnAll) {
    const auto threadsOfALoop = [] {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        std::vector<int> visits(4096);
        parallelFor(visits.size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index)
                ++visits[index];
            // Long enough that other threads take part, where they may.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            const std::scoped_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_THAT(visits, testing::Each(1));
        return threads;
    };
    {
        const OnThisThreadOnly outer;
        { const OnThisThreadOnly inner; }
        EXPECT_THAT(threadsOfALoop(), testing::ElementsAre(std::this_thread::get_id())) << "also after an inner one";
    }
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(threadsOfALoop().size(), 1u);
    }
}

} // namespace
