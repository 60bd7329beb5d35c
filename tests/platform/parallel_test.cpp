#include <vistrane/platform/threads/mutex.h>
#include <vistrane/platform/threads/parallel.h>

#include <support/address_space.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

namespace {

using namespace Calvenor::Vistrane::Foundation;

constexpr std::size_t rows = 16, columns = 1000;

/// Counts a visit of each of `rows` x `columns` cells: a loop over the rows, each of which runs a loop over its columns
/// while it holds one lock.
template <class Count>
void visitRowsUnderALock(std::vector<Count>& visits) {
    VqMutex mutex;
    parallelForEach(rows, [&](std::size_t row) {
        const std::scoped_lock lock(mutex);
        parallelFor(columns, 7, [&](std::size_t begin, std::size_t end) {
            for (std::size_t column = begin; column < end; ++column)
                ++visits[row * columns + column];
        });
    });
}

TEST(ParallelThreads, NestedLoopsUnderALockVisitEachItemOnce) {
    std::vector<int> visits(rows * columns);
    visitRowsUnderALock(visits);
    EXPECT_THAT(visits, testing::Each(1));
}

TEST(ParallelThreads, AnExceptionReachesTheCaller) {
    const auto failAt50 = [](std::size_t index) {
        if (index == 50)
            throw std::bad_alloc();
    };
    EXPECT_THROW(parallelForEach(100, failAt50), std::bad_alloc);
}

std::set<std::thread::id> threadsOfALoop() {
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
}

TEST(ParallelThreads, RunOnTheCallingThreadAloneWhileItAsksSoAndAfterwardsOnAll) {
    {
        const OnThisThreadOnly outer;
        { const OnThisThreadOnly inner; }
        EXPECT_THAT(threadsOfALoop(), testing::ElementsAre(std::this_thread::get_id())) << "also after an inner one";
    }
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(threadsOfALoop().size(), 1u);
    }
}

TEST(ParallelThreads, UseNoMoreThreadsThanTheTightestLimitAllows) {
    const ParallelismLimit two(2);
    {
        std::optional<ParallelismLimit> one(std::in_place, 1);
        EXPECT_THAT(threadsOfALoop(), testing::ElementsAre(std::this_thread::get_id()));
        const ParallelismLimit three(3);
        EXPECT_EQ(threadsOfALoop().size(), 1u) << "the tightest limit holds, not the latest";
        one.reset();
        EXPECT_LE(threadsOfALoop().size(), 2u);
    }
    EXPECT_LE(threadsOfALoop().size(), 2u);
}

// Where the system refuses threads, as it may once memory has run out, the loops run on those that it gives, the
// calling thread at least, and keep their promises. Each round runs in a child process, whose pool has yet to make its
// threads, with room for none of them, a few or all. Under the sanitizers, whose own allocators fail under such caps,
// the loops run uncapped.
TEST(ParallelThreads, KeepTheirPromisesWhereTheSystemRefusesThreads) {
    std::vector<std::atomic<int>> visits(rows * columns); // made here, where there is room
    const auto keepPromises = [&] {
        std::ranges::for_each(visits, [](std::atomic<int>& count) { count = 0; });
        visitRowsUnderALock(visits);
        bool failureReached = false;
        try {
            parallelForEach(100, [](std::size_t index) {
                if (index == 50)
                    throw std::bad_alloc();
            });
        } catch (const std::bad_alloc&) {
            failureReached = true;
        }
        return failureReached && std::ranges::all_of(visits, [](const std::atomic<int>& count) { return count == 1; });
    };
    constexpr auto caps = std::to_array<std::size_t>({0, 1, 8, 24, 64});
    for (const std::size_t extraMegabytes : support::canCapThreads ? std::span(caps) : std::span(caps).first(1)) {
        if constexpr (support::canCapThreads)
            EXPECT_TRUE(support::runsWithin(extraMegabytes << 20, keepPromises)) << extraMegabytes << " MB to spare";
        else
            EXPECT_TRUE(keepPromises());
    }
}

} // namespace
