#pragma once

// Backend-internal: PNG files through libpng, the only picture format the app ships.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace png {

// The largest picture a caller will take. A header over it is refused before any pixel is
// decoded, so a small file that claims a huge picture costs nothing.
struct Limits {
    int maxSide = 8192;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // tightly packed 8-bit RGBA rows, top row first; empty when
                                     // only the header was read
};

// Reads the header only: the size, checked against the limits. `error` says what is wrong,
// without naming the file (the caller knows it).
bool ReadHeader(const std::string& path, const Limits& limits, Picture& picture,
                std::string& error);
bool ReadHeader(std::span<const std::uint8_t> data, const Limits& limits, Picture& picture,
                std::string& error);

// Decodes the whole picture into RGBA, whatever its colour type, depth or interlacing.
bool Decode(const std::string& path, const Limits& limits, Picture& picture, std::string& error);
bool Decode(std::span<const std::uint8_t> data, const Limits& limits, Picture& picture,
            std::string& error);

// Encodes 8-bit RGB rows, top row first, `pitch` bytes apart, as a PNG file's bytes.
bool EncodeRgb(int width, int height, const std::uint8_t* rows, int pitch,
               std::vector<std::uint8_t>& out, std::string& error);

}  // namespace png
