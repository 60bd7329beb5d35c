#pragma once

#include <vistrane/platform/math/box.h>
#include <vistrane/platform/text/string.h>

#include <cstdint>
#include <map>

namespace Calvenor::Vistrane::Foundation {

/// Receives usage events, on the thread that causes them. This base drops them: nothing leaves the process unless
/// the host sets a sink that sends it.
class VqAnalyticsBase {
public:
    using Properties = std::map<VqString, VqString>;

    virtual ~VqAnalyticsBase() = default;

    virtual void recordScanLoad(const VqString& scanId, const VqBox& bounds, std::uint64_t pointCount);
    virtual void recordEvent(const VqString& name, const VqString& category, const VqString& detail,
                             const Properties& properties, const Properties& extraProperties);
};

/// Never null.
VqAnalyticsBase* getAnalyticsInstance();
/// The host owns the sink and keeps it alive while it is set. Null restores the one that drops everything.
void setAnalyticsInstance(VqAnalyticsBase* sink);

} // namespace Calvenor::Vistrane::Foundation
