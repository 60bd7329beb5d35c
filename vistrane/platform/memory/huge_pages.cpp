/*
 * Advises huge pages for the whole 2 MiB stretches inside a buffer.
 */
#include <vistrane/platform/memory/huge_pages.h>

#include <memory>

#include <sys/mman.h>

namespace Calvenor::Vistrane::Foundation {

void preferHugePages(void* memory, std::size_t byteCount) {
    constexpr std::size_t hugePageSize = std::size_t{2} << 20;
    // `std::align` moves `memory` up and shrinks `byteCount` to match, or gives null when no huge
    // page fits.
    if (std::align(hugePageSize, hugePageSize, memory, byteCount))
        ::madvise(memory, byteCount - byteCount % hugePageSize, MADV_HUGEPAGE);
}

} // namespace Calvenor::Vistrane::Foundation
