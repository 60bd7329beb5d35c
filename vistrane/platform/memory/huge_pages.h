#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>

namespace Calvenor::Vistrane::Foundation {

/// Tells the system that all of this fresh memory is about to be written. Filling a large buffer costs little but its
/// page faults, and huge pages save most of those. It is only a hint, and changes no byte.
void preferHugePages(void* memory, std::size_t byteCount);

} // namespace Calvenor::Vistrane::Foundation
