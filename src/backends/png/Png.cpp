/*
 * Reads the size of a PNG, or its pixels as 8-bit RGBA, from a file or from memory, and encodes
 * RGB rows as a PNG in memory. The public readers all end in Read, which stops after the header
 * when no pixels are wanted. On an error OnError stores the text and jumps to the setjmp in Read
 * or EncodeRgb, which frees libpng's structs, empties the result and returns false.
 */
#include "backends/png/Png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace png {

namespace {

// Larger chunks before the pixels are refused.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;

// A view with a read position; the bytes belong to the caller and must outlive the read. The
// offset stays at or below the size.
struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// A fixed buffer, so storing a message allocates nothing. Empty means that no reason was given.
struct ErrorText {
    char text[160] = {};
};

void ReadMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Subtracting can't overflow, while offset + length could. With size 10 and offset 8, a
    // request for 4 is refused because 2 bytes are left.
    if (source->size - source->offset < length)
        png_error(png, "the file ends early");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng requires that its error handler doesn't return. Messages are cut to 159 characters and
// the closing NUL.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// libpng would print its warnings (an unknown chunk, a bad checksum it can live with).
void OnWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp back to here: every object that lives across the setjmp is
// made before it, so no destructor is skipped.
bool Read(FILE* file, const MemorySource* memory, bool decode, const Limits& limits,
          Picture& picture, std::string& error) {
    ErrorText failure;
    // A copy, so the caller's own offset doesn't move.
    MemorySource source = memory ? *memory : MemorySource{};
    std::vector<png_bytep> rows;
    picture = Picture{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    if (!png) {
        error = "no memory to read it";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Entered either directly, when there is no info struct and so no message, or by a later
    // longjmp with the text filled in.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        picture = Picture{};
        error = failure.text[0] ? failure.text : "no memory to read it";
        return false;
    }
    if (file) {
        png_init_io(png, file);
    } else {
        png_set_read_fn(png, &source, ReadMemory);
    }
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Only the chunks that make the pixels are read; the rest (text, profiles) are skipped unread,
    // so a chunk that claims gigabytes costs nothing. libpng's own size check doesn't hold for
    // every kind of chunk.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    const auto maxSide = static_cast<png_uint_32>(limits.maxSide);
    // Tested before pixel memory is requested, as the sizes come from the file. A side equal to
    // the limit passes.
    if (width > maxSide || height > maxSide) {
        std::snprintf(failure.text, sizeof failure.text,
                      "it is %ux%u pixels, over the largest picture of %dx%d",
                      static_cast<unsigned>(width), static_cast<unsigned>(height), limits.maxSide,
                      limits.maxSide);
        // The text is already in place, so this jumps straight to the shared cleanup.
        png_longjmp(png, 1);
    }
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // These steps bring every colour type to four bytes per pixel. A 2-bit gray value of 3 expands
    // to 255, becomes 255, 255, 255 and gets 255 as its alpha.
    if (decode) {
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        // Keeps the high byte of each sample: 0x12FF becomes 0x12.
        if (depth == 16)
            png_set_strip_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        // Adds an opaque alpha only where the pixels have none, so real transparency is kept.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        // Brings `info` up to date with the conversions above; without it the row size below would
        // describe the file's own layout.
        png_read_update_info(png, info);
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        // libpng writes whole rows through bare pointers, so a longer row than planned would run
        // past the buffer.
        if (png_get_rowbytes(png, info) != stride)
            png_error(png, "unexpected row layout");
        picture.rgba.resize(stride * height);
        rows.resize(height);
        // The pointers are taken after the resize, which may move the buffer. For width 3 the
        // stride is 12, so row 2 starts at byte 24.
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = picture.rgba.data() + stride * y;
        png_read_image(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool ReadFile(const std::string& path, bool decode, const Limits& limits, Picture& picture,
              std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::string("it can't be opened: ") + std::strerror(errno);
        return false;
    }
    bool ok = Read(file, nullptr, decode, limits, picture, error);
    // Reached on failure too, because Read catches the jump itself and returns.
    std::fclose(file);
    return ok;
}

bool ReadMemoryPicture(std::span<const std::uint8_t> data, bool decode, const Limits& limits,
                       Picture& picture, std::string& error) {
    MemorySource source{data.data(), data.size(), 0};
    return Read(nullptr, &source, decode, limits, picture, error);
}

}  // namespace

// Sets only the width and height; rgba stays empty.
bool ReadHeader(const std::string& path, const Limits& limits, Picture& picture,
                std::string& error) {
    return ReadFile(path, false, limits, picture, error);
}

bool ReadHeader(std::span<const std::uint8_t> data, const Limits& limits, Picture& picture,
                std::string& error) {
    return ReadMemoryPicture(data, false, limits, picture, error);
}

// On success rgba holds width * height * 4 bytes, top row first and without padding.
bool Decode(const std::string& path, const Limits& limits, Picture& picture, std::string& error) {
    return ReadFile(path, true, limits, picture, error);
}

bool Decode(std::span<const std::uint8_t> data, const Limits& limits, Picture& picture,
            std::string& error) {
    return ReadMemoryPicture(data, true, limits, picture, error);
}

namespace {

void WriteVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The vector needs no flush, but a null function would make libpng use its default one, which
// takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

}  // namespace

// Each row needs width * 3 readable bytes, and height must not be negative. The pitch is the
// distance between rows and may include padding: with width 5 and pitch 16, row 2 starts at byte
// 32 and the last byte of each row is ignored.
bool EncodeRgb(int width, int height, const std::uint8_t* pixels, int pitch,
               std::vector<std::uint8_t>& out, std::string& error) {
    ErrorText failure;
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
    // The pitch is widened before the multiplication, so a large picture doesn't overflow an int.
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = pixels + static_cast<std::ptrdiff_t>(pitch) * y;
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    if (!png) {
        error = "no memory to encode it";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        // Drops the part of the file written before the error, so the caller doesn't get half a
        // PNG.
        out.clear();
        error = failure.text[0] ? failure.text : "no memory to encode it";
        return false;
    }
    png_set_write_fn(png, &out, WriteVector, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // png_write_rows takes non-const rows although it only reads them, hence the const_cast.
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), static_cast<png_uint_32>(height));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace png
