#include "backends/curl/BodyBuffer.h"

#include <sys/mman.h>

#include <algorithm>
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

void BodyBuffer::Expect(std::uint64_t expectedBytes) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(expectedBytes, m_limit));
    if (wanted > m_bytes.capacity()) {
        m_bytes.reserve(wanted);
        AdviseHugePages(m_bytes);
    }
}

void BodyBuffer::Append(const std::uint8_t* data, std::size_t bytes) {
    m_offered += bytes;
    const std::size_t kept = std::min(bytes, m_limit - m_bytes.size());
    if (kept == 0)
        return;
    const std::size_t needed = m_bytes.size() + kept;
    if (needed > m_bytes.capacity()) {
        // Grown here rather than by the vector, whose doubling would pass the limit: a body just
        // past half of it would take twice the limit. A large body gets the whole limit at once:
        // pages it never writes cost address space only, and no copy holds old and new together.
        constexpr std::size_t kFirstBytes = 16 * 1024;
        constexpr std::size_t kLargeBytes = 32u << 20;
        std::size_t grown = std::max({kFirstBytes, needed, 2 * m_bytes.capacity()});
        if (grown > kLargeBytes)
            grown = m_limit;
        m_bytes.reserve(std::min(m_limit, grown));
        AdviseHugePages(m_bytes);
    }
    m_bytes.insert(m_bytes.end(), data, data + kept);
}

void BodyBuffer::Clear() {
    m_offered = 0;
    m_bytes.clear();
}

}  // namespace web
