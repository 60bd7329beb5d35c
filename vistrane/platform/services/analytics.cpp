/*
 * Keeps one process-wide sink pointer that starts at, and falls back to, a sink that drops events,
 * so callers record without a null check.
 */
#include <vistrane/platform/services/analytics.h>

#include <atomic>

namespace Calvenor::Vistrane::Foundation {
namespace {

// Constant initialization lets static constructors elsewhere record before this file's turn.
constinit VqAnalyticsBase silentSink;
constinit std::atomic<VqAnalyticsBase*> currentSink = &silentSink;

} // namespace

void VqAnalyticsBase::recordScanLoad(const VqString&, const VqBox&, std::uint64_t) {}

void VqAnalyticsBase::recordEvent(const VqString&, const VqString&, const VqString&, const Properties&,
                                  const Properties&) {}

VqAnalyticsBase* getAnalyticsInstance() {
    return currentSink;
}

void setAnalyticsInstance(VqAnalyticsBase* sink) {
    currentSink = sink ? sink : &silentSink;
}

} // namespace Calvenor::Vistrane::Foundation
