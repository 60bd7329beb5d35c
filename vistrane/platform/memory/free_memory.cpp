/*
 * Trims the glibc heap; with other C libraries the function is empty.
 */
#include <vistrane/platform/memory/free_memory.h>

#include <malloc.h>

namespace Calvenor::Vistrane::Foundation {

void returnFreeMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace Calvenor::Vistrane::Foundation
