#pragma once

#include <vistrane/platform/text/string.h>

#include <utility>

namespace Calvenor::Vistrane::Foundation {

/// Milliseconds since 1970. It never runs backwards, even when the system's clock is set.
double getTimeSinceEpochinMilliSec();

/// A stopwatch. One that has a name keeps a time log: each `stop` that ends a run reports it to the analytics sink
/// (`getAnalyticsInstance`), on the stopping thread, as one `recordEvent` with the name, the category "timing" and
/// the property "elapsedMilliseconds" (fixed point, three decimals). One without a name reports nothing.
class VqTimer {
public:
    VqTimer() = default;
    explicit VqTimer(VqString name) : m_name(std::move(name)) {}

    /// Starts again from 0.
    void start();
    /// Ends the run; nothing happens, and nothing is reported, while none runs.
    void stop();
    /// From the start until the stop, or until now while it runs; 0 before the first start.
    double elapsedMilliseconds() const;

private:
    VqString m_name;
    double m_start = 0;
    double m_stop = 0;
    bool m_running = false;
};

} // namespace Calvenor::Vistrane::Foundation
