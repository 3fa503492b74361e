/*
 * Asks the kernel to back the whole 2 MiB pages inside a reserved buffer with huge ones.
 */
#include "backends/curl/BodyBuffer.h"

#include <sys/mman.h>

#include <cstddef>

namespace web {

void AdviseHugePages(std::vector<std::uint8_t>& buffer) {
    constexpr std::size_t kHuge = 2u << 20;
    if (buffer.capacity() < 2 * kHuge)
        return;
    auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    // A buffer at 5 MiB with 8 MiB reserved gets 6 to 12 advised.
    std::uintptr_t alignedBegin = (begin + kHuge - 1) & ~(kHuge - 1);
    std::uintptr_t alignedEnd = (begin + buffer.capacity()) & ~(kHuge - 1);
    if (alignedEnd > alignedBegin) {
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
}

}  // namespace web
