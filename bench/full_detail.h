#pragma once

#include <support/host.h>

namespace bench {

/// Runs one frame in which every point of the project is wanted and none is thinned out.
inline void showEveryPoint(support::Host& host) {
    host.project().setUseReduction(false);
    host.lookAtEverything();
    host.setDetail(1e-5f);
    host.runFrame();
}

} // namespace bench
