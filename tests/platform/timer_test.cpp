/*
 * Checks that the clock agrees with the system's and that a stopped timer keeps its reading.
 */
#include <vistrane/platform/services/timer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace Calvenor::Vistrane::Foundation;
using namespace std::chrono_literals;

TEST(Timer, CountsMillisecondsAndHoldsItsReadingOnceStopped) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    EXPECT_NEAR(getTimeSinceEpochinMilliSec(), static_cast<double>(now / 1ms), 600'000);

    VqTimer timer;
    timer.start();
    std::this_thread::sleep_for(2ms);
    timer.stop();
    const double reading = timer.elapsedMilliseconds();
    EXPECT_GT(reading, 1.9);
    // Time passes after the stop, so a timer that still ran would give a larger reading than the
    // one kept above.
    std::this_thread::sleep_for(1ms);
    EXPECT_EQ(timer.elapsedMilliseconds(), reading);
}

} // namespace
