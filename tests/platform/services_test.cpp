/*
 * Exercises the small services: the timer and its timing events, the switches for regions, the
 * analytics sink and the mutex. The sink and the switches are state of the whole process, so the
 * tests that set them also set them back. Timing events travel from a named timer through the
 * current sink into a log that the test reads.
 */
#include <vistrane/platform/services/analytics.h>
#include <vistrane/platform/services/region_config.h>
#include <vistrane/platform/services/timer.h>
#include <vistrane/platform/text/numbers.h>
#include <vistrane/platform/threads/mutex.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Calvenor::Vistrane::Foundation;
using namespace std::chrono_literals;

TEST(Timer, CountsMillisecondsAndHoldsItsReadingOnceStopped) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The two clocks may differ by up to ten minutes, 600,000 ms, which still tells milliseconds
    // from seconds or microseconds.
    EXPECT_NEAR(getTimeSinceEpochinMilliSec(), static_cast<double>(now / 1ms), 600'000);

    VqTimer timer;
    timer.start();
    std::this_thread::sleep_for(2ms);
    timer.stop();
    const double reading = timer.elapsedMilliseconds();
    EXPECT_GT(reading, 1.9);
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(timer.elapsedMilliseconds(), reading);
}

/// Keeps the timing events that reach it while it lives, as "name elapsed".
struct TimingLog : VqAnalyticsBase {
    // The log is the process's sink from construction to destruction. It must outlive the runs it
    // is to record, and a second log alive at the same time would take its place.
    TimingLog() { setAnalyticsInstance(this); }
    ~TimingLog() override { setAnalyticsInstance(nullptr); }
    void recordEvent(const VqString& name, const VqString& category, const VqString&, const Properties& properties,
                     const Properties&) override {
        if (category.utf8() == "timing")
            lines.push_back(name.utf8() + ' ' + properties.at("elapsedMilliseconds").utf8());
    }
    std::vector<std::string> lines;
};

TEST(Timer, ANamedOneReportsEachRunWhenItStopsAndAnUnnamedOneNothing) {
    const TimingLog log;
    VqTimer unnamed, named("pass");
    unnamed.start();
    unnamed.stop();
    // A stop without a start ends no run, so it must not report one.
    named.stop();
    EXPECT_TRUE(log.lines.empty()) << "no run has ended";

    std::vector<std::string> expected;
    for (int run = 0; run < 2; ++run) {
        named.start();
        std::this_thread::sleep_for(2ms);
        named.stop();
        // The second stop in a row must neither report again nor change the reading: two runs give
        // two lines, not four.
        named.stop();
        EXPECT_GT(named.elapsedMilliseconds(), 1.9);
        expected.push_back("pass " + formatFixed(named.elapsedMilliseconds(), 3));
    }
    EXPECT_EQ(log.lines, expected);
}

TEST(RegionSwitches, StartOffAndAreIndependent) {
    // The setters stand in the same order as the getters in the lambda below, since the expected
    // values compare positions: for i = 1 only the second switch is on.
    const std::array setters = {VqRegionConfig::setTimeLogEnabled, VqRegionConfig::setRefineROILayersEnabled,
                                VqRegionConfig::setReuseTempFlagEnabled};
    for (std::size_t i = 0; i < setters.size(); ++i) {
        const auto switches = [] {
            return std::array{VqRegionConfig::isTimeLogEnabled(), VqRegionConfig::isRefineROILayersEnabled(),
                              VqRegionConfig::isReuseTempFlagEnabled()};
        };
        EXPECT_EQ(switches(), (std::array{false, false, false}));
        setters[i](true);
        EXPECT_EQ(switches(), (std::array{i == 0, i == 1, i == 2}));
        // Switched off again, because the next round expects to find all three off.
        setters[i](false);
    }
}

TEST(Analytics, ReachesTheHostsSinkOnlyWhileItIsSet) {
    struct Counter : VqAnalyticsBase {
        void recordScanLoad(const VqString&, const VqBox&, std::uint64_t pointCount) override { points += pointCount; }
        std::uint64_t points = 0;
    } sink;
    // A call must work with no sink set, before as well as after. The amounts 1, 10 and 100
    // differ, so the sum shows which calls arrived: only 10.
    getAnalyticsInstance()->recordScanLoad("before", {}, 1);
    setAnalyticsInstance(&sink);
    getAnalyticsInstance()->recordScanLoad("during", {}, 10);
    setAnalyticsInstance(nullptr);
    getAnalyticsInstance()->recordScanLoad("after", {}, 100);
    EXPECT_EQ(sink.points, 10U);
}

TEST(MutexThreads, TryingALockThatIsHeldFailsAtOnce) {
    VqMutex mutex;
    const auto isFree = [&] { return std::unique_lock(mutex, std::try_to_lock).owns_lock(); };
    mutex.lock();
    // The attempt is made on another thread, as one by the holder itself would not show that
    // threads exclude each other. The lock that an attempt gains is released as soon as the lambda
    // returns.
    EXPECT_FALSE(std::async(std::launch::async, isFree).get());
    mutex.unlock();
    EXPECT_TRUE(isFree());
}

} // namespace
