/*
 * Anchors a steady clock once to the system clock, and builds on it a stopwatch that reports its
 * named runs to the analytics sink.
 */
#include <vistrane/platform/services/timer.h>

#include <vistrane/platform/services/analytics.h>
#include <vistrane/platform/text/numbers.h>

#include <chrono>

namespace Calvenor::Vistrane::Foundation {
namespace {

constexpr const char* timingCategory = "timing";
constexpr const char* elapsedKey = "elapsedMilliseconds";
constexpr int reportedDecimals = 3;

} // namespace

double getTimeSinceEpochinMilliSec() {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    // Both clocks are read on the first call only. Later calls add steady ticks to that reading,
    // so a change of the system clock no longer shows.
    static const Milliseconds firstReading = std::chrono::system_clock::now().time_since_epoch();
    static const auto firstTick = std::chrono::steady_clock::now();
    return (firstReading + Milliseconds(std::chrono::steady_clock::now() - firstTick)).count();
}

void VqTimer::start() {
    m_start = getTimeSinceEpochinMilliSec();
    m_running = true;
}

void VqTimer::stop() {
    if (!m_running)
        return;
    m_stop = getTimeSinceEpochinMilliSec();
    // Must come before the report: `elapsedMilliseconds` uses `m_stop` only once nothing runs.
    m_running = false;
    if (!m_name.isEmpty())
        getAnalyticsInstance()->recordEvent(m_name, timingCategory, {},
                                            {{elapsedKey, formatFixed(elapsedMilliseconds(), reportedDecimals)}}, {});
}

double VqTimer::elapsedMilliseconds() const {
    return (m_running ? getTimeSinceEpochinMilliSec() : m_stop) - m_start;
}

} // namespace Calvenor::Vistrane::Foundation
