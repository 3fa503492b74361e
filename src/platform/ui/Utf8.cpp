#include "platform/ui/Utf8.h"

#include <cstdint>
#include <cstring>

namespace ui {

namespace {
// A multi-byte sequence's length, the lead byte's bits and the smallest value that length may
// encode (anything less is overlong). False for a byte that can't start a sequence.
bool ReadLead(unsigned char lead, int& length, char32_t& value, char32_t& minimum) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    return true;
}
}  // namespace

void DecodeUtf8(std::string_view text, std::u32string& out) {
    // Room for one code point a byte, written through a pointer and cut to size after: a string
    // reused for texts of about the same size is neither grown nor filled again.
    out.resize(text.size());
    char32_t* w = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Most text is ASCII between the multi-byte characters; take it eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int k = 0; k < 8; ++k)
                w[k] = p[k];
            p += 8;
            w += 8;
        }
        if (p >= end)
            break;
        unsigned char lead = *p;
        if (lead < 0x80) {
            *w++ = lead;
            ++p;
            continue;
        }
        int length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (!ReadLead(lead, length, value, minimum)) {
            *w++ = kReplacementCharacter;
            ++p;
            continue;
        }
        int taken = 1;
        while (taken < length && p + taken < end && (p[taken] & 0xC0) == 0x80) {
            value = (value << 6) | (p[taken] & 0x3F);
            ++taken;
        }
        if (taken < length || value < minimum || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            // The bytes read so far are one bad sequence; what stopped it starts the next one.
            *w++ = kReplacementCharacter;
            p += taken;
            continue;
        }
        *w++ = value;
        p += length;
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Plain ASCII, eight bytes at a time: most texts are mostly that.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (!ReadLead(lead, length, value, minimum))
            return false;
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    DecodeUtf8(text, out);
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

}  // namespace ui
