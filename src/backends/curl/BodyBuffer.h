#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace web {

// A large body's fresh buffer costs a page fault per 4 KiB; huge pages cut a 64 MiB read's time
// in half. Call it after reserving and before writing. Only a hint: the kernel may decline it.
void AdviseHugePages(std::vector<std::uint8_t>& buffer);

// A response body as it arrives: it keeps at most `capacityLimit` bytes and counts every byte
// offered, so a caller can hold a body's start and still learn its length. Its storage never
// grows past the limit, whatever the body's declared or encoded length said.
class BodyBuffer {
public:
    explicit BodyBuffer(std::size_t capacityLimit) : m_limit(capacityLimit) {}

    // Reserves room for a body of `expectedBytes` (its decoded length), up to the limit.
    void Expect(std::uint64_t expectedBytes);
    // Keeps what fits under the limit and counts all of it.
    void Append(const std::uint8_t* data, std::size_t bytes);
    // Drops what was kept and counted, for a new response after a redirect.
    void Clear();

    std::uint64_t Offered() const { return m_offered; }
    std::size_t Kept() const { return m_bytes.size(); }
    std::size_t Capacity() const { return m_bytes.capacity(); }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::size_t m_limit;
    std::uint64_t m_offered = 0;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace web
