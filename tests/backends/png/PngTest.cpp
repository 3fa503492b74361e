// Pictures through libpng: every colour type comes out as RGBA, and a file whose header or
// chunks ask for more than the limits is refused before anything of that size is allocated.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backends/png/Png.h"
#include "platform/storage/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the number high byte first, as PNG stores its integers: 30000 becomes 00 00 75 30.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Writes length, type, data and checksum. The checksum covers type and data but not the length. A
// nonzero claimedLength replaces the true length while the data stays as given, which makes a
// chunk that lies about its size.
void Chunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t claimedLength = 0) {
    Put32(out, claimedLength ? claimedLength : static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Header(std::uint32_t w, std::uint32_t h, int depth, int colourType, int interlace = 0) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    Put32(ihdr, w);
    Put32(ihdr, h);
    // The two zeros between colour type and interlace are the compression and filter methods, for
    // which PNG defines only 0.
    for (int v : {depth, colourType, 0, 0, interlace})
        ihdr.push_back(static_cast<std::uint8_t>(v));
    Chunk(out, "IHDR", ihdr);
    return out;
}

// Deflates `rows` rows that `row` writes (filter byte included), one at a time, so a picture of
// gigabytes of pixels never sits in memory.
Bytes Deflated(std::uint32_t rows, std::size_t rowBytes,
               const std::function<void(std::uint32_t, Bytes&)>& row) {
    z_stream z{};
    deflateInit(&z, 1);
    // One line buffer serves all rows. It starts as zeros, and a row callback that writes nothing
    // leaves it as it was.
    Bytes out, line(rowBytes), buffer(1 << 16);
    for (std::uint32_t y = 0; y < rows; ++y) {
        // The callback may assign a whole new vector, so the input pointer and size are taken
        // after it has run.
        row(y, line);
        z.next_in = line.data();
        z.avail_in = static_cast<uInt>(line.size());
        // Only the last row finishes the stream, so rows must be at least 1 for a complete one.
        const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

Bytes Finish(Bytes png, const Bytes& idat) {
    Chunk(png, "IDAT", idat);
    Chunk(png, "IEND", {});
    return png;
}

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Rows follow each other without padding, four bytes a pixel. In a picture 2 wide, pixel (1, 1)
// starts at (1 * 2 + 1) * 4 = 12.
Rgba At(const png::Picture& p, int x, int y) {
    const auto* px = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

TEST(Png, EveryColourTypeDecodesToRgba) {
    // 2 x 2 pictures; the pixel checked is the lower right one.
    Bytes palette = Header(2, 2, 8, 3);
    // Entry 0 is opaque red, entry 1 blue with alpha 64. Each row is a filter byte and the indices
    // 0 and 1, so the checked pixel is the blue one.
    Chunk(palette, "PLTE", {255, 0, 0, 0, 0, 255});
    Chunk(palette, "tRNS", {255, 64});
    palette = Finish(palette, Deflated(2, 3, [](std::uint32_t, Bytes& l) { l = {0, 0, 1}; }));
    const Bytes gray16 = Finish(Header(2, 2, 16, 0), Deflated(2, 5, [](std::uint32_t, Bytes& l) {
                                    l = {0, 0, 0, 0x80, 0x00};
                                }));
    // Pixels are packed from the high bit: 0x40 is 01000000, so the first is black and the second
    // white.
    const Bytes gray1 = Finish(Header(2, 2, 1, 0), Deflated(2, 2, [](std::uint32_t, Bytes& l) {
                                   l = {0, 0x40};
                               }));
    const Bytes grayAlpha = Finish(Header(2, 2, 8, 4), Deflated(2, 5, [](std::uint32_t, Bytes& l) {
                                       l = {0, 0, 0, 200, 100};
                                   }));
    const Bytes rgb =
        Finish(Header(2, 2, 8, 2),
               Deflated(2, 7, [](std::uint32_t, Bytes& l) { l = {0, 0, 0, 0, 10, 20, 30}; }));
    const struct {
        const char* what;
        const Bytes& file;
        Rgba pixel;
    } cases[] = {
        {"palette with transparency", palette, {0, 0, 255, 64}},
        {"16-bit grey", gray16, {128, 128, 128, 255}},
        {"1-bit grey", gray1, {255, 255, 255, 255}},
        {"grey with alpha", grayAlpha, {200, 200, 200, 100}},
        {"RGB", rgb, {10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        png::Picture picture;
        std::string error;
        ASSERT_TRUE(png::Decode(c.file, {}, picture, error)) << c.what << ": " << error;
        EXPECT_EQ(picture.width, 2) << c.what;
        // 2 x 2 pixels of 4 bytes. This has to stop the test on a mismatch, since At reads without
        // checking bounds.
        ASSERT_EQ(picture.rgba.size(), 16u) << c.what;
        EXPECT_EQ(At(picture, 1, 1), c.pixel) << c.what;
    }
}

// Runs `work` in a child process and answers how far its peak memory rose above what it started
// with, in MiB.
long PeakGrowthMiB(const std::function<void()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    // The child has a peak of its own to measure, and its work can bail out with _exit without
    // ending the test run.
    pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // Linux gives ru_maxrss in KiB.
        long grown = (after.ru_maxrss - before.ru_maxrss) / 1024;
        ssize_t written = write(pipeEnds[1], &grown, sizeof grown);
        // Leaves without exit handlers or a return into GoogleTest, which would otherwise go on
        // running in the child as well.
        _exit(written == sizeof grown ? 0 : 1);
    }
    // With the parent's write end closed, a child that ends without writing makes the read below
    // return 0 instead of blocking, and the answer becomes -1.
    close(pipeEnds[1]);
    long grown = -1;
    if (read(pipeEnds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return grown;
}

TEST(Png, APictureOverTheLimitsIsRefusedByItsHeaderBeforeDecoding) {
    // A valid 30000 x 30000 one-bit picture: 120 KB of file, 3.6 GB of RGBA.
    const std::uint32_t side = 30000;
    // The callback leaves the row as zeros: one filter byte and 30000 / 8 = 3750 bytes of pixels.
    const Bytes huge = Finish(Header(side, side, 1, 0),
                              Deflated(side, 1 + side / 8, [](std::uint32_t, Bytes&) {}));
    storage_test::TempDir dir;
    const std::string path = (dir / "huge.png").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(huge.data()),
               static_cast<std::streamsize>(huge.size()));
    png::Picture picture;
    std::string error;
    EXPECT_FALSE(png::ReadHeader(path, {}, picture, error));
    EXPECT_EQ(error, "it is 30000x30000 pixels, over the largest picture of 8192x8192");
    long grown = PeakGrowthMiB([&] {
        png::Picture p;
        std::string e;
        // Leaves early if decoding succeeds or fails for another reason. Nothing is then written
        // to the pipe, so the growth reads as -1 and the check for at least 0 fails.
        if (png::Decode(path, {}, p, e) || e.find("30000x30000") == std::string::npos)
            _exit(2);
    });
    EXPECT_GE(grown, 0);
    EXPECT_LT(grown, 16) << "refused before any pixel was decoded";

    // Under the limits the same kind of picture decodes.
    EXPECT_TRUE(png::ReadHeader(path, {side}, picture, error)) << error;
    // The raised limit is tried on the header alone; decoding this picture would take the 3.6 GB.
    EXPECT_EQ(picture.width, 30000);
}

TEST(Png, AChunkThatClaimsGigabytesCostsNothing) {
    // A text chunk before the pixels claiming 1.7 GB in a 60-byte file.
    Bytes file = Header(4, 4, 8, 0);
    // Three bytes of data follow the claimed length, and the file ends after the checksum.
    Chunk(file, "zTXt", {'k', 0, 0}, 0x67414d41);
    long grown = PeakGrowthMiB([&] {
        png::Picture p;
        std::string e;
        if (png::Decode(file, {}, p, e))
            _exit(2);
    });
    EXPECT_GE(grown, 0);
    EXPECT_LT(grown, 16);
}

TEST(Png, EncodedRowsDecodeToTheSamePixels) {
    // Two rows of 6 bytes, which is also the stride passed on: red and green, then blue and (1, 2,
    // 3). RGB carries no alpha, so 255 is expected for it after decoding.
    const std::uint8_t rows[2 * 6] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3};
    std::string error;
    Bytes encoded;
    ASSERT_TRUE(png::EncodeRgb(2, 2, rows, 6, encoded, error)) << error;
    png::Picture picture;
    ASSERT_TRUE(png::Decode(encoded, {}, picture, error)) << error;
    EXPECT_EQ(At(picture, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(At(picture, 1, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(picture, 1, 1), (Rgba{1, 2, 3, 255}));
}

}  // namespace

namespace {

// Each side is held to the limit on its own: a long thin picture is as much over it as a square
// one. Read through the header alone and through a full decode, from memory and from a file.
TEST(Png, EachSideIsHeldToTheLimitOnItsOwn) {
    const std::uint32_t limit = png::Limits{}.maxSide;
    const struct {
        std::uint32_t width, height;
        bool ok;
    } cases[] = {
        {limit, 1, true},      {1, limit, true},          {limit + 1, 1, false},
        {1, limit + 1, false}, {limit, limit + 1, false}, {limit + 1, limit, false},
    };
    storage_test::TempDir dir;
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        // One-bit grey rows of zeros: small to keep even at the limit.
        const Bytes file = Finish(
            Header(c.width, c.height, 1, 0),
            Deflated(c.height, 1 + (c.width + 7) / 8,
                     [](std::uint32_t, Bytes& line) { std::fill(line.begin(), line.end(), 0); }));
        const std::string path = (dir / (size + ".png")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        const std::string over = "it is " + size + " pixels, over the largest picture of " +
                                 std::to_string(limit) + "x" + std::to_string(limit);
        png::Picture picture;
        std::string error;
        EXPECT_EQ(png::ReadHeader(file, {}, picture, error), c.ok) << error;
        EXPECT_EQ(png::ReadHeader(path, {}, picture, error), c.ok) << error;
        EXPECT_EQ(png::Decode(path, {}, picture, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(picture.width, static_cast<int>(c.width));
            EXPECT_EQ(picture.height, static_cast<int>(c.height));
            EXPECT_EQ(picture.rgba.size(), std::size_t{4} * c.width * c.height);
        } else {
            EXPECT_EQ(error, over);
            EXPECT_TRUE(picture.rgba.empty());
        }
    }
}

// A screenshot of the largest screen, in either direction, reads back: what the app writes it
// can read.
TEST(Png, AnEncodedPictureAtTheLimitInOneSideReadsBack) {
    const int limit = png::Limits{}.maxSide;
    for (auto [width, height] : {std::pair{limit, 2}, std::pair{2, limit}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3, 7);
        Bytes encoded;
        std::string error;
        ASSERT_TRUE(png::EncodeRgb(width, height, rows.data(), width * 3, encoded, error)) << error;
        png::Picture picture;
        ASSERT_TRUE(png::Decode(encoded, {}, picture, error)) << error;
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        EXPECT_EQ(At(picture, width - 1, height - 1), (Rgba{7, 7, 7, 255}));
    }
}

}  // namespace
