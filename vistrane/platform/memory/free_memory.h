#pragma once

#include <vistrane/platform/namespaces.h>

namespace Calvenor::Vistrane::Foundation {

/// Gives the pages of freed memory back to the system. The C library's allocator keeps them for the thread that took
/// them, so without this the process would hold far more than the memory budget. Too slow to call for each block.
void returnFreeMemory();

} // namespace Calvenor::Vistrane::Foundation
