/*
 * Checks a buffer that keeps the start of a body up to a fixed limit while counting all bytes
 * offered to it. One test feeds patterned chunks and checks capacity, count and content; the other
 * checks that clearing makes room for a new body.
 */
#include "backends/curl/BodyBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The buffer sizes itself: a vector left to double would hold up to twice the limit for a body
// just past half of it, and a declared length must not reserve past the limit either.
TEST(BodyBuffer, NeverGrowsPastItsLimitAndCountsEveryByte) {
    const struct {
        const char* name;
        std::size_t limit;
        std::uint64_t expected;  // declared length, 0 for none
        std::size_t chunk;
        std::size_t total;
    } cases[] = {
        {"chunks past the limit", 100'000, 0, 7'000, 300'000},
        {"one chunk larger than the limit", 65'536, 0, 1'000'000, 1'000'000},
        {"a body just over half the limit", 1'000'000, 0, 16'384, 600'000},
        {"a declared length over the limit", 50'000, 10'000'000, 4'096, 60'000},
        {"exactly the limit", 40'960, 40'960, 4'096, 40'960},
        {"nothing kept", 0, 1'000, 100, 1'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        web::BodyBuffer buffer(c.limit);
        buffer.Expect(c.expected);
        std::vector<std::uint8_t> chunk(c.chunk);
        // Whole chunks are sent, so the last can go past the total: 300,000 bytes in chunks of
        // 7,000 take 43 chunks, or 301,000 bytes. The expected count is rounded up the same way.
        for (std::size_t sent = 0; sent < c.total; sent += c.chunk) {
            for (std::size_t i = 0; i < c.chunk; ++i)
                chunk[i] = static_cast<std::uint8_t>((sent + i) % 251);
            buffer.Append(chunk.data(), c.chunk);
            ASSERT_LE(buffer.Capacity(), c.limit) << "after " << sent + c.chunk << " bytes";
        }
        EXPECT_EQ(buffer.Offered(), (c.total + c.chunk - 1) / c.chunk * c.chunk);
        const std::vector<std::uint8_t> kept = buffer.Take();
        // The count is read again after Take, so taking the bytes must not reset it.
        ASSERT_EQ(kept.size(), std::min(c.limit, static_cast<std::size_t>(buffer.Offered())));
        for (std::size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], static_cast<std::uint8_t>(i % 251)) << "the body's start, in order";
    }
}

TEST(BodyBuffer, ClearStartsANewBodyAfterARedirect) {
    web::BodyBuffer buffer(8);
    const std::uint8_t first[] = {'m', 'o', 'v', 'e', 'd', ' ', 't', 'o', ' ', 'x'};
    buffer.Append(first, sizeof first);
    // The first 10 bytes overfill the limit of 8. If Clear left them and their count, the next two
    // would find no room and Offered would give 12.
    buffer.Clear();
    const std::uint8_t second[] = {'o', 'k'};
    buffer.Append(second, sizeof second);
    EXPECT_EQ(buffer.Offered(), 2u);
    EXPECT_EQ(buffer.Take(), (std::vector<std::uint8_t>{'o', 'k'}));
}

}  // namespace
