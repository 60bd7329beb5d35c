#include <vistrane/platform/threads/mutex.h>
#include <vistrane/platform/threads/parallel.h>

#include <gmock/gmock.h>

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

} // namespace
