// The picture reader on arbitrary bytes: the header check and the full decode. A picture it
// accepts has the size its header gave, within the limits, and exactly that many RGBA pixels;
// anything else is an error, never a crash or an allocation past the limits.

#include "FuzzSupport.h"
#include "backends/png/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const png::Limits limits{1024};
    const std::span<const std::uint8_t> bytes(data, size);
    png::Picture header;
    std::string error;
    const bool known = png::ReadHeader(bytes, limits, header, error);
    fuzz::Check(known || !error.empty(), "a refused header says why");
    if (known) {
        fuzz::Check(header.width > 0 && header.height > 0, "a header gives a size");
        fuzz::Check(header.width <= limits.maxSide && header.height <= limits.maxSide,
                    "a header over the limits is refused");
        fuzz::Check(header.rgba.empty(), "the header alone decodes nothing");
    }
    png::Picture picture;
    if (png::Decode(bytes, limits, picture, error)) {
        fuzz::Check(known, "what decodes has a good header");
        fuzz::Check(picture.width == header.width && picture.height == header.height,
                    "the decoded size is the header's");
        fuzz::Check(picture.rgba.size() == static_cast<std::size_t>(picture.width) *
                                               static_cast<std::size_t>(picture.height) * 4,
                    "four bytes a pixel");
    } else {
        fuzz::Check(!error.empty(), "a refused picture says why");
        fuzz::Check(picture.rgba.empty(), "a refused picture keeps no pixels");
    }
    return 0;
}
