#pragma once

#include <vistrane/platform/namespaces.h>

#include <cstddef>

namespace Calvenor::Vistrane::Foundation {

/// Has the system set up, in one call, the whole pages within this memory that are about to be written, where writing
/// them would fault once for each page. Filling a buffer that is new to the process costs more in page faults than in
/// writes. It changes no byte, and it takes no more memory than the writes would. Answers false where the system
/// cannot, which leaves the pages to come as they are written; memory that holds no whole page needs nothing.
bool populatePages(void* memory, std::size_t byteCount);

} // namespace Calvenor::Vistrane::Foundation
