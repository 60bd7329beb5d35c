#pragma once

#include <vistrane/platform/namespaces.h>

namespace Calvenor::Vistrane::Foundation {

/// Process-wide switches of the editing passes. All are off until the host sets them; any thread may.
class VqRegionConfig {
public:
    /// Times the selection passes.
    static bool isTimeLogEnabled();
    static void setTimeLogEnabled(bool enabled);

    /// Narrows the regions that a block's points are tested against.
    static bool isRefineROILayersEnabled();
    static void setRefineROILayersEnabled(bool enabled);

    /// Takes the points' temporary-selection flags as they stand instead of asking the tools again.
    static bool isReuseTempFlagEnabled();
    static void setReuseTempFlagEnabled(bool enabled);
};

} // namespace Calvenor::Vistrane::Foundation
