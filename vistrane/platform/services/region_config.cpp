/*
 * Keeps three independent process-wide flags in atomics, so that setting one on one thread while
 * another reads it is no data race. Nothing is latched: a pass that asks twice may get two
 * different answers.
 */
#include <vistrane/platform/services/region_config.h>

#include <atomic>

namespace Calvenor::Vistrane::Foundation {
namespace {

std::atomic<bool> timeLog = false;
std::atomic<bool> refineLayers = false;
std::atomic<bool> reuseTempFlag = false;

} // namespace

bool VqRegionConfig::isTimeLogEnabled() {
    return timeLog;
}

void VqRegionConfig::setTimeLogEnabled(bool enabled) {
    timeLog = enabled;
}

bool VqRegionConfig::isRefineROILayersEnabled() {
    return refineLayers;
}

void VqRegionConfig::setRefineROILayersEnabled(bool enabled) {
    refineLayers = enabled;
}

bool VqRegionConfig::isReuseTempFlagEnabled() {
    return reuseTempFlag;
}

void VqRegionConfig::setReuseTempFlagEnabled(bool enabled) {
    reuseTempFlag = enabled;
}

} // namespace Calvenor::Vistrane::Foundation
