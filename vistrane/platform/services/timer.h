#pragma once

#include <vistrane/platform/namespaces.h>

namespace Calvenor::Vistrane::Foundation {

/// Milliseconds since 1970. It never runs backwards, even when the system's clock is set.
double getTimeSinceEpochinMilliSec();

/// A stopwatch.
class VqTimer {
public:
    /// Starts again from 0.
    void start();
    void stop();
    /// From the start until the stop, or until now while it runs; 0 before the first start.
    double elapsedMilliseconds() const;

private:
    double m_start = 0;
    double m_stop = 0;
    bool m_running = false;
};

} // namespace Calvenor::Vistrane::Foundation
